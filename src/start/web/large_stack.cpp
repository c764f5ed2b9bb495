#include "start/entry.h"

#include <emscripten/emscripten.h>
#include <emscripten/stack.h>

#include <cstdio>
#include <string>

#include "interp/failure.h"
#include "start/leave.h"
#include "value/output.h"

// The stack of brix in the browser: WebAssembly gives no way to switch
// stacks, so BRIX runs on the module's own stack (its size is set at link
// time, see cmake/BrixWeb.cmake) and the depth check measures that one. The
// engine's own stack of wasm frames is separate and may run out first; the
// page reports that as the end of a too deep recursion.

namespace brix::start {

namespace {

// An error that nothing in BRIX catches ends brix here. The runs unwind on
// its way (the engine keeps the statement that raised it for the report):
// WebAssembly's exceptions cannot end the process where they are raised.
int runGuarded() {
    try {
        return runInterpreter();
    } catch (...) {
        endWithCurrentError();
    }
}

} // namespace

int runOnLargeStack() {
    const auto base = emscripten_stack_get_base();
    const auto end = emscripten_stack_get_end();
    // Room for the error's way out and the frames above this one.
    constexpr uintptr_t reserve = uintptr_t(64) << 10;
    const uintptr_t size = base - end;
    interp::setStackLimits(reinterpret_cast<const char*>(base), size > 2 * reserve ? size - reserve : size / 2);
    int status = runGuarded();
    leaveNow(value::output::finish(status));
}

} // namespace brix::start

// Called by the host when the JavaScript engine's stack ran out under brix
// (a RangeError): a deep recursion meets that limit before the depth check
// above. brix ends as for its own "too deeply nested" error, naming the
// statement that was running, with its output written out.
extern "C" EMSCRIPTEN_KEEPALIVE void brix_stack_exhausted() {
    brix::value::output::flush();
    std::string line = brix::start::errorLine("too deeply nested: the browser's stack is exhausted");
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    brix::start::leaveNow(1);
}
