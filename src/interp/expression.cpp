#include <stdexcept>

#include "interp/engine.h"
#include "interp/failure.h"
#include "interp/objects.h"
#include "value/operators.h"

namespace brix::interp {

using namespace value;

namespace {

Value evaluatePrepared(const PreparedExpression& expression, const Scope& scope, BlockMode mode);

Value operand(const Operand& operand, const Scope& scope, BlockMode mode) {
    switch (operand.kind) {
    case OperandKind::Literal:
        return operand.literal;
    case OperandKind::Name: {
        // A copy of the variable; an unbound name reads as a fresh value.
        if (Value* found = scope.find(operand.name))
            return *found;
        return Value();
    }
    case OperandKind::Call:
    case OperandKind::BracketFetch:
        return call(operand.token, scope);
    case OperandKind::SubExpression:
        return evaluate(operand.token, scope, BlockMode::Run);
    case OperandKind::Block: {
        if (mode == BlockMode::MakeFunction)
            return Value::function(operand.token);
        Scope visible = scope;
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

// Flips an integer truth value: 1 for 0, else 0.
void negate(Value& value) { value.intValue = value.intValue == 0 ? 1 : 0; }

Value evaluatePrepared(const PreparedExpression& expression, const Scope& scope, BlockMode mode) {
    Value result = Value::integer(0);
    for (const Stage& stage : expression.stages) {
        Value x = stage.xIsZero ? Value::integer(0) : operand(expression.operands[stage.x], scope, mode);
        if (stage.hasPending) {
            x = applyOperator(result, x, stage.pending);
            if (stage.negated) {
                x.typeName = Tag::Integer;
                negate(x);
            }
        }
        if (stage.endsAfterX) {
            result = std::move(x);
            if (stage.negated)
                negate(result);
            return result;
        }
        Value y = stage.yIsMinusOne ? Value::integer(-1) : operand(expression.operands[stage.y], scope, mode);
        result = applyOperator(x, y, stage.op);
        if (stage.negated) {
            result.typeName = Tag::Integer;
            result.intValue = result.intValue <= 0 ? 1 : 0;
        }
    }
    return result;
}

} // namespace

Value evaluate(const Text& text, const Scope& scope, BlockMode mode) {
    checkStackDepth();
    // Keep the text, and with it its prepared form, for the whole evaluation.
    Text keep = text;
    return evaluatePrepared(prepareExpression(keep), scope, mode);
}

} // namespace brix::interp
