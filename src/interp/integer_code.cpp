#include "interp/integer_code.h"

#include "interp/call_frame.h"
#include "interp/evaluate.h"
#include "interp/frame.h"
#include "interp/prepared.h"

namespace brix::interp {

using namespace value;

namespace {

// The integer a variable holds: a plain one when `plain`. A call frame
// gives an integer it keeps without a Value as it is.
[[gnu::always_inline]] inline bool nameInteger(const Operand& item, const CallFrame& frame, bool plain,
                                               int64_t& result) {
    Value* found;
    if (frame.findInteger(item.name, result, found))
        return true;
    return takeInteger(found ? *found : unboundValue(item), plain, result);
}

// A run's frame looks the name up through the operand's remembered entry.
[[gnu::always_inline]] inline bool nameInteger(const Operand& item, const Frame& frame, bool plain,
                                               int64_t& result) {
    const Value* found = frame.find(item.name, item.lookup);
    return takeInteger(found ? *found : unboundValue(item), plain, result);
}

template <class Names> bool integerNever(const IntegerCode<Names>&, const Names&, int64_t&) { return false; }

template <class Names> bool integerConstant(const IntegerCode<Names>& code, const Names&, int64_t& result) {
    result = code.constant;
    return true;
}

template <class Names> bool integerName(const IntegerCode<Names>& code, const Names& names, int64_t& result) {
    return nameInteger(*code.x, names, true, result);
}

template <class Names, Operator Op>
bool integerNameOpConstant(const IntegerCode<Names>& code, const Names& names, int64_t& result) {
    int64_t x;
    return nameInteger(*code.x, names, false, x) && applyIntegerOperator(x, code.constant, Op, result);
}

template <class Names, Operator Op>
bool integerConstantOpName(const IntegerCode<Names>& code, const Names& names, int64_t& result) {
    int64_t y;
    return nameInteger(*code.y, names, false, y) && applyIntegerOperator(code.constant, y, Op, result);
}

template <class Names, Operator Op>
bool integerNameOpName(const IntegerCode<Names>& code, const Names& names, int64_t& result) {
    int64_t x, y;
    return nameInteger(*code.x, names, false, x) && nameInteger(*code.y, names, false, y) &&
           applyIntegerOperator(x, y, Op, result);
}

// The Value a variable holds, looked at in place; null for an integer a
// call frame keeps without one.
[[gnu::always_inline]] inline const Value* nameValue(const Operand& item, const CallFrame& frame) {
    Value* found;
    int64_t number;
    if (frame.findInteger(item.name, number, found))
        return nullptr;
    return found ? found : &unboundValue(item);
}

[[gnu::always_inline]] inline const Value* nameValue(const Operand& item, const Frame& frame) {
    const Value* found = frame.find(item.name, item.lookup);
    return found ? found : &unboundValue(item);
}

// "name == text" and "name != text" where the variable holds a string: two
// strings are equal when their texts are, so the comparison needs no Value.
// Anything else the variable holds goes the usual way (false).
template <class Names, bool Equal>
bool integerNameIsText(const IntegerCode<Names>& code, const Names& names, int64_t& result) {
    const Value* found = nameValue(*code.x, names);
    if (!found || found->typeName != Tag::String)
        return false;
    result = (found->text == code.y->literal.text) == Equal ? 1 : 0;
    return true;
}

template <class Names> bool integerPrepared(const IntegerCode<Names>& code, const Names& names, int64_t& result) {
    return evaluateInteger(*code.expression, names, result);
}

template <class Names, Operator Op> struct NameOpConstant {
    static constexpr typename IntegerCode<Names>::Handler run = integerNameOpConstant<Names, Op>;
};
template <class Names, Operator Op> struct ConstantOpName {
    static constexpr typename IntegerCode<Names>::Handler run = integerConstantOpName<Names, Op>;
};
template <class Names, Operator Op> struct NameOpName {
    static constexpr typename IntegerCode<Names>::Handler run = integerNameOpName<Names, Op>;
};

// The handler of one shape for the operator, among those integers take
// without conversion (integerCandidate); null for any other.
template <class Names, template <class, Operator> class Shape>
typename IntegerCode<Names>::Handler forOperator(Operator op) {
    switch (op) {
    case Operator::And: return Shape<Names, Operator::And>::run;
    case Operator::Or: return Shape<Names, Operator::Or>::run;
    case Operator::Add: return Shape<Names, Operator::Add>::run;
    case Operator::Subtract: return Shape<Names, Operator::Subtract>::run;
    case Operator::Multiply: return Shape<Names, Operator::Multiply>::run;
    case Operator::Divide: return Shape<Names, Operator::Divide>::run;
    case Operator::Less: return Shape<Names, Operator::Less>::run;
    case Operator::LessEqual: return Shape<Names, Operator::LessEqual>::run;
    case Operator::Greater: return Shape<Names, Operator::Greater>::run;
    case Operator::GreaterEqual: return Shape<Names, Operator::GreaterEqual>::run;
    case Operator::Equal: return Shape<Names, Operator::Equal>::run;
    case Operator::NotEqual: return Shape<Names, Operator::NotEqual>::run;
    default: return nullptr;
    }
}

} // namespace

// The shape of one stage of literals and variables (integerCandidate)
// decides the handler, as evaluateInteger would decide each time; any other
// expression keeps its prepared integer form.
template <class Names> IntegerCode<Names> integerCodeOf(const PreparedExpression& expression) {
    IntegerCode<Names> code;
    code.expression = &expression;
    code.run = integerPrepared<Names>;
    if (!expression.integerCandidate) {
        // An expression found to give no integer without running code (a
        // call among its operands, say) is not looked at again.
        if (expression.integerForm == PreparedExpression::IntegerFormState::None)
            code.run = integerNever<Names>;
        return code;
    }
    const Stage& stage = expression.stages[0];
    const Operand& x = expression.operands[stage.x];
    if (stage.endsAfterX) {
        if (x.kind == OperandKind::Name) {
            code.x = &x;
            code.run = integerName<Names>;
        } else if (x.literal.isPlainInteger()) {
            code.constant = x.literal.intValue;
            code.run = integerConstant<Names>;
        } else {
            code.run = integerNever<Names>;
        }
        return code;
    }
    const Operand& y = expression.operands[stage.y];
    code.op = stage.op;
    // OPTIMIZATION: a variable compared with a string literal.
    if (x.kind == OperandKind::Name && y.kind == OperandKind::Literal && y.literal.is(Tag::String) &&
        (stage.op == Operator::Equal || stage.op == Operator::NotEqual)) {
        code.x = &x;
        code.y = &y;
        code.run = stage.op == Operator::Equal ? integerNameIsText<Names, true> : integerNameIsText<Names, false>;
        return code;
    }
    // A literal that is not an integer gives no integer: the prepared form
    // says so.
    if ((x.kind == OperandKind::Literal && !x.literal.is(Tag::Integer)) ||
        (y.kind == OperandKind::Literal && !y.literal.is(Tag::Integer)))
        return code;
    code.x = &x;
    code.y = &y;
    typename IntegerCode<Names>::Handler handler = nullptr;
    if (x.kind == OperandKind::Name && y.kind == OperandKind::Name) {
        handler = forOperator<Names, NameOpName>(stage.op);
    } else if (x.kind == OperandKind::Name) {
        code.constant = y.literal.intValue;
        handler = forOperator<Names, NameOpConstant>(stage.op);
    } else if (y.kind == OperandKind::Name) {
        code.constant = x.literal.intValue;
        handler = forOperator<Names, ConstantOpName>(stage.op);
    }
    // Two constants: the prepared form computes them.
    if (handler)
        code.run = handler;
    return code;
}

template IntegerCode<CallFrame> integerCodeOf<CallFrame>(const PreparedExpression&);
template IntegerCode<Frame> integerCodeOf<Frame>(const PreparedExpression&);

} // namespace brix::interp
