#pragma once

#include <string>

namespace brix::start {

// The line that reports an error: "brix: error: ", the file and line of the
// statement being run (unless `withPlace` is off), the message, the statement
// being run in parentheses when there is one, and a line feed.
std::string errorLine(const std::string& message, bool withPlace = true);

// Makes `runInterpreter` run the program file at `path` instead of the
// bootstrap script: "t" and "Starting BRIX 3", then the file with the loading
// report of "also", with __REPL__ holding its text and REPL the built-in
// shell's base64, as main.BRIX runs; nothing is ever written to main.BRIX.
// The file must be readable (the caller checks that first).
void runProgramFileInstead(std::string path);

// The whole life of the interpreter: registers the builtins, writes "t",
// runs the bootstrap script and gives the exit status 0. An error that
// nothing in BRIX catches ends the process where it is raised: standard
// output is flushed, one line goes to standard error and the status is 1;
// the parser error is written to standard output with status 51.
int runInterpreter();

// Ends the process for the error being handled (inside a catch block, or
// as the terminate handler): the parser error's message and status 51, any
// other error's line on standard error and status 1.
[[noreturn]] void endWithCurrentError();

// Runs `runInterpreter` on a stack large enough for deep BRIX recursion (the
// main thread's, switched to one mapped for it, or else a thread's; the
// largest size that can be had, down to 32 MiB) and ends the process with the
// exit status (output flushed). Only when no such stack can be had does it
// run on this one, guarded by its real size, and give the status back.
int runOnLargeStack();

} // namespace brix::start
