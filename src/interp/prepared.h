#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interp/class_plan.h"
#include "interp/frame_code.h"
#include "interp/lookup_cache.h"
#include "interp/origins.h"
#include "value/names.h"
#include "value/operators.h"
#include "value/text.h"
#include "value/value.h"

namespace brix::interp {

class FrameCode;
struct FrameCodeDeleter {
    void operator()(FrameCode* code) const;
};
class RunCode;
struct RunCodeDeleter {
    void operator()(RunCode* code) const;
};

// The prepared forms of BRIX text. The interpreter walks text, and the text
// of a block is split again each time it runs; preparing a text once and
// keeping the result with the text's own bytes (value::TextAnnotation) gives
// exactly the same statements and tokens without the work. Preparing never
// splits anything that running the text would not split at that moment, so
// the parser error still comes exactly when the text first runs.

enum class OperandKind : uint8_t {
    ClassLiteral,  // C(...): a class snapshot literal
    Call,          // $...: a call token
    SubExpression, // (...)
    Block,         // {...}: runs, or becomes a function on an assignment
    Literal,       // a string, float or integer literal, read once
    LiteralError,  // a number literal that cannot be read; fails when evaluated
    Name,          // a variable
    BracketFetch,  // name[key]: a call of the object's getsqbr
};

struct Operand {
    OperandKind kind = OperandKind::Literal;
    value::Text token;      // the token as written; for BracketFetch the generated call token
    value::Value literal;   // Literal
    value::NameId name = 0; // Name
    // Name: what the last lookup found, in which scopes.
    mutable LookupCache lookup;
    bool errorIsRange = false;
    // Name: the whole callee of a call, whose call warns when it is unbound.
    bool isCallee = false;
    std::string errorMessage; // LiteralError: "stoi" or "stold"
    // SubExpression: its prepared form once known to be an attribute read
    // ("x -> y" of literals and variables), and whether that was looked at.
    mutable value::Ref<value::TextAnnotation> attributeRead;
    // Call, BracketFetch: the prepared call, once called.
    mutable value::Ref<value::TextAnnotation> preparedCall;
    mutable bool attributeReadKnown = false;
};

// One stage of left-to-right evaluation: [not] X [pending applied] [op Y].
struct Stage {
    bool negated = false;
    bool xIsZero = false; // the stage begins with an operator: X is integer 0
    uint32_t x = 0;       // operand index
    bool hasPending = false;
    value::Operator pending = value::Operator::Unknown;
    bool endsAfterX = false;
    value::Operator op = value::Operator::Unknown;
    bool yIsMinusOne = false; // nothing after the operator: Y is integer -1
    uint32_t y = 0;
};

// One node of an expression's integer form: the expression compiled, once
// every sub-expression it holds is prepared, into a tree that computes its
// integer without a Value, or says that it gives none.
struct IntegerNode {
    enum class Kind : uint8_t { Constant, Variable, Attribute, Operation };
    Kind kind = Kind::Constant;
    // The value is the expression's own (a lone operand): it must be a plain
    // integer. Otherwise an operator takes it: it must be an integer.
    bool plain = false;
    value::Operator op = value::Operator::Unknown;
    int64_t constant = 0;
    const Operand* variable = nullptr;            // Variable
    const class PreparedExpression* read = nullptr; // Attribute: the "x -> y" it reads
    uint32_t left = 0, right = 0;                  // Operation: node indices
};

class PreparedExpression final : public value::TextAnnotation {
public:
    std::vector<Operand> operands;
    std::vector<Stage> stages;
    // One stage, not negated, of literals and variables only, with no
    // operator or one that integers take without conversion ("+", "-", "*",
    // a comparison): its result may be an integer read without a Value.
    bool integerCandidate = false;
    // One lone literal or variable, not negated: its value is a copy of
    // what that operand reads.
    bool loneReadOnly = false;
    // One stage "x -> y" of literals and variables, not negated: its value is
    // a copy of the attribute it names (or a fresh value when there is
    // none), so an expression that holds it may look at that attribute in
    // place.
    bool attributeRead = false;
    // One stage "x op y", not negated, of literals, variables and
    // sub-expressions, whose operator integers take without conversion: when
    // each sub-expression is an attribute read, its result may be an integer
    // read without a Value.
    bool integerWithAttributes = false;
    // An attribute read whose right operand is a string literal: the
    // interned name it reads, once that name exists (noName until then).
    mutable value::NameId attributeName = value::noName;
    // Where among its object's attributes that name was last found.
    mutable uint32_t attributeHint = 0;
    // One lone sub-expression, not negated: when that is an attribute read,
    // this expression's value is a copy of the attribute too.
    bool loneSubExpression = false;

    // The integer form (see IntegerNode), built on first use once it can be.
    enum class IntegerFormState : uint8_t { NotBuilt, Built, None };
    mutable IntegerFormState integerForm = IntegerFormState::NotBuilt;
    mutable std::vector<IntegerNode> integerNodes; // the root is the last
    // The sub-expressions the form reads through, kept alive with it.
    mutable std::vector<value::Ref<value::TextAnnotation>> integerParts;

    // The one operand the expression consists of (one stage, not negated,
    // no operator), or null.
    const Operand* loneOperand() const {
        if (stages.size() != 1)
            return nullptr;
        const Stage& stage = stages[0];
        if (!stage.endsAfterX || stage.negated || stage.xIsZero)
            return nullptr;
        return &operands[stage.x];
    }
    // The call or bracket fetch the expression consists of, or null.
    const Operand* loneCall() const {
        const Operand* item = loneOperand();
        return item && (item->kind == OperandKind::Call || item->kind == OperandKind::BracketFetch) ? item : nullptr;
    }
};

enum class Keyword : uint8_t { Compare, Each, Until, End, Add, Remove, List, Where, Index, Exec, Also, Class, Delete };

enum class StatementKind : uint8_t { Empty, Keyword, Call, BracketStore, PathAssignment, Assignment };

struct PreparedStatement {
    StatementKind kind = StatementKind::Empty;
    Keyword keyword = Keyword::End;
    // The tokens without the empty ones; for a keyword statement without the keyword.
    std::vector<value::Text> tokens;
    // Interned forms of the tokens that name variables (same positions as tokens).
    std::vector<value::NameId> names;
    // The statement as written, for error messages.
    std::string display;
    // The file and line it stands on, where known.
    SourceLocation location;
    // Worked out the first time the statement runs, when running it would
    // first split them: the names of a path assignment, the call a bracket
    // store makes.
    mutable bool pathPrepared = false;
    mutable std::vector<value::NameId> path;
    mutable std::vector<std::string> pathTexts;
    mutable value::Text bracketCall;
    // A call statement: the prepared call, once called.
    mutable value::Ref<value::TextAnnotation> preparedCall;
    // An assignment: what the last lookup of its target found.
    mutable LookupCache target;
};

class PreparedBlock final : public value::TextAnnotation {
public:
    std::vector<PreparedStatement> statements;
    // Whether no statement can rebind a name of its run or run text in its
    // scopes ("list", "index", "where", "class", "exec", "also"): the only
    // names it binds are the new ones its assignments make (a "compare" body
    // is looked at when it runs). Such a function body runs in a call frame.
    bool rebindsNothing = true;
    // Its statements worked out for runs in call frames, made on the first
    // such run (see FrameCode).
    mutable std::unique_ptr<FrameCode, FrameCodeDeleter> frameCode;
    // Its statements worked out for runs by the engine, made on the first
    // such run while warnings are off (see RunCode).
    mutable std::unique_ptr<RunCode, RunCodeDeleter> runCode;
    // As a class body: its plan (see ClassPlan), worked out after its first
    // run for an object while warnings are off; `classPlanKnown` once tried.
    mutable std::unique_ptr<ClassPlan> classPlan;
    mutable bool classPlanKnown = false;
};

// A call token cut into its pieces: callee, argument text, variable list.
class PreparedCall final : public value::TextAnnotation {
public:
    value::Text callee;
    bool hasArguments = false;
    value::Text argumentText;
    bool argumentsSplit = false;
    std::vector<value::Text> arguments; // split when the call first needs them
    uint32_t argumentCount = 0;         // how many, once split
    // The prepared form of each argument, taken when it is first evaluated
    // (kept by the argument's own text, which this call keeps).
    std::vector<const PreparedExpression*> argumentForms;
    // The integer code of each argument, for calls made in call frames and
    // in runs, worked out when first needed (one for each argument once the
    // arguments are split).
    std::vector<FrameInteger> argumentIntegers;
    std::vector<RunInteger> argumentRunIntegers;
    bool hasVariableList = false;
    value::Text variableListText;
    bool variableListSplit = false;
    std::vector<value::NameId> variableList;
    // The class body whose plan was last found here to fit the names of
    // the run that calls (held), and the versions of those names then.
    value::Ref<value::TextAnnotation> fittedPlanBody;
    LookupCache fittedNames;
};

// Whether the statement rebinds a name of its run or runs text in its
// scopes: "list", "index", "where", "class", "exec", "also".
bool rebindsOrRunsText(const PreparedStatement& statement);

// The prepared form of a whole program text (exec, also, the bootstrap).
const PreparedBlock& prepareProgram(const value::Text& text);
// The prepared form of a block: the text without its first and last character.
const PreparedBlock& prepareBlock(const value::Text& text);
// The prepared form of an expression text.
const PreparedExpression& prepareExpression(const value::Text& text);
// The prepared form of a call token.
PreparedCall& prepareCall(const value::Text& token);
// The prepared form of an already split statement list (a class cache) whose
// text begins at `start`.
value::Ref<PreparedBlock> prepareStatements(const split::StatementList& statements, SourceLocation start = {});

// The text of a token without its first and last character; shorter texts give "".
std::string innerText(std::string_view token);

} // namespace brix::interp
