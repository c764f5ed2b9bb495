#include "interp/failure.h"

#include <algorithm>

#include "value/error.h"

namespace brix::interp {

namespace detail {
uintptr_t stackFloor = 0;

void stackExhausted() { fail("too deeply nested: the interpreter's stack is exhausted"); }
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
    // Keep 64 MiB to spare: enough for the deepest single step (rendering a
    // nested list, a builtin) to finish. A runaway recursion stops after
    // 1 GiB, a few hundred thousand BRIX calls deep; the sanitizers' larger
    // frames get the whole stack.
    size_t usable = size - std::min<size_t>(size / 4, size_t(64) << 20);
#if !defined(__SANITIZE_ADDRESS__)
    usable = std::min<size_t>(usable, size_t(1) << 30);
#endif
    detail::stackFloor = reinterpret_cast<uintptr_t>(base) - usable;
}

} // namespace brix::interp
