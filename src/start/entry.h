#pragma once

namespace brix::start {

// The whole life of the interpreter: registers the builtins, writes "t",
// runs the bootstrap script and gives the exit status 0. An error that
// nothing in BRIX catches ends the process where it is raised: standard
// output is flushed, one line goes to standard error and the status is 1;
// the parser error is written to standard output with status 51.
int runInterpreter();

// Runs `runInterpreter` on a stack large enough for deep BRIX recursion (the
// main thread's, switched to one mapped for it, or else a thread's; the
// largest size that can be had, down to 32 MiB) and ends the process with the
// exit status (output flushed). Only when no such stack can be had does it
// run on this one, guarded by its real size, and give the status back.
int runOnLargeStack();

} // namespace brix::start
