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

} // namespace brix::value::output
