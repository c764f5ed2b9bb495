#pragma once

#include "value/text.h"
#include "value/value.h"

namespace brix::start {

// How "exec" runs its text in brix (installed with interp::setExecRunner).
//
// A text that is the line a person just typed at the terminal (standard
// input and output both a terminal, see term::takeTypedLine) is an entry at
// the interactive shell, and the shell forgives:
//
// - An entry that leaves a brace block, a parenthesised group or a string
//   open is not the splitter's error: the shell writes the continuation
//   prompt "... " and reads more lines, each joined on with a line feed,
//   until the entry is balanced, then runs the whole entry. Ctrl-C on a
//   continuation line drops the entry.
// - An error while the entry runs is reported the way an error that ends
//   brix is (output flushed, one line on standard error), and the shell goes
//   on with its next prompt. Every name bound before the entry stays as it
//   was; the entry's own new names are dropped with it.
// - The end of input at the terminal (Ctrl-D on an empty line) ends brix
//   with status 0 on a fresh line, without another prompt.
//
// Any other text runs exactly as "exec" always runs it: piped or scripted
// input, programs that run texts of their own, and errors end brix as
// before.
void runExecText(const value::Text& text, value::Scope* visible, value::Scope* definition);

} // namespace brix::start
