#pragma once

#include <string_view>

namespace brix::value::output {

// Standard output of the process. Everything BRIX writes goes through here,
// in large blocks where nobody can tell the difference: a line end reaches a
// terminal at once, and everything is flushed before input is read, before
// anything else writes to the terminal, and when the process ends.
void write(std::string_view bytes);
void write(char byte);
// A line feed, flushed (on a terminal at once; into a pipe or file together
// with the next block).
void lineEnd();
// Writes out everything pending.
void flush();

// For the process's normal end: writes out everything pending and gives the
// exit status. A write to standard output that failed (a full disk, a closed
// pipe whose signal is ignored) is reported on standard error and turns a
// status of 0 into 1: a program whose output was lost did not succeed.
int finish(int status);

// For the handler of a signal that ends the process: writes out everything
// pending, with write(2) alone, and gives true; the handler then ends the
// process. When the signal came while flush() was writing, whose progress
// it cannot know, it gives false and leaves the rest to flush(), which
// raises `number` again once everything is out (the handler then returns at
// once). A second signal meanwhile gives true without writing, so that an
// output that takes nothing more cannot keep the process alive.
// Async-signal-safe.
bool flushForSignal(int number);

} // namespace brix::value::output
