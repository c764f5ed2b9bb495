#include <stdexcept>
#include <type_traits>

#include "interp/call_frame.h"
#include "interp/engine.h"
#include "interp/frame.h"
#include "interp/failure.h"
#include "interp/objects.h"
#include "interp/warnings.h"
#include "value/operators.h"

namespace brix::interp {

using namespace value;

namespace {

// The names an expression is evaluated in: a Scope, the frame of a call
// whose scope is not built (CallFrame), or a run's frame, whose lookup view
// is then not built either.
// A run's names and a lone Scope keep a name operand's last lookup with it
// (LookupCache); a call frame lives for one call and looks up anew.
[[gnu::always_inline]] inline Value* findName(const Scope& scope, const Operand& item) {
    return item.lookup.find(scope, item.name);
}
[[gnu::always_inline]] inline Value* findName(const CallFrame& frame, const Operand& item) {
    return frame.find(item.name);
}
[[gnu::always_inline]] inline Value* findName(const Frame& frame, const Operand& item) {
    return frame.find(item.name, item.lookup);
}
// The same names as a Scope, for what needs one (a block's run).
inline const Scope& scopeOf(const Scope& scope) { return scope; }
inline const Scope& scopeOf(const CallFrame& frame) { return frame.scope(); }
inline const Scope& scopeOf(const Frame& frame) { return frame.lookupView(); }

template <class Names>
inline Value evaluatePrepared(const PreparedExpression& expression, const Names& scope, BlockMode mode);
template <class Names>
Value evaluateStages(const PreparedExpression& expression, const Names& scope, BlockMode mode);
template <class Names>
Value evaluateOneStage(const PreparedExpression& expression, const Names& scope, BlockMode mode);
template <class Names>
void evaluateOneStageInto(const PreparedExpression& expression, const Names& scope, BlockMode mode, Value& into);

// What a name that nothing binds reads as: nothing (a fresh value), with a
// warning when warnings are on. Out of line, so that the reading of bound
// names stays as it was.
[[gnu::cold, gnu::noinline]] const Value* unboundName(const Operand& item) {
    static const Value unbound;
    if (warningsEnabled)
        warnUnboundName(item);
    return &unbound;
}

template <class Names>
const Value* peekAttributeRead(const Operand& item, const Names& scope);
template <class Names>
const Value* attributeIn(const PreparedExpression& expression, const Names& scope);
// False once a sub-expression is known not to be an attribute read.
inline bool mayBeAttributeRead(const Operand& item) { return !item.attributeReadKnown || item.attributeRead; }

template <class Names>
Value operand(const Operand& operand, const Names& scope, BlockMode mode) {
    switch (operand.kind) {
    case OperandKind::Literal:
        return operand.literal;
    case OperandKind::Name: {
        // A copy of the variable; an unbound name reads as a fresh value.
        if (Value* found = findName(scope, operand))
            return *found;
        return *unboundName(operand);
    }
    case OperandKind::Call:
    case OperandKind::BracketFetch:
        return call(operand.token, operand.preparedCall, scope);
    case OperandKind::SubExpression:
        return evaluate(operand.token, scope, BlockMode::Run);
    case OperandKind::Block: {
        if (mode == BlockMode::MakeFunction)
            return Value::function(operand.token);
        Scope visible = scopeOf(scope);
        RunResult result = run(prepareBlock(operand.token), &visible, nullptr);
        return std::move(result.returnValue);
    }
    case OperandKind::ClassLiteral:
        return readClassLiteral(operand.token);
    case OperandKind::LiteralError:
        if (operand.errorIsRange)
            throw std::out_of_range(operand.errorMessage);
        throw std::invalid_argument(operand.errorMessage);
    }
    return Value();
}

// OPTIMIZATION: makes `value` the plain integer `number`. One that already is
// a plain integer (the running result mostly is) only takes the number: the
// same Value a fresh integer would give, without moving a whole record in.
void setInteger(Value& value, int64_t number) {
    if (value.holdsNoPayload()) {
        // A fresh Value or a plain integer: its tag and number are all.
        value.typeName = Tag::Integer;
        value.intValue = number;
    } else {
        value = Value::integer(number);
    }
}

// Flips an integer truth value: 1 for 0, else 0.
void negate(Value& value) { value.intValue = value.intValue == 0 ? 1 : 0; }

// Whether evaluating the operand can run BRIX code (and so change Values).
bool mayRunCode(const Operand& operand) {
    return operand.kind != OperandKind::Literal && operand.kind != OperandKind::Name &&
           operand.kind != OperandKind::LiteralError;
}

// OPTIMIZATION: an operand that is a literal or a variable is looked at in
// place instead of copied, since operators never change their operands. The
// storage receives everything else.
template <class Names>
[[gnu::always_inline]] inline const Value& operandInPlace(const Operand& item, const Names& scope, BlockMode mode,
                                                          Value& storage) {
    if (item.kind == OperandKind::Literal)
        return item.literal;
    if (item.kind == OperandKind::Name) {
        if (const Value* found = findName(scope, item))
            return *found;
        return *unboundName(item);
    }
    if (item.kind == OperandKind::SubExpression) {
        if (mayBeAttributeRead(item))
            if (const Value* attribute = peekAttributeRead(item, scope))
                return *attribute;
        // A sub-expression that gives an integer without running code
        // (OPTIMIZATION) is computed straight into the storage: the fresh
        // integer evaluating it would give.
        int64_t quick;
        if (evaluateInteger(item.token, scope, quick)) {
            setInteger(storage, quick);
            return storage;
        }
    }
    if (item.kind == OperandKind::Call || item.kind == OperandKind::BracketFetch) {
        // The storage is this evaluation's own temporary: the call's result
        // goes straight into it.
        callInto(item.token, item.preparedCall, scope, storage);
        return storage;
    }
    storage = operand(item, scope, mode);
    return storage;
}

template <class Names>
inline const Value* peekOperand(const Operand& item, const Names& scope);

// OPTIMIZATION: a prepared sub-expression "x -> y" of a literal and a
// variable reads nothing but the attribute it names, and its value is a
// copy of that attribute: the attribute itself is looked at in place (a
// fresh value when there is none). Null when the sub-expression is not of
// that form or not prepared yet.
template <class Names>
const Value* peekAttributeRead(const Operand& item, const Names& scope) {
    if (!item.attributeReadKnown) {
        TextAnnotation* prepared = item.token.annotation(AnnotationKind::Expression);
        if (!prepared)
            return nullptr;
        if (static_cast<const PreparedExpression*>(prepared)->attributeRead)
            item.attributeRead = Ref<TextAnnotation>(prepared);
        item.attributeReadKnown = true;
    }
    if (!item.attributeRead)
        return nullptr;
    return attributeIn(*static_cast<const PreparedExpression*>(item.attributeRead.get()), scope);
}

template <class Names>
const Value* attributeIn(const PreparedExpression& expression, const Names& scope) {
    const Stage& stage = expression.stages[0];
    const Value* left = peekOperand(expression.operands[stage.x], scope);
    static const Value none;
    if (expression.attributeName != noName) {
        // OPTIMIZATION: the name a string literal reads, interned once.
        const Value* found = left->attrs.findNear(expression.attributeName, expression.attributeHint);
        return found ? found : &none;
    }
    const Operand& rightOperand = expression.operands[stage.y];
    const Value* right = peekOperand(rightOperand, scope);
    if (rightOperand.kind == OperandKind::Literal && right->is(Tag::String))
        expression.attributeName = knownName(right->text.view());
    const Value* found = findAttribute(*left, *right);
    return found ? found : &none;
}

// A literal, a variable or an attribute read, looked at in place; null for
// anything else.
template <class Names>
[[gnu::always_inline]] inline const Value* peekOperand(const Operand& item, const Names& scope) {
    if (item.kind == OperandKind::Literal)
        return &item.literal;
    if (item.kind == OperandKind::Name) {
        const Value* found = findName(scope, item);
        return found ? found : unboundName(item);
    }
    if (item.kind == OperandKind::SubExpression && mayBeAttributeRead(item))
        return peekAttributeRead(item, scope);
    return nullptr;
}

template <class Names>
Value evaluateStages(const PreparedExpression& expression, const Names& scope, BlockMode mode);

template <class Names>
[[gnu::always_inline]] inline Value evaluatePrepared(const PreparedExpression& expression, const Names& scope,
                                                    BlockMode mode) {
    const auto& stages = expression.stages;
    if (stages.size() == 1) {
        const Stage& stage = stages[0];
        // A lone operand is the most common expression of all.
        if (stage.endsAfterX && !stage.negated && !stage.xIsZero)
            return operand(expression.operands[stage.x], scope, mode);
        // A lone "x op y" of literals and variables needs no running result
        // and no copies.
        if (!stage.negated && !stage.xIsZero && !stage.endsAfterX && !stage.yIsMinusOne) {
            const Value* x = peekOperand(expression.operands[stage.x], scope);
            const Value* y = x ? peekOperand(expression.operands[stage.y], scope) : nullptr;
            if (y) {
                int64_t quick;
                if (applyIntegerOperator(*x, *y, stage.op, quick))
                    return Value::integer(quick);
                return applyOperator(*x, *y, stage.op);
            }
            return evaluateOneStage(expression, scope, mode);
        }
    }
    return evaluateStages(expression, scope, mode);
}

// OPTIMIZATION: "x + y" of two strings gives the plain string of both
// texts. Where y is a string this evaluation made itself (a call's result, a
// sub-expression's), x's text goes in front of y's, in y's own buffer when
// nothing else holds it, instead of a new one. False, having done nothing,
// otherwise.
[[gnu::always_inline]] inline bool prependInPlace(const Value& x, const Value& y, Operator op, Value& yStorage,
                                                  Value& into) {
    if (op != Operator::Add || &y != &yStorage || !x.is(Tag::String) || !yStorage.is(Tag::String))
        return false;
    Text joined = std::move(yStorage.text);
    joined.mutate().insert(0, x.text.view());
    into = Value::string(std::move(joined));
    return true;
}

// One stage "x op y" (no "not", no missing operand) of any operands: as
// evaluateStages does it, without a running result.
template <class Names>
[[gnu::noinline]] Value evaluateOneStage(const PreparedExpression& expression, const Names& scope, BlockMode mode) {
    Value result;
    evaluateOneStageInto(expression, scope, mode, result);
    return result;
}

// The same, its value written into `into`, which nothing reads meanwhile.
template <class Names>
[[gnu::always_inline]] inline void evaluateOneStageInto(const PreparedExpression& expression, const Names& scope,
                                                        BlockMode mode, Value& into) {
    const Stage& stage = expression.stages[0];
    Value xStorage;
    const Value* x = &operandInPlace(expression.operands[stage.x], scope, mode, xStorage);
    const Operand& yOperand = expression.operands[stage.y];
    // X was read before Y runs: keep a copy if Y can change it.
    if (mayRunCode(yOperand) && x != &xStorage && x != &expression.operands[stage.x].literal) {
        xStorage = *x;
        x = &xStorage;
    }
    Value yStorage;
    const Value& y = operandInPlace(yOperand, scope, mode, yStorage);
    int64_t quick;
    if (applyIntegerOperator(*x, y, stage.op, quick))
        setInteger(into, quick);
    else if (!prependInPlace(*x, y, stage.op, yStorage, into))
        into = applyOperator(*x, y, stage.op);
}

// The value of a stage's pending operator applied to the running result and
// the stage's X, into `storage`. The running result is not used again.
[[gnu::noinline]] void applyPending(Value& result, const Value& x, const Stage& stage, Value& storage) {
    if (stage.pending == Operator::Add && x.is(Tag::String) && result.isPlainString()) {
        // OPTIMIZATION: the running result is this evaluation's own plain
        // string, and joining a string to it gives a plain string of both
        // texts: it grows in place.
        result.text.mutate().append(x.text.view());
        storage = std::move(result);
        return;
    }
    storage = applyOperator(result, x, stage.pending);
}

// The general case: stage after stage, left to right.
template <class Names>
[[gnu::noinline]] Value evaluateStages(const PreparedExpression& expression, const Names& scope, BlockMode mode) {
    const auto& stages = expression.stages;
    Value result = Value::integer(0);
    Value xStorage;
    Value yStorage;
    for (const Stage& stage : stages) {
        const Value* x;
        if (stage.xIsZero) {
            setInteger(xStorage, 0);
            x = &xStorage;
        } else {
            x = &operandInPlace(expression.operands[stage.x], scope, mode, xStorage);
        }
        if (stage.hasPending) {
            applyPending(result, *x, stage, xStorage);
            x = &xStorage;
            if (stage.negated) {
                xStorage.typeName = Tag::Integer;
                negate(xStorage);
            }
        }
        if (stage.endsAfterX) {
            // The storage is this evaluation's own: its value moves.
            if (x == &xStorage)
                result = std::move(xStorage);
            else
                result = *x;
            if (stage.negated)
                negate(result);
            return result;
        }
        const Value* y;
        if (stage.yIsMinusOne) {
            setInteger(yStorage, -1);
            y = &yStorage;
        } else {
            const Operand& yOperand = expression.operands[stage.y];
            // X was read before Y runs: keep a copy if Y can change it. A
            // literal belongs to this prepared expression, which is held for
            // the whole evaluation: no code can change it.
            if (mayRunCode(yOperand) && x != &xStorage && x != &expression.operands[stage.x].literal) {
                xStorage = *x;
                x = &xStorage;
            }
            y = &operandInPlace(yOperand, scope, mode, yStorage);
        }
        int64_t quick;
        if (applyIntegerOperator(*x, *y, stage.op, quick))
            setInteger(result, quick);
        else if (!prependInPlace(*x, *y, stage.op, yStorage, result))
            result = applyOperator(*x, *y, stage.op);
        if (stage.negated) {
            result.typeName = Tag::Integer;
            result.intValue = result.intValue <= 0 ? 1 : 0;
        }
    }
    return result;
}

} // namespace

const Value& unboundValue(const Operand& item) { return *unboundName(item); }

template <class Names>
Value evaluate(const Text& text, const Names& scope, BlockMode mode) {
    checkStackDepth();
    // Keep the prepared form (it owns the operands) for the whole evaluation:
    // the text may be changed or dropped while it runs.
    if (TextAnnotation* prepared = text.annotation(AnnotationKind::Expression)) {
        Ref<TextAnnotation> hold(prepared);
        return evaluatePrepared(*static_cast<const PreparedExpression*>(prepared), scope, mode);
    }
    Text keep = text;
    return evaluatePrepared(prepareExpression(keep), scope, mode);
}

template <class Names>
const Value* peekLoneOperand(const PreparedExpression& expression, const Names& scope) {
    if (expression.loneReadOnly)
        return peekOperand(expression.operands[expression.stages[0].x], scope);
    // OPTIMIZATION: a lone attribute read (the callee of a method call),
    // in parentheses of its own or not (the callee of a bracket fetch).
    if (expression.loneSubExpression)
        return peekAttributeRead(expression.operands[expression.stages[0].x], scope);
    if (expression.attributeRead)
        return attributeIn(expression, scope);
    return nullptr;
}

template <class Names>
const Value* peekLoneOperand(const Text& text, const Names& scope) {
    const TextAnnotation* prepared = text.annotation(AnnotationKind::Expression);
    return prepared ? peekLoneOperand(*static_cast<const PreparedExpression*>(prepared), scope) : nullptr;
}

template <class Names>
Value evaluate(const PreparedExpression& expression, const Names& scope, BlockMode mode) {
    checkStackDepth();
    return evaluatePrepared(expression, scope, mode);
}

template <class Names> void evaluateStageInto(const PreparedExpression& expression, const Names& scope, Value& into) {
    checkStackDepth();
    evaluateOneStageInto(expression, scope, BlockMode::Run, into);
}

namespace {

// The integer an operand of an integer stage gives without running code: a
// literal, a variable or an attribute read that holds an integer, or a
// sub-expression of such operands that gives one.
template <class Names>
bool integerOperand(const Operand& item, const Names& scope, int64_t& result) {
    if (const Value* found = peekOperand(item, scope)) {
        if (found->typeName != Tag::Integer)
            return false;
        result = found->intValue;
        return true;
    }
    if (item.kind != OperandKind::SubExpression)
        return false;
    const TextAnnotation* prepared = item.token.annotation(AnnotationKind::Expression);
    return prepared && evaluateInteger(*static_cast<const PreparedExpression*>(prepared), scope, result);
}

} // namespace

template <class Names>
bool evaluateInteger(const Text& text, const Names& scope, int64_t& result) {
    const TextAnnotation* prepared = text.annotation(AnnotationKind::Expression);
    if (!prepared)
        return false;
    return evaluateInteger(*static_cast<const PreparedExpression*>(prepared), scope, result);
}

namespace {

// The integer a literal or variable holds: a plain one when `plain`.
template <class Names>
[[gnu::always_inline]] inline bool readInteger(const Operand& item, const Names& scope, bool plain, int64_t& result) {
    return takeInteger(*peekOperand(item, scope), plain, result);
}

// In a call frame, an integer the frame keeps without a Value is read as it
// is, without making one.
template <>
[[gnu::always_inline]] inline bool readInteger(const Operand& item, const CallFrame& frame, bool plain,
                                               int64_t& result) {
    if (item.kind != OperandKind::Name)
        return takeInteger(*peekOperand(item, frame), plain, result);
    Value* found;
    if (frame.findInteger(item.name, result, found))
        return true;
    return takeInteger(found ? *found : *unboundName(item), plain, result);
}

// One stage of literals and variables (integerCandidate): its operands are
// looked at in place.
template <class Names>
[[gnu::always_inline]] inline bool candidateInteger(const PreparedExpression& expression, const Names& scope,
                                                    int64_t& result) {
    const Stage& stage = expression.stages[0];
    if constexpr (std::is_same_v<Names, CallFrame>) {
        // A lone operand gives a copy of itself: plain only if it is.
        if (stage.endsAfterX)
            return readInteger(expression.operands[stage.x], scope, true, result);
        int64_t x, y;
        return readInteger(expression.operands[stage.x], scope, false, x) &&
               readInteger(expression.operands[stage.y], scope, false, y) &&
               applyIntegerOperator(x, y, stage.op, result);
    } else {
        const Value* x = peekOperand(expression.operands[stage.x], scope);
        if (stage.endsAfterX)
            return takeInteger(*x, true, result);
        return applyIntegerOperator(*x, *peekOperand(expression.operands[stage.y], scope), stage.op, result);
    }
}

// Computing the integer of an expression that is not one stage of literals
// and variables, by looking at its form anew each time: before its integer
// form is built, and while warnings are on.
template <class Names>
bool evaluateIntegerStepwise(const PreparedExpression& expression, const Names& scope, int64_t& result) {
    // OPTIMIZATION: an attribute read gives a copy of the attribute, and
    // operands that are attribute reads are looked at in place. None of
    // them runs code.
    if (expression.attributeRead) {
        const Value* attribute = attributeIn(expression, scope);
        if (!attribute->isPlainInteger())
            return false;
        result = attribute->intValue;
        return true;
    }
    if (!expression.integerWithAttributes)
        return false;
    const Stage& stage = expression.stages[0];
    int64_t x, y;
    return integerOperand(expression.operands[stage.x], scope, x) &&
           integerOperand(expression.operands[stage.y], scope, y) && applyIntegerOperator(x, y, stage.op, result);
}

// Building the integer form (IntegerNode): each step makes exactly the
// decision candidateInteger or evaluateIntegerStepwise makes at that point,
// once.
enum class Build : uint8_t { Ready, NotYet, Never };

struct FormBuilder {
    std::vector<IntegerNode>& nodes;
    std::vector<Ref<TextAnnotation>>& parts;

    uint32_t add(const IntegerNode& node) {
        nodes.push_back(node);
        return static_cast<uint32_t>(nodes.size() - 1);
    }

    // A literal or variable looked at in place (integerCandidate).
    Build readNode(const Operand& item, bool plain, uint32_t& index) {
        IntegerNode node;
        node.plain = plain;
        if (item.kind == OperandKind::Literal) {
            if (plain ? !item.literal.isPlainInteger() : !item.literal.is(Tag::Integer))
                return Build::Never;
            node.kind = IntegerNode::Kind::Constant;
            node.constant = item.literal.intValue;
        } else if (item.kind == OperandKind::Name) {
            node.kind = IntegerNode::Kind::Variable;
            node.variable = &item;
        } else {
            return Build::Never;
        }
        index = add(node);
        return Build::Ready;
    }

    // An operand an integer operator takes (integerOperand).
    Build operandNode(const Operand& item, uint32_t& index) {
        if (item.kind != OperandKind::SubExpression)
            return readNode(item, false, index);
        TextAnnotation* prepared = item.token.annotation(AnnotationKind::Expression);
        if (!prepared)
            return Build::NotYet;
        parts.emplace_back(prepared);
        const auto& inner = *static_cast<const PreparedExpression*>(prepared);
        if (inner.attributeRead) {
            IntegerNode node;
            node.kind = IntegerNode::Kind::Attribute;
            node.read = &inner;
            index = add(node);
            return Build::Ready;
        }
        return expressionNode(inner, index);
    }

    Build operation(Operator op, Build left, uint32_t leftIndex, Build right, uint32_t rightIndex, uint32_t& index) {
        if (left == Build::Never || right == Build::Never)
            return Build::Never;
        if (left == Build::NotYet || right == Build::NotYet)
            return Build::NotYet;
        IntegerNode node;
        node.kind = IntegerNode::Kind::Operation;
        node.op = op;
        node.left = leftIndex;
        node.right = rightIndex;
        index = add(node);
        return Build::Ready;
    }

    // A whole expression (evaluateInteger).
    Build expressionNode(const PreparedExpression& expression, uint32_t& index) {
        if (!expression.integerCandidate) {
            if (expression.attributeRead) {
                IntegerNode node;
                node.kind = IntegerNode::Kind::Attribute;
                node.plain = true;
                node.read = &expression;
                index = add(node);
                return Build::Ready;
            }
            if (!expression.integerWithAttributes)
                return Build::Never;
            const Stage& stage = expression.stages[0];
            uint32_t x = 0, y = 0;
            const Build left = operandNode(expression.operands[stage.x], x);
            if (left == Build::Never)
                return Build::Never;
            const Build right = operandNode(expression.operands[stage.y], y);
            return operation(stage.op, left, x, right, y, index);
        }
        const Stage& stage = expression.stages[0];
        uint32_t x = 0, y = 0;
        const Build left = readNode(expression.operands[stage.x], stage.endsAfterX, x);
        if (stage.endsAfterX || left == Build::Never) {
            index = x;
            return left;
        }
        const Build right = readNode(expression.operands[stage.y], false, y);
        return operation(stage.op, left, x, right, y, index);
    }
};

template <class Names>
bool runInteger(const IntegerNode* nodes, uint32_t index, const Names& scope, int64_t& result);

template <class Names>
[[gnu::always_inline]] inline bool nodeInteger(const IntegerNode* nodes, uint32_t index, const Names& scope,
                                               int64_t& result) {
    const IntegerNode& node = nodes[index];
    switch (node.kind) {
    case IntegerNode::Kind::Constant:
        result = node.constant;
        return true;
    case IntegerNode::Kind::Variable:
        return readInteger(*node.variable, scope, node.plain, result);
    case IntegerNode::Kind::Attribute:
        return takeInteger(*attributeIn(*node.read, scope), node.plain, result);
    case IntegerNode::Kind::Operation:
        break;
    }
    return runInteger(nodes, index, scope, result);
}

// An operation node: its operands, then the operator.
template <class Names>
bool runInteger(const IntegerNode* nodes, uint32_t index, const Names& scope, int64_t& result) {
    const IntegerNode& node = nodes[index];
    int64_t left, right;
    return nodeInteger(nodes, node.left, scope, left) && nodeInteger(nodes, node.right, scope, right) &&
           applyIntegerOperator(left, right, node.op, result);
}

// The integer of a whole integer form. OPTIMIZATION: its nodes come in the
// order the recursion visits them (each operation after both its operands,
// the whole last), so one pass with a stack of partial results computes it,
// stopping at the first node that gives no integer, as the recursion does.
template <class Names>
bool formInteger(const std::vector<IntegerNode>& nodes, const Names& scope, int64_t& result) {
    constexpr size_t room = 32;
    if (nodes.size() > room)
        return nodeInteger(nodes.data(), static_cast<uint32_t>(nodes.size() - 1), scope, result);
    int64_t stack[room];
    size_t top = 0;
    for (const IntegerNode& node : nodes) {
        switch (node.kind) {
        case IntegerNode::Kind::Constant:
            stack[top++] = node.constant;
            break;
        case IntegerNode::Kind::Variable:
            if (!readInteger(*node.variable, scope, node.plain, stack[top]))
                return false;
            ++top;
            break;
        case IntegerNode::Kind::Attribute:
            if (!takeInteger(*attributeIn(*node.read, scope), node.plain, stack[top]))
                return false;
            ++top;
            break;
        case IntegerNode::Kind::Operation:
            --top;
            if (!applyIntegerOperator(stack[top - 1], stack[top], node.op, stack[top - 1]))
                return false;
            break;
        }
    }
    result = stack[0];
    return true;
}

} // namespace

template <class Names>
bool evaluateInteger(const PreparedExpression& expression, const Names& scope, int64_t& result) {
    // One stage of literals and variables: the stepwise way is as short.
    if (expression.integerCandidate)
        return candidateInteger(expression, scope, result);
    using State = PreparedExpression::IntegerFormState;
    if (expression.integerForm == State::Built) [[likely]] {
        // A lone attribute read, "(p -> "vx")", needs no stack.
        const std::vector<IntegerNode>& nodes = expression.integerNodes;
        if (nodes.size() == 1 && nodes[0].kind == IntegerNode::Kind::Attribute)
            return takeInteger(*attributeIn(*nodes[0].read, scope), nodes[0].plain, result);
        return formInteger(nodes, scope, result);
    }
    if (expression.integerForm == State::None)
        return false;
    if (!warningsEnabled) {
        // OPTIMIZATION: the decisions evaluateIntegerStepwise takes on every
        // evaluation depend only on the expression's form, so they are taken
        // once, as soon as every sub-expression is prepared.
        std::vector<IntegerNode> nodes;
        std::vector<Ref<TextAnnotation>> parts;
        FormBuilder builder{nodes, parts};
        uint32_t root = 0;
        const Build built = builder.expressionNode(expression, root);
        if (built == Build::Never) {
            expression.integerForm = State::None;
            return false;
        }
        if (built == Build::Ready && root == nodes.size() - 1) {
            expression.integerNodes = std::move(nodes);
            expression.integerParts = std::move(parts);
            expression.integerForm = State::Built;
            return formInteger(expression.integerNodes, scope, result);
        }
    }
    return evaluateIntegerStepwise(expression, scope, result);
}


// The kinds of names expressions are evaluated in.
#define BRIX_EVALUATE_IN(Names)                                                                                   \
    template Value evaluate(const Text&, const Names&, BlockMode);                                                \
    template Value evaluate(const PreparedExpression&, const Names&, BlockMode);                                  \
    template bool evaluateInteger(const Text&, const Names&, int64_t&);                                           \
    template bool evaluateInteger(const PreparedExpression&, const Names&, int64_t&);                             \
    template void evaluateStageInto(const PreparedExpression&, const Names&, Value&);                             \
    template const Value* peekLoneOperand(const Text&, const Names&);                                             \
    template const Value* peekLoneOperand(const PreparedExpression&, const Names&);
BRIX_EVALUATE_IN(Scope)
BRIX_EVALUATE_IN(CallFrame)
BRIX_EVALUATE_IN(Frame)
#undef BRIX_EVALUATE_IN

} // namespace brix::interp
