#include "start/program_file.h"

#include "fs/file_builtins.h"
#include "interp/engine.h"
#include "interp/origins.h"
#include "start/bootstrap_text.h"
#include "value/output.h"
#include "value/value.h"

namespace brix::start {

using namespace value;

void runProgramFile(const std::string& path) {
    output::write("Starting BRIX 3");
    output::lineEnd();
    std::string data = fs::readWholeFile(path);
    Scope scope;
    scope.set(intern("REPL"), Value::createCopy(Value::string(Text{std::string(shellBase64)})));
    // As _readfile gives it: one final line feed dropped.
    std::string fileText = data;
    if (!fileText.empty() && fileText.back() == '\n')
        fileText.pop_back();
    scope.set(names::repl, Value::createCopy(Value::string(Text{std::move(fileText)})));
    // Without a definition scope, like the bootstrap's block around
    // `also "main"`: the program's new names end with it.
    interp::runText(interp::loadedFileText(path, interp::loadProgramText(data)), &scope, nullptr);
}

} // namespace brix::start
