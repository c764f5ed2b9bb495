#pragma once

#include <cstdint>

#include "interp/call_frame.h"
#include "interp/failure.h"
#include "interp/frame.h"
#include "interp/trim.h"
#include "split/splitter.h"
#include "value/operators.h"

// Assignments, for the runs of the engine and for call frames alike.

namespace brix::interp {

// The names a run's expressions are evaluated in: the run's own frame (its
// lookup view without building it) or the call frame.
inline const Frame& namesOf(const Frame& frame) { return frame; }
inline const CallFrame& namesOf(const CallFrame& frame) { return frame; }

inline void assignResult(const std::string& op, value::Value&& result, value::Value& target, uint64_t targetFrame);

// The tail of a plain or path assignment: "=" or an op-assignment such as
// "+=", then the value token, evaluated in `names`. `targetFrame` names the
// run whose scope holds the target, 0 when it is an attribute.
template <class Names>
void assignTail(const PreparedStatement& statement, const Names& names, value::Value& target, uint64_t targetFrame) {
    using namespace value;
    if (statement.tokens.size() < 3)
        fail("an assignment needs a target, an operator and a value");
    const std::string& op = statement.tokens[1].str();
    int64_t quick;
    if (evaluateInteger(statement.tokens[2], names, quick)) {
        // OPTIMIZATION: an integer right-hand side that needs no Value.
        // Assigning a fresh integer leaves the target a plain integer; so
        // does integer arithmetic on a plain integer target.
        if (op.size() == 1) {
            if (target.isPlainInteger())
                target.intValue = quick;
            else
                target = Value::integer(quick);
            return;
        }
        if (target.isPlainInteger()) {
            const uint64_t a = static_cast<uint64_t>(target.intValue), b = static_cast<uint64_t>(quick);
            switch (op[0]) {
            case '+': target.intValue = static_cast<int64_t>(a + b); return;
            case '-': target.intValue = static_cast<int64_t>(a - b); return;
            case '*': target.intValue = static_cast<int64_t>(a * b); return;
            default: break;
            }
        }
    }
    assignResult(op, evaluate(statement.tokens[2], names, BlockMode::MakeFunction), target, targetFrame);
}

// The end of an assignment once its right-hand side is evaluated: `result`
// goes into the target under the operator `op` ("=" or an op-assignment).
inline void assignResult(const std::string& op, value::Value&& result, value::Value& target, uint64_t targetFrame) {
    using namespace value;
    if (op.size() > 1 && op[0] == '+' && target.is(Tag::String) && result.is(Tag::String)) {
        // OPTIMIZATION: "s += t" on two strings appends in place, which is
        // what concatenating a copy and assigning it back comes to: the
        // target ends up a plain string with no other payload.
        Text appended = std::move(target.text);
        appended.mutate().append(result.text.view());
        target = Value::string(std::move(appended));
        noteStale(target, targetFrame);
        return;
    }
    if (op.size() > 1 && target.is(Tag::Integer) && result.is(Tag::Integer) && target.isPlainInteger()) {
        // OPTIMIZATION: integer op-assignment in place; the fresh integer the
        // operator gives would leave the target just like this.
        int64_t a = target.intValue, b = result.intValue;
        uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
        switch (op[0]) {
        case '+': target.intValue = static_cast<int64_t>(ua + ub); return;
        case '-': target.intValue = static_cast<int64_t>(ua - ub); return;
        case '*': target.intValue = static_cast<int64_t>(ua * ub); return;
        default: break;
        }
    }
    if (op.size() > 1) {
        Value left(target);
        result = applyOperator(left, result, std::string_view(op).substr(0, 1));
    }
    target = std::move(result);
    noteStale(target, targetFrame);
}

// A path assignment ("(p x) = 5") in a run or a call frame.
template <class Run> void executePathAssignment(const PreparedStatement& statement, Run& frame) {
    using namespace value;
    if (!statement.pathPrepared) {
        split::StatementList path = split::splitStatements(innerText(statement.tokens[0].view()));
        for (auto& name : path.front()) {
            statement.path.push_back(intern(name));
            statement.pathTexts.push_back(std::move(name));
        }
        statement.pathPrepared = true;
    }
    const auto& names = statement.path;
    Value* found = frame.find(names[0]);
    if (!found)
        fail("path assignment: no variable named \"" + statement.pathTexts[0] + "\"");
    Ref<Value> target(found);
    for (size_t index = 1; index < names.size(); ++index) {
        Value* attribute = target->attrs.find(names[index]);
        if (!attribute)
            fail("path assignment: no attribute named \"" + statement.pathTexts[index] + "\"");
        target = Ref<Value>(attribute);
    }
    assignTail(statement, namesOf(frame), *target, names.size() == 1 ? frame.id : 0);
}

} // namespace brix::interp
