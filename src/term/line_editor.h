#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brix::term {

// The line editor that `input` uses when both standard input and standard
// output are a terminal. It is pure: it takes the bytes of one key at a time
// and gives back the bytes to write to the terminal, so it can be tested
// without one. Reading keys, the terminal's mode and signals are input.cpp's
// business.
//
// The editor owns nothing on the screen before the column where input began:
// the prompt that a BRIX program printed with "nah" (colour codes and all)
// is never written, erased or redrawn. The editor only moves the cursor
// relative to where it is, rewrites its own text and erases what follows it.

// Where the edited text begins on the screen. `width` is the terminal's
// count of columns and `startColumn` the column (counted from 0) that the
// cursor was in when `input` began, right after the prompt. When either is
// unknown (a width of 0, no column), the editor takes the text to fit on the
// rest of the line and moves the cursor only sideways; long lines may then be
// drawn wrongly, but the line itself is always right.
struct ScreenGeometry {
    int width = 0;
    std::optional<int> startColumn;
};

// Where an editor is after a key: still editing, finished by Enter (the
// line is `text()`), at the end of input (Ctrl-D on an empty line), or
// cancelled by Ctrl-C (only an editor made with Interrupt::Cancels).
enum class EditState { Editing, Finished, EndOfInput, Cancelled };

// What Ctrl-C (byte 3) does in an editor. Normally the terminal turns it into
// a signal before the editor sees it, and a byte 3 that arrives anyway is
// ignored like other control keys; the continuation lines of a shell entry
// let it through to drop the entry.
enum class Interrupt { Ignored, Cancels };

// The lines entered at the terminal in this process, oldest first, for Up
// and Down. Empty lines and a line equal to the newest one are not added,
// and only the newest `capacity` lines are kept.
class LineHistory {
public:
    static constexpr size_t capacity = 1000;

    // Adds `line` as the newest entry, unless the rule above leaves it out.
    void add(std::string_view line);
    // The entries, oldest first.
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// One line being edited at a terminal.
//
// Keys: printable text is inserted at the cursor, byte for byte, UTF-8
// included (a character's bytes are inserted together once complete; bytes
// that are no valid UTF-8 are kept as they are and shown as U+FFFD). Tab is
// inserted too and shown as "^I". Left and Right (and Ctrl-B, Ctrl-F) step
// over one whole character, a base character with the combining marks after
// it; Home and End (Ctrl-A, Ctrl-E) go to the ends of the line; Backspace
// deletes the character before the cursor, Delete the one under it; Ctrl-D
// deletes the character under the cursor, or ends the input on an empty
// line; Ctrl-U and Ctrl-K delete everything before and after the cursor; Up
// and Down (Ctrl-P, Ctrl-N) step through the history, and Down past the
// newest entry gives back the line being typed (changes to a recalled line
// last until the line is finished; the history itself is not changed).
// Enter (CR or LF) finishes the line. Other control keys and escape
// sequences are ignored.
class LineEditor {
public:
    // An editor for a fresh, empty line with the cursor at `geometry`'s start
    // column; `history` is copied.
    LineEditor(const LineHistory& history, ScreenGeometry geometry, Interrupt interrupt = Interrupt::Ignored);

    // Handles one key: a single byte, or a whole escape sequence that starts
    // with ESC (as input::keyCodes reads them). Several bytes that do not
    // start with ESC are taken as that many keys. Gives the bytes to write to
    // the terminal; once the line is finished they end with CR LF, leaving
    // the cursor at the start of the line after the text, and so do they
    // once Ctrl-C cancelled the line, after "^C". Keys after the editor has
    // finished, ended or been cancelled are ignored.
    std::string press(std::string_view key);

    // Where the editor is: editing, finished or at the end of input.
    EditState state() const { return state_; }

    // The line as typed so far (the whole line once finished), including the
    // bytes of a character that is not complete yet, at the cursor.
    std::string text() const;

    // The cursor's place in the line, as a byte offset into `text()`; always
    // at the start of a character.
    size_t cursor() const { return cursor_; }

    // The bytes that move the cursor from where it is to the end of the
    // shown text, so that whatever the terminal writes next does not land in
    // the middle of the line (written when a signal stops or ends the
    // process while the line is edited).
    std::string cursorToEnd() const;

    // The cursor was taken to the end of the line by the bytes of
    // `cursorToEnd()`, written behind the editor's back. Gives the bytes that
    // bring it back to its place in the line.
    std::string cursorMovedToEnd();

    // The terminal has `width` columns now. Assumes the terminal reflowed
    // the shown text to the new width, as most do.
    void resize(int width);

    // Draws the whole line anew at the cursor, which is at `geometry`'s start
    // now: after the process was stopped and continued, when the screen no
    // longer shows the line. Gives the bytes to write.
    std::string redrawHere(ScreenGeometry geometry);

private:
    void typeByte(unsigned char byte);
    void flushPartial();
    void insert(std::string_view bytes);
    void moveLeft();
    void moveRight();
    void deleteBefore();
    void deleteUnder();
    void recall(int step);
    void snapCursor();
    // The bytes that bring the screen from what is shown to the current text
    // and cursor.
    std::string refresh();

    std::string buffer_;
    size_t cursor_ = 0;
    // The first bytes of a UTF-8 character whose last bytes are still to come.
    std::string partial_;
    // The history entries followed by the line being typed; entry_ is the one
    // in the buffer.
    std::vector<std::string> entries_;
    size_t entry_ = 0;
    ScreenGeometry geometry_;
    // What the screen shows: the text and the cursor's byte offset in it.
    std::string shownText_;
    size_t shownCursor_ = 0;
    EditState state_ = EditState::Editing;
    Interrupt interrupt_ = Interrupt::Ignored;
};

// Finds the terminal's answer to a cursor-position request (ESC "[" row ";"
// column "R") in `bytes`, removes it and gives the column counted from 0.
// Other bytes (keys typed before or after the answer) stay in `bytes` in
// their order. Nothing, and `bytes` unchanged, when no complete answer is
// there.
std::optional<int> takeCursorReport(std::string& bytes);

} // namespace brix::term
