#pragma once

#include <string>

namespace brix::start {

// `brix FILE`: after "t", runs the program file at `path` the way the
// bootstrap runs main.BRIX: "Starting BRIX 3", the loading report of "also",
// then the program, in a scope where __REPL__ holds the file's text (as
// _readfile gives it) and REPL the built-in shell's base64. Nothing is
// written to any file.
void runProgramFile(const std::string& path);

} // namespace brix::start
