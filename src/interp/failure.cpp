#include "interp/failure.h"

#include <algorithm>

#include "value/error.h"

namespace brix::interp {

namespace {
const char* stackBase = nullptr;
size_t stackUsable = 0;
} // namespace

void StatementGuard::captureCurrent() {
    if (captured_)
        return;
    capturedDescription_ = describeCurrent();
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

void fail(const std::string& message) { throw value::BrixError(message); }

void setStackLimits(const char* base, size_t size) {
    stackBase = base;
    // Keep 64 MiB to spare: enough for the deepest single step (rendering a
    // nested list, a builtin) to finish. A runaway recursion stops after
    // 1 GiB, a few hundred thousand BRIX calls deep; the sanitizers' larger
    // frames get the whole stack.
    stackUsable = size - std::min<size_t>(size / 4, size_t(64) << 20);
#if !defined(__SANITIZE_ADDRESS__)
    stackUsable = std::min<size_t>(stackUsable, size_t(1) << 30);
#endif
}

void checkStackDepth() {
    if (!stackBase)
        return;
    auto* probe = static_cast<const char*>(__builtin_frame_address(0));
    size_t used = static_cast<size_t>(stackBase - probe);
    if (used > stackUsable)
        fail("too deeply nested: the interpreter's stack is exhausted");
}

} // namespace brix::interp
