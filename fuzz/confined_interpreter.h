#pragma once

#include <string>

namespace brix::fuzz {

// The interpreter for fuzz targets that run BRIX text.
//
// A fuzzed program may call every file builtin with any path, "_rm" of "/"
// included. So BRIX runs on a thread of its own whose root directory is a
// fresh, empty scratch folder: the thread unshares its file-system context
// (root and working directory) from the rest of the process and chroots into
// the folder, so no path it names can leave it, while libFuzzer on the main
// thread keeps writing its corpus and crash files where it was told to. When
// the process may not chroot by itself (not root), it first enters a user and
// mount namespace of its own, which grants that right inside them. If any
// step fails, or the check afterwards finds the thread's root anywhere but in
// the scratch folder, the process refuses to run.
//
// The thread also has a large stack, measured by the interpreter's depth
// check, and standard input that never ends (a pipe that always holds more
// lines "1"), so that `input` and `getchar` never end the process.

// Sets everything up. Call once, from LLVMFuzzerInitialize, before any other
// thread exists; ends the process with a message when confinement fails.
void startConfinedInterpreter();

// Runs `program` as a whole BRIX program on the confined thread and returns
// when it has ended. Before each program the scratch folder is emptied, the
// working directory goes back to it, the builtins get back the values they
// were registered with (a program may assign to print), and standard input
// starts afresh. The window builtins are inert: they return an
// "unspecified" value and draw nothing.
//
// Each program has a budget: a fixed number of statements, and a cap on the
// memory it may hold and on its time, both checked as it allocates; when
// one is spent the engine's statement budget ends the run at the next
// statement with an orderly error. A single allocation beyond a cap fails
// with std::bad_alloc, as a real one of that size may. The orderly errors of
// a run are accepted; any other outcome aborts (see runOrderly).
void runConfined(std::string program);

} // namespace brix::fuzz
