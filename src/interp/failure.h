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
    const PreparedStatement* previous_;
    bool finished_ = false;
};

// Raises the error that ends the run, naming the statement being run.
[[noreturn]] void fail(const std::string& message);

// Nesting of runs, expressions and calls is plain recursion. This checks that
// the machine stack has room left and ends the run with a clear error well
// before it would overflow.
inline void checkStackDepth();
// Called once by the thread that runs BRIX, with the extent of its stack.
void setStackLimits(const char* base, size_t size);

namespace detail {
// The lowest stack address a run may reach (0: no limit set).
extern uintptr_t stackFloor;
[[noreturn]] void stackExhausted();
} // namespace detail

// Inline: it runs at every call, run and expression.
inline void checkStackDepth() {
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < detail::stackFloor)
        detail::stackExhausted();
}

} // namespace brix::interp
