#include "start/entry.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "builtins/registry.h"
#include "interp/engine.h"
#include "interp/origins.h"
#include "interp/failure.h"
#include "split/splitter.h"
#include "start/bootstrap_text.h"
#include "start/leave.h"
#include "start/program_file.h"
#include "start/typed_entry.h"
#include "term/signals.h"
#include "value/output.h"

namespace brix::start {

using namespace value;

namespace {

[[noreturn]] void reportAndExit(const std::string& message) {
    output::flush();
    std::string line = errorLine(message);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    leaveNow(1);
}

} // namespace

// Nothing in BRIX catches an error, and neither does the entry: natively an
// error ends the process right where it was raised (this is the terminate
// handler), without unwinding the runs (which could be hundreds of thousands
// deep), while the statement being run is still at hand.
[[noreturn]] void endWithCurrentError() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const split::ParserError& error) {
        output::flush();
        output::write(error.message());
        output::flush();
        std::fputs(error.detail().c_str(), stderr);
        leaveNow(split::parserErrorStatus);
    } catch (const std::exception& error) {
        reportAndExit(error.what());
    } catch (...) {
        reportAndExit("unknown error");
    }
}

namespace {

// The program file that `brix FILE` runs; empty for the bootstrap.
std::string programFile;


} // namespace

std::string errorLine(const std::string& message, bool withPlace) {
    std::string line = "brix: error: " + (withPlace ? interp::StatementGuard::describeCurrentPlace() : "") + message;
    std::string statement = interp::StatementGuard::describeCurrent();
    if (!statement.empty())
        line += " (in statement: " + statement + ")";
    line.push_back('\n');
    return line;
}

void runProgramFileInstead(std::string path) { programFile = std::move(path); }

int runInterpreter() {
    std::set_terminate(endWithCurrentError);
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

} // namespace brix::start
