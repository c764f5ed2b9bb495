/*
 * Turns BRIX text into prepared statements, expressions and calls that can be run without
 * splitting the text again. prepareProgram, prepareBlock, prepareExpression and prepareCall first
 * look for a form annotated on the text, otherwise build one and attach it only when it is
 * complete, so a parser error leaves nothing cached. Nested blocks, groups and calls stay plain
 * tokens noted with their line, and are prepared in turn when they are needed. The form of a
 * non-empty text is kept by that text, and the form of an empty one by a static.
 */
#include <stdexcept>

#include "interp/failure.h"
#include "interp/prepared.h"
#include "interp/warnings.h"
#include "split/splitter.h"
#include "value/numbers.h"

namespace brix::interp {

using namespace value;

std::string innerText(std::string_view token) {
    // The end characters are dropped without looking at them, so the caller must know that the
    // token is enclosed in something.
    if (token.size() < 2)
        return std::string();
    return std::string(token.substr(1, token.size() - 2));
}

namespace {

// The order must match the Keyword enumeration, because keywordFromText casts the index found here
// to a Keyword.
constexpr std::string_view keywordTexts[] = {"compare", "each",  "until", "end",  "add",   "remove", "list",
                                             "where",   "index", "exec",  "also", "class", "delete"};

bool keywordFromText(std::string_view token, Keyword& keyword) {
    for (size_t index = 0; index < std::size(keywordTexts); ++index)
        if (keywordTexts[index] == token) {
            keyword = static_cast<Keyword>(index);
            return true;
        }
    return false;
}

// Which tokens after a keyword name variables.
bool keywordTokenIsName(Keyword keyword, size_t position) {
    // Positions count from the token after the keyword: "index" and "where" name variables in
    // their first and third tokens, the other keywords listed here only in their first.
    switch (keyword) {
    case Keyword::List:
    case Keyword::Add:
    case Keyword::Remove:
    case Keyword::Delete:
    case Keyword::Class:
        return position == 0;
    case Keyword::Index:
    case Keyword::Where:
        return position == 0 || position == 2;
    default:
        return false;
    }
}

PreparedStatement prepareStatement(const split::Statement& raw, SourceLocation location) {
    PreparedStatement statement;
    statement.location = location;
    std::vector<const std::string*> tokens;
    std::vector<SourceLocation> tokenLocations;
    for (const auto& token : raw)
        if (!token.empty()) {
            tokens.push_back(&token);
            tokenLocations.push_back(location);
            // Moved on only after the token's own line is recorded, so each token gets the line it
            // begins on, while statement.location keeps the first.
            location = locationAfter(location, token);
            if (!statement.display.empty())
                statement.display.push_back(' ');
            statement.display += token;
        }
    // A statement without tokens keeps the kind Empty. Past this point the first token has at
    // least one character, which the tests of first[0] rely on.
    if (tokens.empty())
        return statement;

    const std::string& first = *tokens.front();
    size_t skip = 0;
    // A keyword must match the whole token, so "listing" begins an assignment although "list" is a
    // keyword.
    if (keywordFromText(first, statement.keyword)) {
        statement.kind = StatementKind::Keyword;
        skip = 1;
    } else if (first[0] == '$') {
        statement.kind = StatementKind::Call;
    } else if (first[0] == '[') {
        statement.kind = StatementKind::BracketStore;
    } else if (first[0] == '(') {
        statement.kind = StatementKind::PathAssignment;
    } else {
        statement.kind = StatementKind::Assignment;
    }
    for (size_t index = skip; index < tokens.size(); ++index) {
        statement.tokens.emplace_back(*tokens[index]);
        if (tokenLocations[index].known() && splitsLater(*tokens[index]))
            noteOrigin(statement.tokens.back(), tokenLocations[index]);
        bool isName = statement.kind == StatementKind::Keyword
                          ? keywordTokenIsName(statement.keyword, index - skip)
                          : (statement.kind == StatementKind::Assignment && index == 0);
        // Tokens that name no variable get 0, which keeps names and tokens at the same positions.
        statement.names.push_back(isName ? intern(*tokens[index]) : 0);
    }
    return statement;
}

} // namespace

bool rebindsOrRunsText(const PreparedStatement& statement) {
    if (statement.kind != StatementKind::Keyword)
        return false;
    switch (statement.keyword) {
    case Keyword::List:
    case Keyword::Index:
    case Keyword::Where:
    case Keyword::Class:
    case Keyword::Exec:
    case Keyword::Also:
        return true;
    default:
        return false;
    }
}

namespace {

Ref<PreparedBlock> prepareFrom(const split::StatementList& statements, SourceLocation start) {
    Ref<PreparedBlock> block = new PreparedBlock();
    block->statements.reserve(statements.size());
    for (const auto& statement : statements) {
        block->statements.push_back(prepareStatement(statement, start));
        if (rebindsOrRunsText(block->statements.back()))
            block->rebindsNothing = false;
        // Done while preparing, so a cached block does not give these warnings again each time it
        // runs.
        if (warningsEnabled) [[unlikely]]
            warnAboutStatement(block->statements.back());
        // The next statement begins after the line feed that ended this one.
        if (start.known()) {
            for (const auto& token : statement)
                start = locationAfter(start, token);
            ++start.line;
        }
    }
    return block;
}

template <class T> T* cached(const Text& text, AnnotationKind kind) {
    // The cast is unchecked: each annotation kind must be stored with one type only, the one its
    // prepare function asks for here.
    return static_cast<T*>(text.annotation(kind));
}

Operand prepareOperand(const std::string& token, SourceLocation location) {
    Operand operand;
    operand.token = Text(token);
    if (location.known() && splitsLater(token))
        noteOrigin(operand.token, location);
    // The first character alone decides these kinds, before numbers and names are considered.
    // Callers pass no empty tokens.
    switch (token[0]) {
    case 'C':
        operand.kind = OperandKind::ClassLiteral;
        return operand;
    case '$':
        operand.kind = OperandKind::Call;
        return operand;
    case '(':
        operand.kind = OperandKind::SubExpression;
        return operand;
    case '{':
        operand.kind = OperandKind::Block;
        return operand;
    case '"':
    case '\'':
        operand.kind = OperandKind::Literal;
        operand.literal = Value::string(innerText(token));
        return operand;
    default:
        break;
    }
    // Number literals are read once; one that cannot be read fails each time
    // it is evaluated, never before.
    if (token.find('.') != std::string::npos || isIntegerText(token)) {
        bool isFloat = token.find('.') != std::string::npos;
        try {
            operand.literal = isFloat ? Value::floating(textToFloat(token)) : Value::integer(textToInteger(token));
            operand.kind = OperandKind::Literal;
        } catch (const std::out_of_range& error) {
            // The error is stored instead of thrown, so that preparing an expression does not fail
            // for an operand that has not been evaluated yet.
            operand.kind = OperandKind::LiteralError;
            operand.errorIsRange = true;
            operand.errorMessage = error.what();
        } catch (const std::invalid_argument& error) {
            operand.kind = OperandKind::LiteralError;
            operand.errorMessage = error.what();
        }
        return operand;
    }
    size_t bracket = token.find('[');
    if (bracket != std::string::npos && bracket + 1 < token.size()) {
        // name[key] is the method call  $(name -> "getsqbr")$((key))
        std::string name = token.substr(0, bracket);
        // For "a[i]" the bracket is at 1 and the key has 4 - 1 - 2 = 1 character, which gives $(a
        // -> "getsqbr")$((i)). prepareCall strips the outer parentheses, leaving "(i)", so a key
        // of several tokens remains one argument.
        std::string key = token.substr(bracket + 1, token.size() - bracket - 2);
        operand.kind = OperandKind::BracketFetch;
        operand.token = Text("$(" + name + " -> \"getsqbr\")$((" + key + "))");
        noteOrigin(operand.token, location);
        return operand;
    }
    operand.kind = OperandKind::Name;
    operand.name = intern(bracket == std::string::npos ? token : token.substr(0, bracket));
    return operand;
}

Ref<PreparedExpression> prepareExpressionText(std::string_view text, SourceLocation start) {
    // A leading parenthesis takes the last character off with it. No line feed is lost at the
    // front, so `start` still fits the body.
    std::string body = !text.empty() && text[0] == '(' ? innerText(text) : std::string(text);
    split::StatementList statements = splitAt(body, start);
    std::vector<std::string> tokens;
    std::vector<SourceLocation> locations;
    // Only the first statement is read; whatever follows it in the text takes no part in the
    // expression.
    for (auto& token : statements.front())
        if (!token.empty()) {
            locations.push_back(start);
            start = locationAfter(start, token);
            tokens.push_back(std::move(token));
        }

    Ref<PreparedExpression> expression = new PreparedExpression();
    size_t next = 0;
    auto addOperand = [&](size_t index) {
        expression->operands.push_back(prepareOperand(tokens[index], locations[index]));
        // An index and not a pointer, since the vector may move its operands as it grows.
        return static_cast<uint32_t>(expression->operands.size() - 1);
    };
    // The roles of the tokens follow from their positions alone, so the
    // stages are worked out once here.
    bool hasPending = false;
    Operator pending = Operator::Unknown;
    // Each round takes up to four tokens: X, an operator, Y and the operator that joins the next
    // stage. "2 + 3 * 4 - 1" becomes the stage 2 + 3 with "*" pending, then X = 4 with "- 1", so
    // it runs strictly left to right: 5 * 4 - 1 = 19. Without tokens there are no stages.
    while (next < tokens.size()) {
        Stage stage;
        if (tokens[next] == "not") {
            stage.negated = true;
            ++next;
        }
        if (next < tokens.size() && isOperator(tokens[next])) {
            // No operand is added for this X: "- 5" becomes 0 - 5, and its only operand is the 5.
            stage.xIsZero = true;
        } else if (next < tokens.size()) {
            stage.x = addOperand(next++);
        } else {
            // "not" and nothing after it: X reads the empty name.
            Operand nothing;
            nothing.kind = OperandKind::Name;
            nothing.name = intern("");
            expression->operands.push_back(nothing);
            stage.x = static_cast<uint32_t>(expression->operands.size() - 1);
        }
        stage.hasPending = hasPending;
        stage.pending = pending;
        if (next >= tokens.size()) {
            stage.endsAfterX = true;
            expression->stages.push_back(stage);
            break;
        }
        stage.op = operatorFromText(tokens[next++]);
        if (next >= tokens.size())
            stage.yIsMinusOne = true;
        else
            stage.y = addOperand(next++);
        expression->stages.push_back(stage);
        if (next >= tokens.size())
            break;
        hasPending = true;
        pending = operatorFromText(tokens[next++]);
    }
    // Whether the expression may give an integer without running code: one
    // stage of literals and variables whose operator works on integers.
    if (expression->stages.size() == 1) {
        const Stage& stage = expression->stages[0];
        auto readOnly = [&](uint32_t index) {
            OperandKind kind = expression->operands[index].kind;
            return kind == OperandKind::Literal || kind == OperandKind::Name;
        };
        // "and", "or", the comparisons, "+", "-", "*" and "/" (the order of Operator).
        const bool integerOperator = stage.op <= Operator::Divide;
        // The flags must be tested before the indices are used. An X of zero or a missing Y leaves
        // its index at 0 with no operand of its own, and for a lone "-" the operand list is empty.
        expression->integerCandidate = !stage.negated && !stage.xIsZero && readOnly(stage.x) &&
                                       (stage.endsAfterX || (!stage.yIsMinusOne && integerOperator && readOnly(stage.y)));
        expression->loneReadOnly = !stage.negated && !stage.xIsZero && stage.endsAfterX && readOnly(stage.x);
        expression->attributeRead = !stage.negated && !stage.xIsZero && !stage.hasPending && !stage.endsAfterX &&
                                    !stage.yIsMinusOne && stage.op == Operator::Attribute && readOnly(stage.x) &&
                                    readOnly(stage.y);
        expression->loneSubExpression = !stage.negated && !stage.xIsZero && !stage.hasPending && stage.endsAfterX &&
                                        expression->operands[stage.x].kind == OperandKind::SubExpression;
        auto readOrSub = [&](uint32_t index) {
            return readOnly(index) || expression->operands[index].kind == OperandKind::SubExpression;
        };
        // Excludes integerCandidate, so at least one side is a sub-expression when this is set.
        expression->integerWithAttributes = !expression->integerCandidate && !stage.negated && !stage.xIsZero &&
                                            !stage.hasPending && !stage.endsAfterX && !stage.yIsMinusOne &&
                                            integerOperator && readOrSub(stage.x) && readOrSub(stage.y);
    }
    return expression;
}

// Cuts the text after a call's "$" at every "$" outside parentheses.
std::vector<std::string> cutCallPieces(std::string_view rest) {
    // There is always a first piece, even for an empty rest, so prepareCall may read pieces[0]
    // unchecked.
    std::vector<std::string> pieces(1);
    int depth = 0;
    for (size_t index = 0; index < rest.size(); ++index) {
        char c = rest[index];
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        if (c == '$' && depth == 0) {
            // A "$" at the very end opens no piece. Those inside parentheses belong to nested
            // calls and are copied as they are.
            if (index + 1 < rest.size())
                pieces.emplace_back();
            continue;
        }
        pieces.back().push_back(c);
    }
    return pieces;
}

} // namespace

value::Ref<PreparedBlock> prepareStatements(const split::StatementList& statements, SourceLocation start) {
    return prepareFrom(statements, start);
}

const PreparedBlock& prepareProgram(const Text& text) {
    if (auto* found = cached<PreparedBlock>(text, AnnotationKind::Program))
        return *found;
    SourceLocation start = originOf(text);
    // The one program prepared while no statement runs is the start-up
    // script; every other comes from a file or is built at run time.
    if (!start.known() && !StatementGuard::current()) {
        start = startUpLocation();
        // Noted before the split, so that a parser error in the script can name it.
        noteOrigin(text, start);
    }
    Ref<PreparedBlock> block = prepareFrom(splitAt(text.view(), start), start);
    text.annotate(AnnotationKind::Program, block);
    if (text.empty()) {
        // The local reference ends on return, so a static keeps the first empty form alive, and
        // every later empty text that gets here shares it.
        static Ref<PreparedBlock> empty = block;
        return *empty;
    }
    return *block;
}

const PreparedBlock& prepareBlock(const Text& text) {
    if (auto* found = cached<PreparedBlock>(text, AnnotationKind::Block))
        return *found;
    // The inside begins on the line of the opening brace.
    const SourceLocation start = originOf(text);
    // Kept under another kind than prepareProgram uses, since the same text read as a program
    // would include its braces.
    Ref<PreparedBlock> block = prepareFrom(splitAt(innerText(text.view()), start), start);
    if (text.empty()) {
        static Ref<PreparedBlock> empty = block;
        return *empty;
    }
    text.annotate(AnnotationKind::Block, block);
    return *block;
}

const PreparedExpression& prepareExpression(const Text& text) {
    if (auto* found = cached<PreparedExpression>(text, AnnotationKind::Expression))
        return *found;
    Ref<PreparedExpression> expression = prepareExpressionText(text.view(), originOf(text));
    if (text.empty()) {
        static Ref<PreparedExpression> empty = expression;
        return *empty;
    }
    text.annotate(AnnotationKind::Expression, expression);
    return *expression;
}

PreparedCall& prepareCall(const Text& token) {
    if (auto* found = cached<PreparedCall>(token, AnnotationKind::Call))
        return *found;
    Ref<PreparedCall> call = new PreparedCall();
    std::string_view rest = token.view().substr(token.empty() ? 0 : 1);
    std::vector<std::string> pieces = cutCallPieces(rest);
    call->callee = Text(pieces[0]);
    const SourceLocation start = originOf(token);
    if (start.known())
        noteOrigin(call->callee, start);
    if (warningsEnabled) [[unlikely]] {
        // The call evaluates its callee right after this: preparing it now
        // splits nothing earlier than running it would. A callee that is a
        // lone name gets the call's warning instead of the unbound name's.
        const PreparedExpression& callee = prepareExpression(call->callee);
        // The form is cached on the callee's text, so the evaluation that follows finds the mark.
        // An empty callee has no stages, so the shared empty form is never marked.
        if (callee.stages.size() == 1 && callee.stages[0].endsAfterX && !callee.stages[0].negated &&
            !callee.stages[0].xIsZero && callee.operands[callee.stages[0].x].kind == OperandKind::Name)
            const_cast<Operand&>(callee.operands[callee.stages[0].x]).isCallee = true;
    }
    if (pieces.size() >= 2) {
        call->hasArguments = true;
        std::string joined;
        // Pieces beginning with "L" are variable lists and are left out. The rest are joined with
        // their "$" and then lose the "$(" in front and the ")" at the end: "$f$(1 2)" gives "1
        // 2".
        for (size_t index = 1; index < pieces.size(); ++index)
            if (pieces[index].empty() || pieces[index][0] != 'L')
                joined += "$" + pieces[index];
        if (!joined.empty())
            joined.pop_back();
        joined.erase(0, std::min<size_t>(2, joined.size()));
        call->argumentText = Text(joined);
        // The arguments begin after the callee, so line feeds inside the callee count towards
        // their line.
        if (start.known())
            noteOrigin(call->argumentText, locationAfter(start, pieces[0]));
        // The list is looked for only right after the first argument group: "$f$(1)$L(x y)" gives
        // the names "x y".
        if (pieces.size() >= 3 && !pieces[2].empty() && pieces[2][0] == 'L') {
            call->hasVariableList = true;
            std::string names = pieces[2];
            if (!names.empty())
                names.pop_back();
            names.erase(0, std::min<size_t>(2, names.size()));
            call->variableListText = Text(names);
        }
    }
    if (token.empty()) {
        // This shared form is handed out as mutable, so whatever one empty call stores in it is
        // seen by the next.
        static Ref<PreparedCall> empty = call;
        return *empty;
    }
    token.annotate(AnnotationKind::Call, call);
    return *call;
}

} // namespace brix::interp
