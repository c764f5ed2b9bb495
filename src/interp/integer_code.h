#pragma once

#include <cstdint>

#include "value/operators.h"

namespace brix::interp {

class CallFrame;
class Frame;
class PreparedExpression;
struct Operand;

// An integer expression worked out once for the names it is evaluated in
// (a call frame or a run's frame): the integer evaluateInteger gives, or
// false where it gives none (the caller then evaluates the expression as
// usual). The common shapes (a constant, a variable, "name op constant",
// "constant op name", "name op name") each get a handler of their own, one
// per operator; any other expression goes through its prepared integer
// form. Only made while warnings are off: reading an unbound name then has
// no effect, so a handler may stop at the first operand that is not an
// integer.
template <class Names> struct IntegerCode {
    using Handler = bool (*)(const IntegerCode& code, const Names& names, int64_t& result);
    Handler run = nullptr;
    value::Operator op = value::Operator::Unknown;
    int64_t constant = 0;
    const Operand* x = nullptr;
    const Operand* y = nullptr;
    const PreparedExpression* expression = nullptr;
};

using FrameInteger = IntegerCode<CallFrame>;
using RunInteger = IntegerCode<Frame>;

// The integer code of a prepared expression.
template <class Names> IntegerCode<Names> integerCodeOf(const PreparedExpression& expression);

} // namespace brix::interp
