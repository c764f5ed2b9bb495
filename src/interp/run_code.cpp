#include "interp/run_code.h"

#include "interp/assignment.h"
#include "interp/evaluate.h"
#include "interp/frame.h"
#include "interp/prepared.h"
#include "interp/statements.h"
#include "value/convert.h"

namespace brix::interp {

using namespace value;

void RunCodeDeleter::operator()(RunCode* code) const { delete code; }

namespace {

// An assignment whose right-hand side may be an integer: what assignTail
// does with one, without looking at the statement's form again. Anything
// else goes to assignTail, which then finds no integer either (the
// expression runs no code, so nothing has happened twice).
void stepAssignInteger(RunStep& step, Frame& frame) {
    const PreparedStatement& statement = *step.statement;
    Ref<Value> target = frame.findOrCreate(statement.names[0], statement.target);
    int64_t number;
    if (step.value.run(step.value, frame, number)) {
        if (step.plain) {
            if (target->isPlainInteger())
                target->intValue = number;
            else
                *target = Value::integer(number);
            return;
        }
        if (target->isPlainInteger()) {
            const uint64_t a = static_cast<uint64_t>(target->intValue), b = static_cast<uint64_t>(number);
            switch (step.op) {
            case '+': target->intValue = static_cast<int64_t>(a + b); return;
            case '-': target->intValue = static_cast<int64_t>(a - b); return;
            case '*': target->intValue = static_cast<int64_t>(a * b); return;
            default: break;
            }
        }
    }
    assignTail(statement, namesOf(frame), *target, frame.id);
}

// A plain assignment of a braced block ("f = { ... }"): the function it
// makes goes into the target, as assignTail would put it there.
void stepAssignFunction(RunStep& step, Frame& frame) {
    const PreparedStatement& statement = *step.statement;
    Ref<Value> target = frame.findOrCreate(statement.names[0], statement.target);
    *target = Value::function(*step.block);
    noteStale(*target, frame.id);
}

// An assignment of a call's result ("x += $f$(1)"): the call writes its
// result straight into a temporary, which then goes into the target as
// assignTail would put it there (such a right-hand side never gives an
// integer without running code).
void stepAssignCall(RunStep& step, Frame& frame) {
    const PreparedStatement& statement = *step.statement;
    Ref<Value> target = frame.findOrCreate(statement.names[0], statement.target);
    Value result;
    callInto(step.call->token, step.call->preparedCall, frame, result);
    // A plain integer result on a plain integer target: what assignResult
    // does with them, without looking at the operator's text again.
    if (result.isPlainInteger() && target->isPlainInteger()) {
        const uint64_t a = static_cast<uint64_t>(target->intValue), b = static_cast<uint64_t>(result.intValue);
        if (step.plain) {
            target->intValue = result.intValue;
            return;
        }
        switch (step.op) {
        case '+': target->intValue = static_cast<int64_t>(a + b); return;
        case '-': target->intValue = static_cast<int64_t>(a - b); return;
        case '*': target->intValue = static_cast<int64_t>(a * b); return;
        default: break;
        }
    }
    assignResult(statement.tokens[1].str(), std::move(result), *target, frame.id);
}

// A path assignment ("(p x) += (p -> \"v\")") whose right-hand side may be
// an integer: the target is found as executePathAssignment finds it, its
// variable through the step's remembered entry, and an integer goes in as
// stepAssignInteger puts it. A target it does not find, or anything but an
// integer, goes the usual way, which finds the same (nothing has run yet).
void stepPathAssignInteger(RunStep& step, Frame& frame) {
    const PreparedStatement& statement = *step.statement;
    const auto& names = statement.path;
    Value* target = frame.find(names[0], step.pathStart);
    for (size_t index = 1; target && index < names.size(); ++index)
        target = target->attrs.find(names[index]);
    int64_t number;
    if (target && step.value.run(step.value, frame, number)) {
        if (step.plain) {
            if (target->isPlainInteger()) {
                target->intValue = number;
                return;
            }
        } else if (target->isPlainInteger()) {
            const uint64_t a = static_cast<uint64_t>(target->intValue), b = static_cast<uint64_t>(number);
            switch (step.op) {
            case '+': target->intValue = static_cast<int64_t>(a + b); return;
            case '-': target->intValue = static_cast<int64_t>(a - b); return;
            case '*': target->intValue = static_cast<int64_t>(a * b); return;
            default: break;
            }
        }
    }
    executePathAssignment(statement, frame);
}

// "compare" as executeCompare runs it: its condition by its integer code,
// else evaluated; its body prepared when it first runs (a body that never
// runs is never split) and kept.
void stepCompare(RunStep& step, Frame& frame) {
    int64_t condition;
    if (!step.value.run(step.value, frame, condition))
        condition = asInteger(evaluate(*step.condition, frame, BlockMode::Run));
    if (condition == 0)
        return;
    if (!step.body) {
        const PreparedBlock& body = prepareBlock(step.statement->tokens[1]);
        step.bodyHold = Ref<TextAnnotation>(const_cast<PreparedBlock*>(&body));
        step.body = &body;
    }
    runCompareBody(*step.body, frame);
}

// "add" of an item that may be an integer: its list found through a
// remembered entry, and an integer computed in place goes straight into its
// slot, as executeAdd puts it there. Anything else goes the usual way,
// which finds the same (nothing has run yet).
void stepAddInteger(RunStep& step, Frame& frame) {
    const PreparedStatement& statement = *step.statement;
    Value* target = frame.find(statement.names[0], step.pathStart);
    int64_t number;
    if (target && step.value.run(step.value, frame, number)) {
        target->items.append(ListSlot::integer(number));
        noteStale(*target, frame.id);
        return;
    }
    executeStatement(statement, frame);
}

// Works out a statement's step; false while its parts are not prepared.
bool workOut(RunStep& step) {
    const PreparedStatement& statement = *step.statement;
    step.run = nullptr;
    if (statement.kind == StatementKind::Keyword && statement.keyword == Keyword::Add &&
        statement.tokens.size() >= 2 && !statement.names.empty()) {
        TextAnnotation* prepared = statement.tokens[1].annotation(AnnotationKind::Expression);
        if (!prepared)
            return false;
        const auto& item = *static_cast<const PreparedExpression*>(prepared);
        using State = PreparedExpression::IntegerFormState;
        if (!item.integerCandidate && item.integerForm != State::Built)
            return item.integerForm == State::None;
        step.hold = Ref<TextAnnotation>(prepared);
        step.value = integerCodeOf<Frame>(item);
        step.run = stepAddInteger;
        return true;
    }
    if (statement.kind == StatementKind::Keyword && statement.keyword == Keyword::Compare &&
        statement.tokens.size() >= 2) {
        TextAnnotation* prepared = statement.tokens[0].annotation(AnnotationKind::Expression);
        if (!prepared)
            return false;
        const auto& condition = *static_cast<const PreparedExpression*>(prepared);
        step.hold = Ref<TextAnnotation>(prepared);
        step.condition = &condition;
        step.value = integerCodeOf<Frame>(condition);
        step.run = stepCompare;
        return true;
    }
    const bool path = statement.kind == StatementKind::PathAssignment;
    if ((statement.kind != StatementKind::Assignment && !path) || statement.tokens.size() < 3)
        return true;
    TextAnnotation* prepared = statement.tokens[2].annotation(AnnotationKind::Expression);
    if (!prepared)
        return false;
    const auto& expression = *static_cast<const PreparedExpression*>(prepared);
    if (path) {
        // Its path is split by its first run; an expression that may give
        // an integer gets the integer way.
        using State = PreparedExpression::IntegerFormState;
        if (!statement.pathPrepared || statement.path.empty())
            return true;
        if (!expression.integerCandidate && expression.integerForm != State::Built)
            return expression.integerForm == State::None;
        const std::string& op = statement.tokens[1].str();
        step.plain = op.size() == 1;
        step.op = op[0];
        step.hold = Ref<TextAnnotation>(prepared);
        step.value = integerCodeOf<Frame>(expression);
        step.run = stepPathAssignInteger;
        return true;
    }
    if (const Operand* item = expression.loneOperand();
        item && item->kind == OperandKind::Block && statement.tokens[1].size() == 1) {
        step.hold = Ref<TextAnnotation>(prepared);
        step.block = &item->token;
        step.run = stepAssignFunction;
        return true;
    }
    if (const Operand* call = expression.loneCall()) {
        const std::string& op = statement.tokens[1].str();
        step.plain = op.size() == 1;
        step.op = op[0];
        step.hold = Ref<TextAnnotation>(prepared);
        step.call = call;
        step.run = stepAssignCall;
        return true;
    }
    // Only an expression that may give an integer gets the integer way.
    using State = PreparedExpression::IntegerFormState;
    if (!expression.integerCandidate && expression.integerForm != State::Built)
        return expression.integerForm == State::None;
    const std::string& op = statement.tokens[1].str();
    step.plain = op.size() == 1;
    step.op = op[0];
    step.hold = Ref<TextAnnotation>(prepared);
    step.value = integerCodeOf<Frame>(expression);
    step.run = stepAssignInteger;
    return true;
}

// A statement not worked out yet: it runs as executeStatement runs it, and
// is worked out after it ran.
void stepPending(RunStep& step, Frame& frame) {
    executeStatement(*step.statement, frame);
    if (step.run == stepPending && !workOut(step))
        step.run = stepPending;
}

} // namespace

RunCode::RunCode(const PreparedBlock& block) : steps(block.statements.size()) {
    for (size_t index = 0; index < steps.size(); ++index) {
        RunStep& step = steps[index];
        step.statement = &block.statements[index];
        if (!workOut(step))
            step.run = stepPending;
    }
}

} // namespace brix::interp
