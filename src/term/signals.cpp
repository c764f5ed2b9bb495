#include "term/signals.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "value/output.h"

namespace brix::term {

namespace {

termios savedMode;
volatile sig_atomic_t modeRemembered = 0;

std::array<char, 256> epilogue;
volatile sig_atomic_t epilogueLength = 0;

sigset_t endingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO})
        sigaddset(&set, number);
#ifdef SIGPWR
    sigaddset(&set, SIGPWR);
#endif
#ifdef SIGSTKFLT
    sigaddset(&set, SIGSTKFLT);
#endif
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        sigaddset(&set, number);
    return set;
}

// Ends the process by `number` as if brix had no handler for it, after
// writing out what is pending and putting the terminal right.
void endBySignal(int number) {
    int savedErrno = errno;
    if (!value::output::flushForSignal(number)) {
        // A flush was under way: it delivers the signal again when it is done.
        errno = savedErrno;
        return;
    }
    putTerminalRight();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    ::raise(number);
    // The signal is blocked while its handler runs: let it in, and the
    // process ends here.
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, number);
    ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    errno = savedErrno;
}

} // namespace

sigset_t endingSignals() { return endingSet(); }

void installEndingSignalHandlers() {
    sigset_t set = endingSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    struct sigaction handler {};
    handler.sa_handler = endBySignal;
    // Every ending signal waits while the handler runs: one handler does the
    // writing, the next one finds nothing pending. No SA_RESTART: a write
    // stuck on a full pipe returns, so that flush() sees the signal.
    handler.sa_mask = set;
    for (int number = 1; number < NSIG; ++number) {
        if (sigismember(&set, number) != 1)
            continue;
        struct sigaction previous {};
        if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &handler, nullptr);
    }
}

void unblockEndingSignals() {
    sigset_t set = endingSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void rememberTerminalMode(const termios& mode) {
    modeRemembered = 0;
    savedMode = mode;
    modeRemembered = 1;
}

void forgetTerminalMode() { modeRemembered = 0; }

const termios& rememberedTerminalMode() { return savedMode; }

void setSignalEpilogue(std::string_view bytes) {
    epilogueLength = 0;
    if (bytes.empty() || bytes.size() > epilogue.size())
        return;
    std::memcpy(epilogue.data(), bytes.data(), bytes.size());
    epilogueLength = static_cast<sig_atomic_t>(bytes.size());
}

void putTerminalRight() {
    if (epilogueLength > 0 &&
        ::write(STDOUT_FILENO, epilogue.data(), static_cast<size_t>(epilogueLength)) < 0) {
        // Nothing to do about an output error in a signal handler.
    }
    if (modeRemembered)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

} // namespace brix::term
