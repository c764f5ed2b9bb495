#include "interp/frame_code.h"

#include "interp/assignment.h"
#include "interp/before_statement.h"
#include "interp/call_frame.h"
#include "interp/engine.h"
#include "interp/frame.h"
#include "interp/prepared.h"
#include "interp/statements.h"
#include "interp/warnings.h"
#include "value/convert.h"

namespace brix::interp {

using namespace value;

void FrameCodeDeleter::operator()(FrameCode* code) const { delete code; }

namespace {

// "compare": a body that rebinds nothing runs in the frame too, since its
// own run would see exactly the frame's scope; the names it makes end with
// it. `condition` is the value of the statement's first token.
bool runCompareBlock(const PreparedBlock& body, CallFrame& frame, Value& returned) {
    if (body.rebindsNothing) {
        const uint32_t mark = frame.ownCount();
        const bool ended = runFrameCode(body, frame, returned);
        frame.dropOwnFrom(mark);
        return ended;
    }
    RunResult result = runDropping(body, Scope(frame.scope()));
    if (result.ended)
        returned = std::move(result.returnValue);
    return result.ended;
}

bool compareBody(const PreparedStatement& statement, int64_t condition, CallFrame& frame, Value& returned) {
    if (condition == 0)
        return false;
    return runCompareBlock(prepareBlock(statement.tokens[1]), frame, returned);
}

bool compareInFrame(const PreparedStatement& statement, CallFrame& frame, Value& returned) {
    if (statement.tokens.size() < 2)
        fail("\"compare\" needs more tokens");
    int64_t condition;
    if (!evaluateInteger(statement.tokens[0], frame, condition))
        condition = asInteger(evaluate(statement.tokens[0], frame, BlockMode::Run));
    return compareBody(statement, condition, frame, returned);
}

// Any other keyword of such a block ("each", "until", "add", "remove",
// "delete") binds nothing in the frame's scope: it runs as in a run of its
// own on that scope.
bool keywordInFrame(const PreparedStatement& statement, CallFrame& frame, Value& returned) {
    RunResult result;
    Frame run(Scope(frame.scope()), result, true);
    executeKeyword(statement, run);
    if (result.ended)
        returned = std::move(result.returnValue);
    return result.ended;
}

// An "end"'s value, given the integer it may give without a Value.
void endWith(bool isInteger, int64_t number, const Text& token, CallFrame& frame, Value& returned) {
    if (!isInteger)
        returned = evaluate(token, frame, BlockMode::Run);
    else if (returned.isPlainInteger())
        returned.intValue = number;
    else
        returned = Value::integer(number);
}

// Any statement of a block that rebinds no name, as executeStatement runs it
// in the frame of the body's own run.
bool statementInFrame(const PreparedStatement& statement, CallFrame& frame, Value& returned) {
    switch (statement.kind) {
    case StatementKind::Empty:
        return false;
    case StatementKind::Call:
        call(statement.tokens[0], statement.preparedCall, frame);
        return false;
    case StatementKind::Assignment: {
        Ref<Value> target = frame.findOrCreate(statement.names[0]);
        assignTail(statement, namesOf(frame), *target, frame.id);
        return false;
    }
    case StatementKind::PathAssignment:
        executePathAssignment(statement, frame);
        return false;
    case StatementKind::BracketStore:
        if (statement.tokens.size() < 3)
            fail("a bracket store needs a target, an operator and a value");
        bracketStore(statement, frame.scope());
        return false;
    case StatementKind::Keyword:
        break;
    }
    if (statement.keyword == Keyword::End) {
        if (!statement.tokens.empty()) {
            int64_t quick;
            const bool isInteger = evaluateInteger(statement.tokens[0], frame, quick);
            endWith(isInteger, quick, statement.tokens[0], frame, returned);
        }
        return true;
    }
    if (statement.keyword == Keyword::Compare)
        return compareInFrame(statement, frame, returned);
    return keywordInFrame(statement, frame, returned);
}

bool stepGeneric(FrameStep& step, CallFrame& frame, Value& returned) {
    return statementInFrame(*step.statement, frame, returned);
}

bool stepCompare(FrameStep& step, CallFrame& frame, Value& returned) {
    const PreparedStatement& statement = *step.statement;
    int64_t condition;
    if (!step.integer.run(step.integer, frame, condition))
        condition = asInteger(evaluate(*step.expression, frame, BlockMode::Run));
    if (condition == 0)
        return false;
    // The body is prepared when it first runs, as the statement would
    // prepare it (a body that never runs is never split); the step keeps it.
    if (!step.body) {
        const PreparedBlock& body = prepareBlock(statement.tokens[1]);
        step.bodyHold = Ref<TextAnnotation>(const_cast<PreparedBlock*>(&body));
        step.body = &body;
    }
    return runCompareBlock(*step.body, frame, returned);
}

bool stepEnd(FrameStep& step, CallFrame& frame, Value& returned) {
    int64_t number;
    if (!step.integer.run(step.integer, frame, number)) {
        returned = evaluate(*step.expression, frame, BlockMode::Run);
        return true;
    }
    if (returned.isPlainInteger())
        returned.intValue = number;
    else
        returned = Value::integer(number);
    return true;
}

// An "end" of one stage "x op y" that gives no integer without running code
// (a call among its operands): its value goes straight into `returned`.
bool stepEndStage(FrameStep& step, CallFrame& frame, Value& returned) {
    evaluateStageInto(*step.expression, frame, returned);
    return true;
}

// One stage "x op y": no "not", both operands there.
bool isOneFullStage(const PreparedExpression& expression) {
    if (expression.stages.size() != 1)
        return false;
    const Stage& stage = expression.stages[0];
    return !stage.negated && !stage.xIsZero && !stage.endsAfterX && !stage.yIsMinusOne;
}

// Works out the step of a statement whose parts are prepared; false while
// they are not.
bool workOut(FrameStep& step) {
    const PreparedStatement& statement = *step.statement;
    if (statement.kind != StatementKind::Keyword ||
        (statement.keyword != Keyword::Compare && statement.keyword != Keyword::End) || statement.tokens.empty() ||
        (statement.keyword == Keyword::Compare && statement.tokens.size() < 2)) {
        step.run = stepGeneric;
        return true;
    }
    TextAnnotation* prepared = statement.tokens[0].annotation(AnnotationKind::Expression);
    if (!prepared)
        return false;
    const auto& expression = *static_cast<const PreparedExpression*>(prepared);
    step.hold = Ref<TextAnnotation>(prepared);
    step.expression = &expression;
    step.integer = integerCodeOf<CallFrame>(expression);
    step.run = statement.keyword == Keyword::Compare ? stepCompare : stepEnd;
    if (statement.keyword == Keyword::End &&
        expression.integerForm == PreparedExpression::IntegerFormState::None && isOneFullStage(expression))
        step.run = stepEndStage;
    return true;
}

// A statement not worked out yet: it runs as any statement of a call frame,
// and is worked out after it ran.
bool stepPending(FrameStep& step, CallFrame& frame, Value& returned) {
    const bool ended = statementInFrame(*step.statement, frame, returned);
    if (step.run == stepPending)
        workOut(step);
    return ended;
}

} // namespace

FrameCode::FrameCode(const PreparedBlock& block) : steps(block.statements.size()) {
    for (size_t index = 0; index < steps.size(); ++index) {
        FrameStep& step = steps[index];
        step.statement = &block.statements[index];
        if (!workOut(step))
            step.run = stepPending;
    }
}

bool runFrameCode(const PreparedBlock& block, CallFrame& frame, Value& returned) {
    checkStackDepth();
    // Worked out on the first run while warnings are off: with warnings on,
    // every statement runs as it always does.
    if (!block.frameCode) {
        if (warningsEnabled) {
            for (const PreparedStatement& statement : block.statements) {
                beforeStatement(frame);
                if (statement.kind == StatementKind::Empty)
                    continue;
                StatementGuard guard(statement);
                const bool ended = statementInFrame(statement, frame, returned);
                guard.finished();
                if (ended)
                    return true;
            }
            return false;
        }
        block.frameCode.reset(new FrameCode(block));
    }
    for (FrameStep& step : block.frameCode->steps) {
        beforeStatement(frame);
        if (step.statement->kind == StatementKind::Empty)
            continue;
        StatementGuard guard(*step.statement);
        const bool ended = step.run(step, frame, returned);
        guard.finished();
        if (ended)
            return true;
    }
    return false;
}

Value runInFrame(const PreparedBlock& block, CallFrame& frame) {
    Value returned = Value::integer(0);
    runFrameCode(block, frame, returned);
    return returned;
}

void runInFrame(const PreparedBlock& block, CallFrame& frame, Value& result) {
    // What a body without "end" gives: a fresh integer 0.
    if (result.holdsNoPayload()) {
        result.typeName = Tag::Integer;
        result.intValue = 0;
    } else {
        result = Value::integer(0);
    }
    runFrameCode(block, frame, result);
}

} // namespace brix::interp
