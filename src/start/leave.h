#pragma once

#include <cstdlib>

// Writes out the profile of an instrumented build (BRIX_PGO's training
// build); a weak reference, so every other build has none and skips it.
extern "C" void __gcov_dump() __attribute__((weak));

namespace brix::start {

// Ends the process at once, without exit handlers or destructors: the values
// still alive need no tidying up, and a deep recursion's runs are not
// unwound. Output must be flushed before.
[[noreturn]] inline void leaveNow(int status) {
    // The training build records its profile here, as no exit handler runs.
    if (__gcov_dump)
        __gcov_dump();
    std::_Exit(status);
}

} // namespace brix::start
