#pragma once

#include <string_view>

#include "value/value.h"

namespace brix::interp {

// Whether a braced block operand runs at once (its "end" value stands for it)
// or becomes a "func" value. Only the right-hand side of an assignment, a
// class body and the attribute values of a class snapshot literal make
// functions.
enum class BlockMode : bool { MakeFunction = false, Run = true };

// Evaluates one BRIX expression, optionally in parentheses, in `scope`:
// left to right, no precedence. Gives a new Value.
value::Value evaluate(const value::Text& text, const value::Scope& scope, BlockMode mode);

} // namespace brix::interp
