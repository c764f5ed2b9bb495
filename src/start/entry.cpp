#include "start/entry.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "builtins/registry.h"
#include "interp/engine.h"
#include "interp/failure.h"
#include "split/splitter.h"
#include "start/bootstrap_text.h"
#include "start/program_file.h"
#include "start/typed_entry.h"
#include "term/signals.h"
#include "value/output.h"

namespace brix::start {

using namespace value;

namespace {

// The program file that `brix FILE` runs; empty for the bootstrap.
std::string programFile;

// 4 GiB of address space; only the pages a program actually uses are ever
// committed. A BRIX function recursing 100,000 calls deep needs a small part.
constexpr size_t interpreterStackSize = size_t(4) << 30;

[[noreturn]] void reportAndExit(const std::string& message) {
    output::flush();
    std::string line = errorLine(message);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

// Nothing in BRIX catches an error, and neither does the entry: an error
// ends the process right where it was raised, without unwinding the runs
// (which could be hundreds of thousands deep), while the statement being run
// is still at hand.
[[noreturn]] void onUncaughtError() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const split::ParserError& error) {
        output::flush();
        output::write(error.message());
        output::flush();
        std::_Exit(split::parserErrorStatus);
    } catch (const std::exception& error) {
        reportAndExit(error.what());
    } catch (...) {
        reportAndExit("unknown error");
    }
}

// Runs the interpreter with the stack below `base`, `size` bytes of it, and
// ends the process: leaving from here spares tearing down a stack of 4 GiB,
// work that nobody waits for.
[[noreturn]] void runAndExit(const char* base, size_t size) {
    interp::setStackLimits(base, size - (size_t(1) << 20));
    int status = runInterpreter();
    output::flush();
    std::_Exit(status);
}

[[noreturn]] void* interpreterThread(void*) {
    runAndExit(static_cast<const char*>(__builtin_frame_address(0)), interpreterStackSize);
}

#if !defined(__SANITIZE_ADDRESS__)
// noexcept: an error nothing catches stops its search for a handler here,
// where the large stack begins, and ends the process (see onUncaughtError).
void interpreterContext() noexcept {
    runAndExit(static_cast<const char*>(__builtin_frame_address(0)), interpreterStackSize);
}
#endif

// The interpreter on the main thread, switched onto a large stack of its own:
// starting a thread costs a short program about half a millisecond, a good
// part of its whole start-up. Gives back only when no such stack can be had.
void runOnLargeStackHere() {
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer does not follow switched stacks reliably: its
    // builds use the thread.
    constexpr size_t guard = size_t(64) << 10;
    void* region = mmap(nullptr, interpreterStackSize + guard, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (region == MAP_FAILED)
        return;
    // The lowest pages stay unusable: running past the stack faults at once
    // instead of writing over whatever lies below it.
    if (mprotect(region, guard, PROT_NONE) != 0) {
        munmap(region, interpreterStackSize + guard);
        return;
    }
    static ucontext_t caller;
    static ucontext_t interpreter;
    if (getcontext(&interpreter) != 0) {
        munmap(region, interpreterStackSize + guard);
        return;
    }
    interpreter.uc_stack.ss_sp = static_cast<char*>(region) + guard;
    interpreter.uc_stack.ss_size = interpreterStackSize;
    interpreter.uc_link = &caller;
    makecontext(&interpreter, interpreterContext, 0);
    swapcontext(&caller, &interpreter);
    // Not reached: the interpreter ends the process.
#endif
}

} // namespace

std::string errorLine(const std::string& message) {
    std::string line = "brix: error: " + message;
    std::string statement = interp::StatementGuard::describeCurrent();
    if (!statement.empty())
        line += " (in statement: " + statement + ")";
    line.push_back('\n');
    return line;
}

void runProgramFileInstead(std::string path) { programFile = std::move(path); }

int runInterpreter() {
    std::set_terminate(onUncaughtError);
    // The signals that end the process are handled on this thread, the one
    // whose output and terminal they put right.
    term::unblockEndingSignals();
    builtins::RegisterBuiltins();
    interp::setExecRunner(runExecText);
    output::write("t");
    if (!programFile.empty()) {
        runProgramFile(programFile);
        output::flush();
        return 0;
    }
    Text bootstrap{std::string(bootstrapText)};
    const interp::PreparedBlock& statements = interp::prepareProgram(bootstrap);
    Scope scope;
    scope.set(names::repl, Value::createCopy(Value::string(bootstrap)));
    interp::run(statements, &scope, nullptr);
    output::flush();
    return 0;
}

int runOnLargeStack() {
    runOnLargeStackHere();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    if (pthread_attr_setstacksize(&attributes, interpreterStackSize) != 0 ||
        pthread_create(&thread, &attributes, interpreterThread, nullptr) != 0) {
        // No room for the large stack: run on this one, with the depth check
        // measured against it.
        pthread_attr_destroy(&attributes);
        return runInterpreter();
    }
    pthread_attr_destroy(&attributes);
    // The interpreter's thread ends the process itself.
    pthread_join(thread, nullptr);
    return 0;
}

} // namespace brix::start
