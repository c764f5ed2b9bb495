#pragma once

#include <cstdint>
#include <vector>

#include "value/names.h"
#include "value/operators.h"
#include "value/text.h"
#include "value/value.h"

namespace brix::interp {

class CallFrame;
class PreparedBlock;
class PreparedExpression;
struct Operand;
struct PreparedStatement;

// An integer expression of a function body, worked out for its runs in
// call frames: the integer it gives without running code, or false where
// evaluateInteger would give none (the caller then evaluates it as usual).
// The common shapes (a constant, an argument, "name op constant", "name op
// name") each get a handler of their own; any other expression goes through
// its prepared integer form.
struct FrameInteger {
    using Handler = bool (*)(const FrameInteger& code, const CallFrame& frame, int64_t& result);
    Handler run = nullptr;
    value::Operator op = value::Operator::Unknown;
    int64_t constant = 0;
    const Operand* x = nullptr;
    const Operand* y = nullptr;
    const PreparedExpression* expression = nullptr;
};

// The integer code of an expression: see FrameInteger.
FrameInteger frameIntegerOf(const PreparedExpression& expression);

// One statement of a function body, worked out for its runs in call
// frames. A statement is worked out once the parts it evaluates are
// prepared, that is after its first run; until then it runs as any
// statement of a call frame does.
struct FrameStep {
    // Runs the statement; true when an "end" stopped the body, with its
    // value in `returned`.
    using Handler = bool (*)(FrameStep& step, CallFrame& frame, value::Value& returned);
    Handler run = nullptr;
    const PreparedStatement* statement = nullptr;
    // "compare": the condition; "end": its value.
    FrameInteger integer;
    const PreparedExpression* expression = nullptr;
    // The prepared expression, kept with the step.
    value::Ref<value::TextAnnotation> hold;
};

// The steps of a function body that rebinds no name (PreparedBlock::
// rebindsNothing), one per statement, kept with its prepared form.
class FrameCode {
public:
    explicit FrameCode(const PreparedBlock& block);
    FrameCode(const FrameCode&) = delete;
    FrameCode& operator=(const FrameCode&) = delete;
    std::vector<FrameStep> steps;
};

// Runs the statements of such a body in its call frame (see CallFrame);
// true when an "end" stopped them, with its value in `returned`. Each
// statement does exactly what it does in the body's own run.
bool runFrameCode(const PreparedBlock& block, CallFrame& frame, value::Value& returned);

} // namespace brix::interp
