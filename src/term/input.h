#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brix::term {

// Standard input of the process, read through one buffer of our own over
// file descriptor 0, so that `input` and `getchar` take their bytes from the
// same place in order. Standard output is flushed before the process blocks
// on a read, so that a prompt is on the screen while BRIX waits.
//
// End of input: the first call that meets the end gives what it read before
// it (nothing at all for `getchar`) and marks the end. A BRIX program cannot
// tell an ended input from an empty line, so the next call of either builtin
// ends the process with status 0 (output flushed first) instead of letting
// a reading loop, such as the shell's, run on forever.

// The next line of standard input without its line feed; nothing else is
// removed. Flushes standard output first, every time. At the end of input it
// gives the bytes read before the end ("" when there were none).
//
// When standard input and standard output are both a terminal (and TERM is
// set and not "dumb"), a person types the line, so it is edited in place
// (see line_editor.h): the terminal is raw while the line is edited and in
// its own mode again afterwards, also when a signal stops the process
// meanwhile, or ends it (once installEndingSignalHandlers of signals.h has
// run, as brix's main does); the prompt already on the screen stays as it is; lines
// entered before in this process come back with Up. Ctrl-D on an empty line
// is the end of input. The terminal is asked once per line for the cursor's
// column; one that does not answer within half a second is not asked again,
// and its lines are then edited on the assumption that they fit on the row.
std::string readLine();

// The next key code for `getchar`, as one byte.
//
// With a terminal on standard input, one key is read in raw, unechoed mode
// (the terminal's own mode is restored afterwards, and also when a signal
// stops or, with the handlers of signals.h, ends the process during the
// read). Standard output is flushed
// before the read blocks. Keys come as the Windows console reports them:
// Enter is 13, Backspace 8; cursor and editing keys are 224 followed by the
// key's code, F1 to F10 are 0 followed by 59 to 68. The second code is kept
// and given by the next call. An escape sequence that names no such key is
// given byte by byte, escape first.
//
// Without a terminal, the next byte of standard input, from the buffer that
// `readLine` uses. Gives nothing the first time the end of input is met.
std::optional<unsigned char> readKeyCode();

// The key codes that one key's bytes from a terminal stand for (see
// readKeyCode), first code first. `sequence` is a single byte, or an escape
// sequence: ESC "[" parameters and a final byte, ESC "O" and one byte, or
// ESC "[[" and one byte (the Linux console's F1 to F5).
std::string keyCodes(std::string_view sequence);

// --- Entries typed at the shell ------------------------------------------
//
// The shell runs each line a person types with "exec". At a terminal such an
// entry may go on over several lines and its errors do not end the shell
// (start/typed_entry.h); these tell that code what it needs to know without
// changing what `input` gives any program.

// True when `text` is the line that readLine gave last, read while standard
// input and output were both a terminal (and still are), and nothing has
// read from standard input or taken the line since; the line is taken then.
bool takeTypedLine(std::string_view text);

// Whether standard input has ended: Ctrl-D on an empty line at the
// terminal, the terminal gone, or the end of a file or pipe.
bool inputEnded();

// One more line of an entry, typed after a continuation prompt that is
// already on the screen. It is edited as readLine's lines are, except that
// Ctrl-C gives Cancelled instead of interrupting the process (on a terminal
// that brix does not edit on, TERM unset or "dumb", the line is read as it
// comes and Ctrl-C interrupts). Ended: Ctrl-D
// on an empty line or the terminal gone (the input has ended then), or no
// terminal to read from; `text` holds what was typed before the terminal
// went.
struct Continuation {
    enum class Kind { Line, Cancelled, Ended };
    Kind kind;
    std::string text;
};
Continuation readContinuationLine();

// Forgets the buffered bytes, the pending key code, the mark of the end and
// the history of edited lines, as if the process had just started. For a
// standard input that was just replaced (the unit tests put a pipe or a file
// on descriptor 0).
void restart();

} // namespace brix::term
