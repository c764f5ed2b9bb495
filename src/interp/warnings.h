#pragma once

namespace brix::interp {

// Set once at start-up (the --warn option or BRIX_WARN=1): report the
// language's silent traps on standard error while running the program
// exactly as without it.
inline bool warningsEnabled = false;

} // namespace brix::interp
