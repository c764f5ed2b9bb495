#pragma once

#include <string_view>

#include "value/value.h"

namespace brix::builtins {

// The console builtins: writing text with a choice of line end, reading a
// line or a key, moving the cursor and ringing the bell. All output goes
// through value::output; all input through term (src/term). The five colour
// constants are plain strings that the registry makes.

// What `print` writes after its text.
enum class LineEnd {
    // A line feed, flushed: the usual line end.
    LineFeed,
    // A carriage return and no flush (mode "r"): the next output overwrites
    // the line, as the shell's "saving SLB..." does.
    CarriageReturn,
    // Nothing (mode "nah"): prompts leave the cursor after the text.
    None,
};

// The line end that a mode text asks for: "r" and "nah" exactly (case
// matters), anything else a line feed.
LineEnd lineEndFor(std::string_view mode);

// print: writes the text of "arg0", then the line end of the optional
// "arg1" (a caller's own variable "arg1" counts as given); without it, a
// line feed. Returns an "unspecified" value.
value::Value builtinPrint(value::Scope arguments);

// input: the next line of standard input without its line feed, as a
// string. Flushes output first. At the end of input it gives what was read
// ("" when nothing) once; the call after that ends the process with status 0.
value::Value builtinInput(value::Scope arguments);

// getchar: one key as a string of one byte (see term::readKeyCode for the
// codes of cursor and function keys, which arrive in two calls). At the end
// of input it gives "" once; the call after that ends the process with
// status 0.
value::Value builtinGetchar(value::Scope arguments);

// setcurspos: writes the cursor-position command ESC "[" row ";" column "H",
// the row being "arg1" and the column "arg0", both as integers and unchecked.
// "arg1" is converted first. Returns an "unspecified" value.
value::Value builtinSetCursPos(value::Scope arguments);

// _beep: writes the bell character (byte 7). Returns an "unspecified" value.
value::Value builtinBeep(value::Scope arguments);

} // namespace brix::builtins
