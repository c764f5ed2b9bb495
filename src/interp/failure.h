#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "interp/prepared.h"

namespace brix::interp {

// Remembers the statement being run, so that the error that ends the process
// can name it. While an error unwinds the runs, the innermost statement stays
// recorded.
class StatementGuard {
public:
    explicit StatementGuard(const PreparedStatement& statement) : previous_(current_) { current_ = &statement; }
    // Call when the statement has finished normally.
    void finished() {
        current_ = previous_;
        finished_ = true;
    }
    // Left without finished(): an error is unwinding the runs. The
    // innermost statement's description is kept for the report, and the
    // enclosing statement is the current one again, for a run that catches
    // the error and goes on (a line typed at the shell).
    ~StatementGuard() {
        if (!finished_) {
            captureCurrent();
            current_ = previous_;
        }
    }
    StatementGuard(const StatementGuard&) = delete;
    StatementGuard& operator=(const StatementGuard&) = delete;

    // The statement being run when the error was raised, on one line; empty
    // when no statement was running.
    static std::string describeCurrent();
    // The innermost statement running now, or null.
    static const PreparedStatement* current() { return current_; }
    // Where the statement being run when the error was raised stands, for
    // the start of the error line: "main.BRIX:12: ", "text built at run
    // time: ", or nothing (no statement, or brix's own start-up script).
    static std::string describeCurrentPlace();

    // An error was caught and reported, and the runs go on: the next error
    // names its own statement.
    static void errorHandled() {
        captured_ = false;
        capturedDescription_.clear();
    }

private:
    // Keeps the description of the innermost statement while an error
    // unwinds, before the texts it was prepared from are let go.
    static void captureCurrent();
    static inline const PreparedStatement* current_ = nullptr;
    static inline bool captured_ = false;
    static inline std::string capturedDescription_;
    static inline std::string capturedPlace_;
    const PreparedStatement* previous_;
    bool finished_ = false;
};

// Raises the error that ends the run, naming the statement being run.
[[noreturn]] void fail(const std::string& message);

// Nesting of runs, expressions and calls is plain recursion. This checks that
// the machine stack has room left and ends the run with a clear error well
// before it would overflow.
inline void checkStackDepth();
// Called once by the thread that runs BRIX, with the extent of its stack:
// `base` is its highest address, `size` the bytes below it that may be used.
void setStackLimits(const char* base, size_t size);

// How many calls (of functions, methods, classes and builtins) and "exec" and
// "also" runs may be under way inside one another. Every level holds a few
// kilobytes of scopes besides its stack frames, so a runaway recursion must
// stop on a count: by bytes of stack alone it would first take gigabytes and
// many seconds. 100,000-deep recursion of a BRIX function fits with room to
// spare.
inline constexpr uint32_t maxCallDepth = 125000;

namespace detail {
// The lowest stack address a run may reach (0: no limit set).
extern uintptr_t stackFloor;
extern uint32_t callDepth;
[[noreturn]] void stackExhausted();
[[noreturn]] void callsTooDeep();
} // namespace detail

// Counts one call, "exec" or "also" for as long as it lives, and ends the run
// with the "too deeply nested" error past maxCallDepth.
class CallDepthGuard {
public:
    CallDepthGuard() {
        if (detail::callDepth >= maxCallDepth)
            detail::callsTooDeep();
        ++detail::callDepth;
    }
    ~CallDepthGuard() { --detail::callDepth; }
    CallDepthGuard(const CallDepthGuard&) = delete;
    CallDepthGuard& operator=(const CallDepthGuard&) = delete;
};

// Inline: it runs at every call, run and expression.
inline void checkStackDepth() {
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < detail::stackFloor)
        detail::stackExhausted();
}

} // namespace brix::interp
