#pragma once

#include <cstdint>
#include <string_view>

#include "value/value.h"

namespace brix::interp {

class PreparedExpression;
class CallFrame;
class Frame;
struct Operand;

// Whether a braced block operand runs at once (its "end" value stands for it)
// or becomes a "func" value. Only the right-hand side of an assignment, a
// class body and the attribute values of a class snapshot literal make
// functions.
enum class BlockMode : bool { MakeFunction = false, Run = true };

// Expressions are evaluated in names: a Scope, a run's Frame (its lookup
// view, looked up through without building it) or a CallFrame (a called
// body's scope, likewise).

// Evaluates one BRIX expression, optionally in parentheses, in `names`:
// left to right, no precedence. Gives a new Value.
template <class Names> value::Value evaluate(const value::Text& text, const Names& names, BlockMode mode);

// OPTIMIZATION: integers without a Value. When `text` is a lone integer
// literal, a lone variable holding a plain integer, or one "+", "-", "*" or
// comparison of two integers read from literals and variables, `result` gets
// the integer that evaluate would give (a fresh, plain integer) and the
// answer is true. Such an expression reads names and runs no code, so on
// false the caller evaluates in full and nothing has happened twice. Only a
// text evaluated once before can take this path.
template <class Names> bool evaluateInteger(const value::Text& text, const Names& names, int64_t& result);
// The same for an expression already prepared.
template <class Names>
bool evaluateInteger(const PreparedExpression& expression, const Names& names, int64_t& result);

// evaluate for an expression already prepared; the caller keeps the
// prepared form alive.
template <class Names>
value::Value evaluate(const PreparedExpression& expression, const Names& names, BlockMode mode);

// OPTIMIZATION: when `text` (evaluated once before) is a lone literal,
// variable or attribute read, the Value that evaluate would give a copy of
// (a fresh "unspecified" one for a name nothing binds or an attribute that
// is missing); null otherwise.
template <class Names> const value::Value* peekLoneOperand(const value::Text& text, const Names& names);
// The same for a prepared expression.
template <class Names>
const value::Value* peekLoneOperand(const PreparedExpression& expression, const Names& names);

// For an expression of one stage "x op y" (no "not", both operands there) of
// any operands: what evaluate gives, written into `into`, which nothing
// reads while the operands are evaluated.
template <class Names>
void evaluateStageInto(const PreparedExpression& expression, const Names& names, value::Value& into);

// The integer `value` holds, into `result`: a plain integer's only when
// `plain` (what a lone operand gives), any integer's otherwise (what an
// operator takes).
[[gnu::always_inline]] inline bool takeInteger(const value::Value& value, bool plain, int64_t& result) {
    if (plain ? !value.isPlainInteger() : value.typeName != value::Tag::Integer)
        return false;
    result = value.intValue;
    return true;
}

// What a name operand that nothing binds reads as: a fresh value, with a
// warning when warnings are on.
const value::Value& unboundValue(const Operand& item);

} // namespace brix::interp
