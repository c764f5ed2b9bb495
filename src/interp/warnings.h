#pragma once

#include "value/value.h"

namespace brix::interp {

// Set once at start-up (the --warn option or BRIX_WARN=1): report the
// language's silent traps on standard error while running the program
// exactly as without it.
inline bool warningsEnabled = false;

// The checks below are only ever called behind `if (warningsEnabled)`, so a
// program run without warnings pays one predictable branch at each place that
// calls them; they are marked cold, so that the code around those places is
// laid out as if they were not there. Each finding is written once per place in the program (file and
// line, or the statement's text where no file is known), as one line on
// standard error that begins "brix: warning: ". Nothing they do changes what
// the program does or writes on standard output.

struct PreparedStatement;
class PreparedCall;

// A statement just prepared: an assignment (or bracket store, or call
// statement) with tokens after the one it uses, and a statement that binds,
// replaces or deletes a name a builtin has.
[[gnu::cold]] void warnAboutStatement(const PreparedStatement& statement);

// A call about to be dispatched, its arguments bound: an operator standing
// alone among the arguments, a callee that is no function, class or builtin,
// and print taking a line end it was not given from its caller's "arg1".
[[gnu::cold]] void warnAboutCall(const PreparedCall& call, const value::Value& callee,
                                 const value::Scope& calleeScope, const value::Scope& callerScope);

// A name read in an expression that nothing binds: it reads as nothing. The
// callee of a call is left to that call's warning.
struct Operand;
[[gnu::cold]] void warnUnboundName(const Operand& name);

} // namespace brix::interp
