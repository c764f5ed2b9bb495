#pragma once

#include <cstdint>
#include <vector>

#include "interp/integer_code.h"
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
    // "compare": its body, prepared when it first runs, and kept.
    const PreparedBlock* body = nullptr;
    value::Ref<value::TextAnnotation> bodyHold;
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
