#pragma once

namespace brix::start {

// The whole life of the interpreter: registers the builtins, writes "t",
// runs the bootstrap script and gives the exit status 0. An error that
// nothing in BRIX catches ends the process where it is raised: standard
// output is flushed, one line goes to standard error and the status is 1;
// the parser error is written to standard output with status 51.
int runInterpreter();

// Runs `runInterpreter` on a thread with a stack large enough for deep BRIX
// recursion; that thread ends the process with the exit status (output
// flushed). Only when no such thread can be made does it run here and give
// the status back.
int runOnLargeStack();

} // namespace brix::start
