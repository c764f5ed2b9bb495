#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interp/evaluate.h"
#include "interp/prepared.h"
#include "interp/run_id.h"
#include "value/value.h"

namespace brix::interp {

// What one run gives back: the value of the "end" that stopped it (integer 0
// when none did) and whether an "end" stopped it.
struct RunResult {
    value::Value returnValue = value::Value::integer(0);
    bool ended = false;
};

// Runs statements with the two scopes its caller hands it. The run works on
// private working scopes: W, the visible scope with every builtin put in, and
// N, the definition scope (empty when none is given), where the names it
// binds for the first time land. When the statements are done (or an "end"
// stopped them) W is written back into the visible scope and N into the
// definition scope; without a definition scope the new names are dropped.
RunResult run(const PreparedBlock& block, value::Scope* visible, value::Scope* definition);

// run with a visible scope that its caller drops afterwards and no
// definition scope (a function body, a "compare" body): W starts as that
// very scope, taken over instead of copied, and nothing is written back.
RunResult runDropping(const PreparedBlock& block, value::Scope&& visible);

// Limits how many more statements may run before the run ends with an
// error; 0 lifts the limit. For fuzzing, where a loop without end is a
// valid input. The interpreter itself sets no limit.
void setStatementBudget(uint64_t statements);

// Runs a whole program text (exec, also) with the given scopes.
RunResult runText(const value::Text& text, value::Scope* visible, value::Scope* definition);

// How "exec" runs its text, with the running statement list's own scopes.
// runText unless the start-up puts another way in: at a terminal, the entry
// a person typed at the shell is completed and its errors are reported
// without ending the process (start/typed_entry.h).
using ExecRunner = void (*)(const value::Text& text, value::Scope* visible, value::Scope* definition);
void setExecRunner(ExecRunner runner);

// The text that "also" runs for a program file's bytes `data`: a carriage
// return before each line feed dropped, every line ended by a line feed.
// Writes the loading report as it goes: "reading file...", a counter of the
// lines overwriting itself, "OK.".
std::string loadProgramText(std::string_view data);

// Calls a call token ("$name$(arguments)$L(names)") in `scope`, a copy of
// the caller's lookup view.
value::Value call(const value::Text& token, const value::Scope& scope);
// The same in the names of a call frame, or of a run's frame.
value::Value call(const value::Text& token, const CallFrame& frame);
value::Value call(const value::Text& token, const Frame& frame);
// The same for the call token `token`, whose prepared form `held` keeps
// once the first call has prepared it.
template <class Names>
value::Value call(const value::Text& token, value::Ref<value::TextAnnotation>& held, const Names& names);
// The same, with the result put into `result`: a temporary of the caller's
// that no BRIX code can see while the call runs (the callee's "end" then
// writes straight into it).
template <class Names>
void callInto(const value::Text& token, value::Ref<value::TextAnnotation>& held, const Names& names,
              value::Value& result);

// Runs a function body that rebinds no name (PreparedBlock::rebindsNothing)
// in its call frame, and gives what the call returns: the value of the
// "end" that stopped it, or integer 0.
value::Value runInFrame(const PreparedBlock& block, CallFrame& frame);
// The same into `result`, a temporary no BRIX code can see.
void runInFrame(const PreparedBlock& block, CallFrame& frame, value::Value& result);

// Makes a new object from a class (or an object) called with `calleeScope`.
value::Value instantiate(const value::Value& callee, value::Scope calleeScope);

} // namespace brix::interp
