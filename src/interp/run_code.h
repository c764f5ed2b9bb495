#pragma once

#include <vector>

#include "interp/integer_code.h"
#include "interp/lookup_cache.h"
#include "value/text.h"

namespace brix::interp {

class Frame;
class PreparedBlock;
class PreparedExpression;
struct Operand;
struct PreparedStatement;

// One statement of a block, worked out for its runs in a run's frame (see
// Frame). A statement is worked out once the parts it evaluates are
// prepared, that is after its first run; until then, and unless it is an
// assignment of an integer expression, it runs as executeStatement runs it.
struct RunStep {
    using Handler = void (*)(RunStep& step, Frame& frame);
    // Null: the statement runs as executeStatement runs it.
    Handler run = nullptr;
    const PreparedStatement* statement = nullptr;
    // An assignment: its right-hand side's integer code; whether its
    // operator is of one character (a plain assignment, whatever the
    // character), and the operator's first character.
    RunInteger value;
    bool plain = true;
    char op = 0;
    // The right-hand side's prepared expression, kept with the step.
    value::Ref<value::TextAnnotation> hold;
    // A plain assignment of a braced block: the block, made a function.
    const value::Text* block = nullptr;
    // An assignment of a lone call's result: the call.
    const Operand* call = nullptr;
    // A path assignment: where its variable was last found.
    LookupCache pathStart;
    // "compare": its condition, and its body, prepared when it first runs.
    const PreparedExpression* condition = nullptr;
    const PreparedBlock* body = nullptr;
    value::Ref<value::TextAnnotation> bodyHold;
};

// The steps of a block run by the engine, one per statement, kept with its
// prepared form.
class RunCode {
public:
    explicit RunCode(const PreparedBlock& block);
    RunCode(const RunCode&) = delete;
    RunCode& operator=(const RunCode&) = delete;
    std::vector<RunStep> steps;
};

} // namespace brix::interp
