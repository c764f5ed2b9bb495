#include "value/output.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace brix::value::output {

namespace {

constexpr size_t blockSize = 1 << 16;

// The pending bytes live in one fixed block, never moved or reallocated, so
// that a signal handler can write them out at any moment: `filled` counts
// the bytes that are complete (a write in progress counts only once its
// bytes are all there).
char pending[blockSize];
std::atomic<size_t> filled{0};
// Set while flush() is writing: a handler cannot know how far a write(2)
// that it interrupted got, so it leaves the bytes to flush() and has it
// deliver the signal again when it is done.
volatile sig_atomic_t flushing = 0;
volatile sig_atomic_t deferredSignal = 0;
// The errno of the first write that failed, 0 while none has.
volatile sig_atomic_t firstWriteError = 0;

// 1 for a terminal, 0 for anything else, -1 until asked.
int toTerminal = -1;

// Writes every byte or gives up at the first failure other than EINTR;
// async-signal-safe.
void writeAll(const char* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t written = ::write(STDOUT_FILENO, bytes + done, count - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // Reported when the process ends (see finish): the program goes
            // on as it would with a slow reader.
            if (firstWriteError == 0)
                firstWriteError = errno;
            return;
        }
        done += static_cast<size_t>(written);
    }
}

void append(const char* bytes, size_t count) {
    while (count > 0) {
        size_t used = filled.load(std::memory_order_relaxed);
        if (used == blockSize) {
            flush();
            used = 0;
        }
        size_t part = std::min(count, blockSize - used);
        std::memcpy(pending + used, bytes, part);
        // The bytes are in place before a handler can count them.
        std::atomic_signal_fence(std::memory_order_release);
        filled.store(used + part, std::memory_order_relaxed);
        bytes += part;
        count -= part;
    }
    if (filled.load(std::memory_order_relaxed) == blockSize)
        flush();
}

// Whatever is still pending when the process exits normally goes out too.
struct FlushAtExit {
    ~FlushAtExit() { flush(); }
} flushAtExit;

} // namespace

void flush() {
    size_t count = filled.load(std::memory_order_relaxed);
    if (count == 0)
        return;
    flushing = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    writeAll(pending, count);
    filled.store(0, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    flushing = 0;
    if (int number = deferredSignal) {
        deferredSignal = 0;
        ::raise(number);
    }
}

bool flushForSignal(int number) {
    if (flushing) {
        if (deferredSignal != 0)
            return true; // A second signal: no waiting for a stuck output.
        deferredSignal = number;
        return false;
    }
    size_t count = filled.load(std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_acquire);
    writeAll(pending, count);
    filled.store(0, std::memory_order_relaxed);
    return true;
}

void write(std::string_view bytes) { append(bytes.data(), bytes.size()); }

void write(char byte) { append(&byte, 1); }

void lineEnd() {
    append("\n", 1);
    if (toTerminal < 0)
        toTerminal = ::isatty(STDOUT_FILENO) == 1 ? 1 : 0;
    if (toTerminal == 1)
        flush();
}

int finish(int status) {
    flush();
    if (firstWriteError == 0 || status != 0)
        return status;
    std::string line = "brix: error: standard output could not be written: ";
    line += std::strerror(firstWriteError);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return 1;
}

} // namespace brix::value::output
