#include "start/entry.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>

#include <cstdint>
#include <string>

#include "interp/failure.h"
#include "start/leave.h"
#include "value/output.h"

// The large stack of a native brix: the main thread switched onto a mapped
// stack, else a thread with a large stack, else the stack it has.

namespace brix::start {

using namespace value;

namespace {

// The stack sizes to try, largest first. Only the pages a program actually
// uses are ever committed, but the whole size takes address space: under a
// cap on it (ulimit -v) the largest cannot be had, and a smaller one still
// beats the few MiB of the process's own stack. A BRIX function recursing
// 100,000 calls deep needs about 240 MB of it (350 MB in a debug build).
constexpr size_t stackSizes[] = {size_t(4) << 30,   size_t(2) << 30,   size_t(1) << 30,  size_t(512) << 20,
                                 size_t(256) << 20, size_t(128) << 20, size_t(64) << 20, size_t(32) << 20};

// Runs the interpreter with the stack below `base`, `size` bytes of it, and
// ends the process: leaving from here spares tearing down a stack of 4 GiB,
// work that nobody waits for.
[[noreturn]] void runAndExit(const char* base, size_t size) {
    interp::setStackLimits(base, size - (size_t(1) << 20));
    int status = runInterpreter();
    leaveNow(output::finish(status));
}

// The size of the stack the interpreter was started on.
size_t interpreterStackSize = 0;

[[noreturn]] void* interpreterThread(void*) {
    runAndExit(static_cast<const char*>(__builtin_frame_address(0)), interpreterStackSize);
}

#if !defined(__SANITIZE_ADDRESS__)
// noexcept: an error nothing catches stops its search for a handler here,
// where the large stack begins, and ends the process (see onUncaughtError).
void interpreterContext() noexcept {
    runAndExit(static_cast<const char*>(__builtin_frame_address(0)), interpreterStackSize);
}

// A stack of `size` bytes with unusable pages below it, or null when the
// address space for it cannot be had.
char* mapStack(size_t size) {
    constexpr size_t guard = size_t(64) << 10;
    void* region = mmap(nullptr, size + guard, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (region == MAP_FAILED)
        return nullptr;
    // The lowest pages stay unusable: running past the stack faults at once
    // instead of writing over whatever lies below it.
    if (mprotect(region, guard, PROT_NONE) != 0) {
        munmap(region, size + guard);
        return nullptr;
    }
    return static_cast<char*>(region) + guard;
}
#endif

// The interpreter on the main thread, switched onto a large stack of its own:
// starting a thread costs a short program about half a millisecond, a good
// part of its whole start-up. Gives back only when no such stack can be had.
void runOnLargeStackHere() {
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer does not follow switched stacks reliably: its
    // builds use the thread.
    char* stack = nullptr;
    for (size_t size : stackSizes) {
        stack = mapStack(size);
        if (stack) {
            interpreterStackSize = size;
            break;
        }
    }
    if (!stack)
        return;
    static ucontext_t caller;
    static ucontext_t interpreter;
    if (getcontext(&interpreter) != 0)
        return;
    interpreter.uc_stack.ss_sp = stack;
    interpreter.uc_stack.ss_size = interpreterStackSize;
    interpreter.uc_link = &caller;
    makecontext(&interpreter, interpreterContext, 0);
    swapcontext(&caller, &interpreter);
    // Not reached: the interpreter ends the process.
#endif
}

// Starts the interpreter's thread on the largest stack that can be had;
// false when not even the smallest can.
bool startInterpreterThread(pthread_t& thread) {
    for (size_t size : stackSizes) {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        bool started = pthread_attr_setstacksize(&attributes, size) == 0;
        if (started) {
            interpreterStackSize = size;
            started = pthread_create(&thread, &attributes, interpreterThread, nullptr) == 0;
        }
        pthread_attr_destroy(&attributes);
        if (started)
            return true;
    }
    return false;
}

// The bytes of this thread's stack below `here`, for running on it when no
// other stack can be had.
size_t stackRoomBelow(const char* here) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* lowest = nullptr;
        size_t size = 0;
        int found = pthread_attr_getstack(&attributes, &lowest, &size);
        pthread_attr_destroy(&attributes);
        const auto low = reinterpret_cast<uintptr_t>(lowest);
        const auto top = reinterpret_cast<uintptr_t>(here);
        if (found == 0 && lowest && low < top)
            return top - low;
    }
    // Unknown: assume the common default of 8 MiB, or less when the limit
    // says so.
    size_t room = size_t(8) << 20;
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < room)
        room = limit.rlim_cur;
    return room;
}

} // namespace

int runOnLargeStack() {
    runOnLargeStackHere();
    pthread_t thread;
    if (!startInterpreterThread(thread)) {
        // No room for another stack: run on this one, with the depth check
        // measured against what is left of it (less some room already used
        // by the caller's frames and for the error's way out).
        const auto* here = static_cast<const char*>(__builtin_frame_address(0));
        const size_t room = stackRoomBelow(here);
        constexpr size_t reserve = size_t(256) << 10;
        interp::setStackLimits(here, room > 2 * reserve ? room - reserve : room / 2);
        return runInterpreter();
    }
    // The interpreter's thread ends the process itself.
    pthread_join(thread, nullptr);
    return 0;
}

} // namespace brix::start
