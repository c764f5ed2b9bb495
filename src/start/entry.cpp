#include "start/entry.h"

#include <pthread.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "builtins/registry.h"
#include "interp/engine.h"
#include "interp/failure.h"
#include "split/splitter.h"
#include "start/bootstrap_text.h"
#include "value/output.h"

namespace brix::start {

using namespace value;

namespace {

// 4 GiB of address space; only the pages a program actually uses are ever
// committed. A BRIX function recursing 100,000 calls deep needs a small part.
constexpr size_t interpreterStackSize = size_t(4) << 30;

[[noreturn]] void reportAndExit(const std::string& message) {
    output::flush();
    std::string line = "brix: error: " + message;
    std::string statement = interp::StatementGuard::describeCurrent();
    if (!statement.empty())
        line += " (in statement: " + statement + ")";
    line.push_back('\n');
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

[[noreturn]] void* interpreterThread(void*) {
    // The usable stack lies below this frame.
    auto* base = static_cast<const char*>(__builtin_frame_address(0));
    interp::setStackLimits(base, interpreterStackSize - (size_t(1) << 20));
    int status = runInterpreter();
    // Leave from here: tearing down a thread with a 4 GiB stack is work that
    // nobody waits for.
    output::flush();
    std::_Exit(status);
}

} // namespace

int runInterpreter() {
    std::set_terminate(onUncaughtError);
    builtins::RegisterBuiltins();
    output::write("t");
    Text bootstrap{std::string(bootstrapText)};
    const interp::PreparedBlock& statements = interp::prepareProgram(bootstrap);
    Scope scope;
    scope.set(names::repl, Value::createCopy(Value::string(bootstrap)));
    interp::run(statements, &scope, nullptr);
    output::flush();
    return 0;
}

int runOnLargeStack() {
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
