#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "value/value.h"

namespace brix::value {

// The binary operators, in their fixed order.
inline constexpr std::string_view operatorSet[] = {"and", "or", "==", "!=", ">", ">=", "<",
                                                   "<=",  "+",  "-",  "*",  "/",  "->", ":"};
bool isOperator(std::string_view token);

// The operators as the interpreter keeps them once a token is classified.
enum class Operator : uint8_t {
    And, Or, Equal, NotEqual, Greater, GreaterEqual, Less, LessEqual,
    Add, Subtract, Multiply, Divide, Attribute, Range,
    Unknown, // any other text in an operator position
};
Operator operatorFromText(std::string_view token);

// Applies one binary operator to copies of its operands and gives a new
// Value. Arithmetic on 64-bit integers wraps around; division by zero gives 0;
// "->" reads an attribute (a fresh "unspecified" value when there is none);
// ":" builds a range. An operator text that is none of the fourteen gives a
// fresh "unspecified" value.
Value applyOperator(const Value& left, const Value& right, std::string_view op);
Value applyOperator(const Value& left, const Value& right, Operator op);

// The attribute Value that `left -> right` names, or null when there is none:
// "->" gives a copy of it, or a fresh value for null. Reads nothing else.
const Value* findAttribute(const Value& left, const Value& right);

// Integer division truncating toward zero; a zero on either side gives 0.
inline int64_t integerDivide(int64_t a, int64_t b) {
    if (a == 0 || b == 0)
        return 0;
    // The smallest integer divided by -1 does not fit; negating wraps it
    // back to itself instead of faulting.
    if (b == -1)
        return static_cast<int64_t>(0 - static_cast<uint64_t>(a));
    return a / b;
}

// OPTIMIZATION: what applyOperator gives for two integer operands under
// "and", "or", a comparison or an arithmetic operator, without its dispatch
// and conversions. False (and `result` untouched) for any other operator.
inline bool applyIntegerOperator(int64_t a, int64_t b, Operator op, int64_t& result) {
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    switch (op) {
    case Operator::And: result = a != 0 && b != 0; return true;
    case Operator::Or: result = a != 0 || b != 0; return true;
    case Operator::Add: result = static_cast<int64_t>(ua + ub); return true;
    case Operator::Subtract: result = static_cast<int64_t>(ua - ub); return true;
    case Operator::Multiply: result = static_cast<int64_t>(ua * ub); return true;
    case Operator::Divide: result = integerDivide(a, b); return true;
    case Operator::Less: result = a < b; return true;
    case Operator::LessEqual: result = a <= b; return true;
    case Operator::Greater: result = a > b; return true;
    case Operator::GreaterEqual: result = a >= b; return true;
    case Operator::Equal: result = a == b; return true;
    case Operator::NotEqual: result = a != b; return true;
    default: return false;
    }
}

// The same for two Values, when both are integers.
inline bool applyIntegerOperator(const Value& left, const Value& right, Operator op, int64_t& result) {
    if (left.typeName != Tag::Integer || right.typeName != Tag::Integer)
        return false;
    return applyIntegerOperator(left.intValue, right.intValue, op, result);
}

// BRIX equality: objects are equal when they hold the very same attribute
// Values under the same names; numbers compare as extended floats when either
// side is a number; everything else compares by its rendered text.
bool valuesEqual(const Value& a, const Value& b);

// The text repeated `count` times; nothing for a count of 0 or less.
std::string repeatText(std::string_view text, int64_t count);

// The list start, start + 1, ..., end - 1; when end is -1 the pair
// start, -1 comes first.
Value rangeList(int32_t start, int32_t end);

} // namespace brix::value
