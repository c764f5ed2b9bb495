#pragma once

#include "value/value.h"

namespace brix::interp {

// Set once at start-up (the --warn option or BRIX_WARN=1): report the
// language's silent traps on standard error while running the program
// exactly as without it.
inline bool warningsEnabled = false;

// The checks below are only ever called behind `if (warningsEnabled)`, so a
// program run without warnings pays one predictable branch at each place that
// calls them. Each finding is written once per place in the program (file and
// line, or the statement's text where no file is known), as one line on
// standard error that begins "brix: warning: ". Nothing they do changes what
// the program does or writes on standard output.

struct PreparedStatement;
class PreparedCall;

// A statement just prepared: an assignment (or bracket store, or call
// statement) with tokens after the one it uses, and a statement that binds,
// replaces or deletes a name a builtin has.
void warnAboutStatement(const PreparedStatement& statement);

// A call about to be dispatched, its arguments bound: an operator standing
// alone among the arguments, a callee that is no function, class or builtin,
// and print taking a line end it was not given from its caller's "arg1".
void warnAboutCall(const PreparedCall& call, const value::Value& callee, const value::Scope& calleeScope,
                   const value::Scope& callerScope);

// A call's callee, read as evaluate reads it but without the warning about
// an unbound name: a call of an unbound name gets the call's own warning.
value::Value evaluateCalleeQuietly(const value::Text& callee, const value::Scope& scope);

// A name read in an expression that nothing binds: it reads as nothing.
void warnUnboundName(value::NameId name);

} // namespace brix::interp
