#pragma once

#include <cstdint>
#include <string_view>

#include "value/value.h"

namespace brix::interp {

class PreparedExpression;
class CallFrame;
class Frame;

// Whether a braced block operand runs at once (its "end" value stands for it)
// or becomes a "func" value. Only the right-hand side of an assignment, a
// class body and the attribute values of a class snapshot literal make
// functions.
enum class BlockMode : bool { MakeFunction = false, Run = true };

// Evaluates one BRIX expression, optionally in parentheses, in `scope`:
// left to right, no precedence. Gives a new Value.
value::Value evaluate(const value::Text& text, const value::Scope& scope, BlockMode mode);

// OPTIMIZATION: integers without a Value. When `text` is a lone integer
// literal, a lone variable holding a plain integer, or one "+", "-", "*" or
// comparison of two integers read from literals and variables, `result` gets
// the integer that evaluate would give (a fresh, plain integer) and the
// answer is true. Such an expression reads names and runs no code, so on
// false the caller evaluates in full and nothing has happened twice. Only a
// text evaluated once before can take this path.
bool evaluateInteger(const value::Text& text, const value::Scope& scope, int64_t& result);
// The same for an expression already prepared.
bool evaluateInteger(const PreparedExpression& expression, const value::Scope& scope, int64_t& result);

// evaluate for an expression already prepared; the caller keeps the
// prepared form alive.
value::Value evaluate(const PreparedExpression& expression, const value::Scope& scope, BlockMode mode);

// OPTIMIZATION: when `text` (evaluated once before) is a lone literal or
// variable, the Value that evaluate would give a copy of (a fresh
// "unspecified" one for a name nothing binds); null otherwise.
const value::Value* peekLoneOperand(const value::Text& text, const value::Scope& scope);
// The same for a prepared expression.
const value::Value* peekLoneOperand(const PreparedExpression& expression, const value::Scope& scope);

// The same, in the names of a call frame whose scope is not built.
value::Value evaluate(const value::Text& text, const CallFrame& names, BlockMode mode);
value::Value evaluate(const PreparedExpression& expression, const CallFrame& names, BlockMode mode);
bool evaluateInteger(const value::Text& text, const CallFrame& names, int64_t& result);
bool evaluateInteger(const PreparedExpression& expression, const CallFrame& names, int64_t& result);
const value::Value* peekLoneOperand(const value::Text& text, const CallFrame& names);
const value::Value* peekLoneOperand(const PreparedExpression& expression, const CallFrame& names);

// The same, in the names of a run: its lookup view, without building it.
value::Value evaluate(const value::Text& text, const Frame& names, BlockMode mode);
value::Value evaluate(const PreparedExpression& expression, const Frame& names, BlockMode mode);
bool evaluateInteger(const value::Text& text, const Frame& names, int64_t& result);
bool evaluateInteger(const PreparedExpression& expression, const Frame& names, int64_t& result);
const value::Value* peekLoneOperand(const value::Text& text, const Frame& names);
const value::Value* peekLoneOperand(const PreparedExpression& expression, const Frame& names);

} // namespace brix::interp
