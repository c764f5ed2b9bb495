#include "interp/failure.h"

#include <algorithm>
#include <string>

#include "value/error.h"

namespace brix::interp {

namespace detail {
uintptr_t stackFloor = 0;
uint32_t callDepth = 0;

void stackExhausted() { fail("too deeply nested: the interpreter's stack is exhausted"); }

void callsTooDeep() {
    fail("too deeply nested: more than " + std::to_string(maxCallDepth) +
         " calls, \"exec\" and \"also\" runs inside one another");
}
} // namespace detail

void StatementGuard::captureCurrent() {
    if (captured_)
        return;
    capturedDescription_ = describeCurrent();
    capturedPlace_ = describeCurrentPlace();
    captured_ = true;
}

std::string StatementGuard::describeCurrent() {
    if (captured_)
        return capturedDescription_;
    if (!current_)
        return std::string();
    constexpr size_t longest = 200;
    std::string line;
    for (char c : current_->display) {
        if (line.size() >= longest) {
            line += "...";
            break;
        }
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    return line;
}

std::string StatementGuard::describeCurrentPlace() {
    if (captured_)
        return capturedPlace_;
    if (!current_ || isStartUp(current_->location))
        return std::string();
    return describeLocation(current_->location) + ": ";
}

void fail(const std::string& message) { throw value::BrixError(message); }

void setStackLimits(const char* base, size_t size) {
    // Keep a quarter, at most 64 MiB, to spare: enough for the deepest single
    // step (rendering a nested list, a builtin) to finish. On a large stack a
    // runaway recursion stops after 1 GiB at most; the sanitizers' larger
    // frames get the whole stack.
    size_t usable = size - std::min<size_t>(size / 4, size_t(64) << 20);
#if !defined(__SANITIZE_ADDRESS__)
    usable = std::min<size_t>(usable, size_t(1) << 30);
#endif
    detail::stackFloor = reinterpret_cast<uintptr_t>(base) - usable;
}

} // namespace brix::interp
