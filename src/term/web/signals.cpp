#include "term/signals.h"

// In the browser no signal ever reaches brix: the page stops a program by
// ending its worker, and there is no terminal whose mode needs putting back.
// These keep the interface of the native handlers and do nothing.

namespace brix::term {

namespace {
termios noMode{};
} // namespace

void installEndingSignalHandlers() {}
void unblockEndingSignals() {}

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    return set;
}

void rememberTerminalMode(const termios&) {}
void forgetTerminalMode() {}
const termios& rememberedTerminalMode() { return noMode; }
void setSignalEpilogue(std::string_view) {}
void putTerminalRight() {}

} // namespace brix::term
