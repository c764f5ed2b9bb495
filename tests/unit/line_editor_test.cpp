#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "term/input.h"
#include "term/line_editor.h"
#include "term/signals.h"
#include "value/output.h"

namespace {

namespace input = brix::term;
using input::EditState;
using input::Interrupt;
using input::LineEditor;
using input::LineHistory;
using input::ScreenGeometry;
using Keys = std::vector<std::string>;

const std::string left = "\x1b[D";
const std::string right = "\x1b[C";
const std::string up = "\x1b[A";
const std::string down = "\x1b[B";
const std::string home = "\x1b[H";
const std::string endKey = "\x1b[F";
const std::string deleteKey = "\x1b[3~";
const std::string backspace = "\x7f";
const std::string enter = "\r";
const std::string ctrlA = "\x01";
const std::string ctrlD = "\x04";
const std::string ctrlE = "\x05";
const std::string ctrlK = "\x0b";
const std::string ctrlU = "\x15";

// A key for every byte of `text`, the way a terminal delivers typing.
Keys typed(std::string_view text) {
    Keys keys;
    for (char byte : text)
        keys.emplace_back(1, byte);
    return keys;
}

Keys operator+(Keys first, const Keys& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Keys repeated(const std::string& key, int count) { return Keys(static_cast<size_t>(count), key); }

LineHistory historyOf(std::initializer_list<std::string_view> lines) {
    LineHistory history;
    for (std::string_view line : lines)
        history.add(line);
    return history;
}

// --- A terminal for the tests --------------------------------------------------

// The columns a code point takes, for the test terminal: its own small table,
// so that a wrong width in the editor shows as a wrong screen.
int testColumns(char32_t point) {
    if (point == 0x0301)
        return 0;
    if ((point >= 0x4E00 && point <= 0x9FFF) || (point >= 0x1F600 && point <= 0x1F64F))
        return 2;
    return 1;
}

// Enough of a terminal to show what the editor's bytes do: UTF-8 text with
// wide and combining characters, automatic wrapping with the cursor held on
// the last column until the next character (as xterm does), CR, LF, the
// relative cursor moves, erasing to the end of the line and of the screen,
// and colour codes, which it ignores. Rows count from the row the cursor
// started in and grow downwards without limit. It notes any write, erase or
// cursor position in the protected region (the prompt) and any sequence it
// does not know.
class TestTerminal {
public:
    explicit TestTerminal(int width) : width_(width), rows_(1, Row(static_cast<size_t>(width))) {}

    void write(std::string_view bytes) {
        for (size_t index = 0; index < bytes.size();) {
            auto byte = static_cast<unsigned char>(bytes[index]);
            if (byte == 0x1b) {
                index = controlSequence(bytes, index);
            } else if (byte == '\r') {
                column_ = 0;
                pendingWrap_ = false;
                ++index;
            } else if (byte == '\n') {
                moveTo(row_ + 1, column_);
                ++index;
            } else {
                size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
                put(bytes.substr(index, length));
                index += length;
            }
        }
        // Only where the cursor comes to rest counts: the CR of a CR LF
        // passes through the prompt's row on its way.
        checkCursor();
    }

    // Everything written so far counts as the prompt from now on.
    void protectUpToCursor() {
        protectedRows_ = row_;
        protectedColumns_ = column_;
    }

    // The text of each row, without trailing blanks.
    std::vector<std::string> rows() const {
        std::vector<std::string> texts;
        for (const Row& row : rows_) {
            std::string text;
            for (const std::string& cell : row)
                if (cell != wideTail)
                    text += cell.empty() ? " " : cell;
            text.erase(text.find_last_not_of(' ') + 1);
            texts.push_back(text);
        }
        while (!texts.empty() && texts.back().empty())
            texts.pop_back();
        return texts;
    }

    // Where the next character would go: the cursor, past a pending wrap.
    std::pair<int, int> cursor() const {
        return pendingWrap_ ? std::pair{row_ + 1, 0} : std::pair{row_, column_};
    }
    int column() const { return column_; }
    const std::vector<std::string>& faults() const { return faults_; }

private:
    using Row = std::vector<std::string>;
    // The right half of a wide character.
    static constexpr const char* wideTail = "\x01";

    void fault(const std::string& what) { faults_.push_back(what); }

    bool isProtected(int row, int column) const {
        return row < protectedRows_ || (row == protectedRows_ && column < protectedColumns_);
    }

    void checkCursor() {
        if (isProtected(row_, column_))
            fault("cursor inside the prompt at " + std::to_string(row_) + "," + std::to_string(column_));
    }

    Row& row(int number) {
        while (static_cast<int>(rows_.size()) <= number)
            rows_.emplace_back(static_cast<size_t>(width_));
        return rows_[static_cast<size_t>(number)];
    }

    void moveTo(int rowNumber, int column) {
        pendingWrap_ = false;
        if (rowNumber < 0) {
            fault("cursor above the first row");
            rowNumber = 0;
        }
        row_ = rowNumber;
        column_ = std::clamp(column, 0, width_ - 1);
        row(row_);
    }

    void put(std::string_view character) {
        char32_t point = static_cast<unsigned char>(character[0]);
        if (character.size() > 1) {
            point &= 0xFF >> (character.size() + 1);
            for (char byte : character.substr(1))
                point = (point << 6) | (static_cast<unsigned char>(byte) & 0x3F);
        }
        int columns = testColumns(point);
        if (columns == 0) {
            // A combining mark joins the character before the cursor.
            int target = pendingWrap_ ? column_ : column_ - 1;
            if (target >= 0)
                row(row_)[static_cast<size_t>(target)] += character;
            return;
        }
        if (pendingWrap_ || column_ + columns > width_)
            moveTo(row_ + 1, 0);
        if (isProtected(row_, column_))
            fault("write inside the prompt");
        Row& cells = row(row_);
        cells[static_cast<size_t>(column_)] = std::string(character);
        if (columns == 2)
            cells[static_cast<size_t>(column_) + 1] = wideTail;
        column_ += columns;
        if (column_ >= width_) {
            column_ = width_ - 1;
            pendingWrap_ = true;
        }
    }

    // Interprets the sequence that starts at `start` (an ESC); gives the
    // index after it.
    size_t controlSequence(std::string_view bytes, size_t start) {
        if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
            fault("lone escape");
            return start + 1;
        }
        size_t index = start + 2;
        std::string parameters;
        while (index < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[index])) || bytes[index] == ';'))
            parameters += bytes[index++];
        if (index >= bytes.size()) {
            fault("cut sequence");
            return index;
        }
        char final = bytes[index];
        int count = parameters.empty() ? 1 : std::atoi(parameters.c_str());
        switch (final) {
        case 'A': moveTo(row_ - count, column_); break;
        case 'B': moveTo(row_ + count, column_); break;
        case 'C': moveTo(row_, column_ + count); break;
        case 'D': moveTo(row_, column_ - count); break;
        case 'K': erase(row_, column_); break;
        case 'J':
            erase(row_, column_);
            for (int below = row_ + 1; below < static_cast<int>(rows_.size()); ++below)
                erase(below, 0);
            break;
        case 'm': break; // Colours do not matter here.
        case 'n': break; // A request for the cursor's position.
        default:
            fault(std::string("unknown sequence ") + std::string(bytes.substr(start, index + 1 - start)));
        }
        return index + 1;
    }

    void erase(int rowNumber, int from) {
        if (isProtected(rowNumber, from))
            fault("erase inside the prompt");
        Row& cells = row(rowNumber);
        for (size_t column = static_cast<size_t>(from); column < cells.size(); ++column)
            cells[column].clear();
    }

    int width_;
    std::vector<Row> rows_;
    int row_ = 0;
    int column_ = 0;
    bool pendingWrap_ = false;
    int protectedRows_ = 0;
    int protectedColumns_ = 0;
    std::vector<std::string> faults_;
};

// What a person would see with `text` typed after `prompt` by a terminal
// that does not edit (but shows tabs as "^I"): the screen, and the place of the cursor when it stands
// before byte `cursor` (after the character before it, or on the next row
// when the character at it is a wide one that did not fit).
struct Expected {
    std::vector<std::string> rows;
    std::pair<int, int> cursor;
};

Expected plainlyTyped(int width, const std::string& prompt, std::string text, size_t cursor) {
    // A tab is shown in caret form.
    for (size_t at = text.find('\t'); at != std::string::npos; at = text.find('\t', at)) {
        text.replace(at, 1, "^I");
        if (at < cursor)
            ++cursor;
    }
    TestTerminal whole(width);
    whole.write(prompt + text);
    TestTerminal before(width);
    before.write(prompt + text.substr(0, cursor));
    std::pair<int, int> place = before.cursor();
    if (cursor < text.size() && static_cast<unsigned char>(text[cursor]) >= 0xE4 && place.second == width - 1)
        place = {place.first + 1, 0}; // The wide characters in the tests start with E4 to E9 or F0.
    return {whole.rows(), place};
}

// --- The line that comes back ----------------------------------------------------

struct LineCase {
    const char* name;
    Keys keys;
    std::string line;
};

// Types the keys into a fresh editor (80 columns, after a two-column prompt)
// and gives the editor.
LineEditor editorAfter(const Keys& keys, const LineHistory& history = LineHistory()) {
    LineEditor editor(history, ScreenGeometry{80, 2});
    for (const std::string& key : keys)
        editor.press(key);
    return editor;
}

TEST(LineEditor, KeysEditTheLine) {
    const std::string eAcute = "\xc3\xa9";
    const std::string sun = "\xe6\x97\xa5";      // a wide CJK character
    const std::string grin = "\xf0\x9f\x98\x80"; // an emoji of four bytes
    const std::string combining = "e\xcc\x81";   // e and a combining acute
    const std::string invalid = "\xff\x80";      // no UTF-8 at all
    const std::string cutSun = sun.substr(0, 2); // its last byte missing
    const LineCase cases[] = {
        {"plain text", typed("abc") + Keys{enter}, "abc"},
        {"line feed also finishes", typed("abc") + Keys{"\n"}, "abc"},
        {"empty line", {enter}, ""},
        {"spaces are kept", typed("  a  b  ") + Keys{enter}, "  a  b  "},
        {"insert after left", typed("abc") + Keys{left, "X", enter}, "abXc"},
        {"right after left", typed("abc") + Keys{left, left, right, "X", enter}, "abXc"},
        {"left stops at the start", typed("ab") + repeated(left, 5) + Keys{"X", enter}, "Xab"},
        {"right stops at the end", typed("ab") + repeated(right, 3) + Keys{"X", enter}, "abX"},
        {"home and end", typed("abc") + Keys{home, "X", endKey, "Y", enter}, "XabcY"},
        {"Ctrl-A and Ctrl-E", typed("abc") + Keys{ctrlA, "X", ctrlE, "Y", enter}, "XabcY"},
        {"other home and end sequences",
         typed("ab") + Keys{"\x1bOH", "X", "\x1b[4~", "Y", "\x1b[1~", "Z", enter}, "ZXabY"},
        {"Ctrl-B and Ctrl-F", typed("abc") + Keys{"\x02", "\x02", "\x06", "X", enter}, "abXc"},
        {"backspace", typed("abc") + Keys{backspace, enter}, "ab"},
        {"backspace as Ctrl-H", typed("abc") + Keys{"\b", enter}, "ab"},
        {"backspace in the middle", typed("abc") + Keys{left, backspace, enter}, "ac"},
        {"backspace at the start", typed("abc") + Keys{home, backspace, enter}, "abc"},
        {"delete", typed("abc") + Keys{home, deleteKey, enter}, "bc"},
        {"delete at the end", typed("abc") + Keys{deleteKey, enter}, "abc"},
        {"Ctrl-D deletes in a line", typed("abc") + Keys{left, ctrlD, enter}, "ab"},
        {"Ctrl-D at the end of a line", typed("abc") + Keys{ctrlD, enter}, "abc"},
        {"Ctrl-K", typed("abcd") + Keys{left, left, ctrlK, enter}, "ab"},
        {"Ctrl-U", typed("abcd") + Keys{left, ctrlU, enter}, "d"},
        {"tab is kept", typed("a\tb") + Keys{enter}, "a\tb"},
        {"other control keys do nothing", typed("a\x07\x0c\x12") + Keys{"b", enter}, "ab"},
        {"unknown sequences do nothing",
         typed("a") + Keys{"\x1b", "\x1bOP", "\x1b[Z", "\x1b[2~", "\x1bx", enter}, "a"},
        {"a late cursor report does nothing", typed("a") + Keys{"\x1b[12;5R", enter}, "a"},
        {"modified arrows move", typed("abc") + Keys{"\x1b[1;5D", "X", enter}, "abXc"},
        {"two-byte character", typed("h" + eAcute + "llo") + repeated(left, 4) + Keys{"X", enter},
         "hX" + eAcute + "llo"},
        {"left steps over a whole character", typed("a" + eAcute) + Keys{left, "X", enter}, "aX" + eAcute},
        {"backspace deletes a whole character", typed("a" + sun) + Keys{backspace, enter}, "a"},
        {"delete takes a whole emoji", typed(grin + "b") + Keys{home, deleteKey, enter}, "b"},
        {"a combining mark goes with its letter", typed("a" + combining) + Keys{left, "X", enter},
         "aX" + combining},
        {"backspace over a letter and its mark", typed(combining + "z") + Keys{left, backspace, enter}, "z"},
        {"a letter typed before a lone mark takes it", typed("\xcc\x81") + Keys{home, "e", "X", enter},
         combining + "X"},
        {"invalid bytes come back as they are", typed("a" + invalid + "b") + Keys{enter},
         "a" + invalid + "b"},
        {"a cut character comes back as it is", typed(cutSun + "a") + Keys{enter}, cutSun + "a"},
        {"a cut character before a key", typed(cutSun) + Keys{left, "a", enter},
         cutSun.substr(0, 1) + "a" + cutSun.substr(1)},
        {"keys given together", {"abc", "\x02", "XY", enter}, "abXYc"},
    };
    for (const LineCase& each : cases) {
        LineEditor editor = editorAfter(each.keys);
        EXPECT_EQ(editor.state(), EditState::Finished) << each.name;
        EXPECT_EQ(editor.text(), each.line) << each.name;
    }
}

TEST(LineEditor, UpAndDownWalkTheHistory) {
    const LineHistory history = historyOf({"one", "two"});
    const LineCase cases[] = {
        {"up gives the newest", {up, enter}, "two"},
        {"up twice gives the one before", {up, up, enter}, "one"},
        {"up stops at the oldest", {up, up, up, up, enter}, "one"},
        {"Ctrl-P and Ctrl-N", {"\x10", "\x10", "\x0e", enter}, "two"},
        {"down past the newest gives back the typed line", typed("new") + Keys{up, up, down, down, enter},
         "new"},
        {"down at the typed line does nothing", typed("new") + Keys{down, enter}, "new"},
        {"a recalled line can be edited", {up, left, "X", enter}, "twXo"},
        {"edits last while walking", {up, "!", up, down, enter}, "two!"},
        {"the typed line keeps its edits too", typed("ne") + Keys{up, down, "w", enter}, "new"},
        {"the cursor goes to the end of a recalled line", typed("abcdef") + Keys{home, up, "X", enter},
         "twoX"},
    };
    for (const LineCase& each : cases) {
        LineEditor editor = editorAfter(each.keys, history);
        EXPECT_EQ(editor.text(), each.line) << each.name;
    }
    // The editor worked on its own copy.
    EXPECT_EQ(history.lines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(editorAfter({up, enter}).text(), "") << "an empty history";
}

TEST(LineEditor, HistoryKeepsEnteredLinesButNotEmptyOrRepeatedOnes) {
    LineHistory history = historyOf({"a", "", "b", "b", "a"});
    EXPECT_EQ(history.lines(), (std::vector<std::string>{"a", "b", "a"}));
    for (size_t count = 0; count < LineHistory::capacity + 5; ++count)
        history.add(std::to_string(count));
    ASSERT_EQ(history.lines().size(), LineHistory::capacity);
    EXPECT_EQ(history.lines().front(), "5");
    EXPECT_EQ(history.lines().back(), std::to_string(LineHistory::capacity + 4));
}

TEST(LineEditor, CtrlDOnAnEmptyLineIsTheEndOfInput) {
    struct Case {
        const char* name;
        Keys keys;
        EditState state;
        std::string text;
    };
    const Case cases[] = {
        {"at once", {ctrlD}, EditState::EndOfInput, ""},
        {"after the line was emptied", typed("ab") + Keys{backspace, backspace, ctrlD}, EditState::EndOfInput,
         ""},
        {"keys after the end are ignored", {ctrlD, "x", enter}, EditState::EndOfInput, ""},
        {"not on a line with text", typed("ab") + Keys{home, ctrlD}, EditState::Editing, "b"},
        {"keys after Enter are ignored", typed("ab") + Keys{enter, "x", ctrlD}, EditState::Finished, "ab"},
        {"still editing", typed("ab"), EditState::Editing, "ab"},
        {"a character not complete yet counts", typed("\xc3"), EditState::Editing, "\xc3"},
        {"at the cursor", typed("ab") + Keys{left, "\xc3"}, EditState::Editing,
         "a\xc3"
         "b"},
    };
    for (const Case& each : cases) {
        LineEditor editor = editorAfter(each.keys);
        EXPECT_EQ(editor.state(), each.state) << each.name;
        EXPECT_EQ(editor.text(), each.text) << each.name;
    }
    LineEditor editor(LineHistory(), ScreenGeometry{80, 2});
    EXPECT_EQ(editor.press(ctrlD), "") << "the end of input writes nothing";
    EXPECT_EQ(editor.press("x"), "");
}

// Ctrl-C reaches the editor only where the terminal lets it through (the
// continuation lines of a shell entry); there it drops the line, which stays
// on the screen marked "^C", and the cursor goes to the next row.
TEST(LineEditor, CtrlCCancelsOnlyWhereItIsLetThrough) {
    const std::string ctrlC = "\x03";
    LineEditor cancelling(LineHistory(), ScreenGeometry{80, 4}, Interrupt::Cancels);
    for (const std::string& key : typed("abc") + Keys{left})
        cancelling.press(key);
    EXPECT_EQ(cancelling.press(ctrlC), "\x1b[1C^C\r\n");
    EXPECT_EQ(cancelling.state(), EditState::Cancelled);
    EXPECT_EQ(cancelling.press("x"), "") << "keys after Ctrl-C are ignored";
    EXPECT_EQ(cancelling.press(enter), "");
    EXPECT_EQ(cancelling.state(), EditState::Cancelled);

    LineEditor empty(LineHistory(), ScreenGeometry{80, 4}, Interrupt::Cancels);
    EXPECT_EQ(empty.press(ctrlC), "^C\r\n");
    EXPECT_EQ(empty.state(), EditState::Cancelled);

    // The usual editor ignores it like other control keys.
    LineEditor editor = editorAfter(typed("ab") + Keys{ctrlC, "c", enter});
    EXPECT_EQ(editor.state(), EditState::Finished);
    EXPECT_EQ(editor.text(), "abc");
}

// --- What the screen shows ---------------------------------------------------------

// The exact bytes of the common steps: relative moves only, never a carriage
// return that would go back into the prompt, never the prompt itself.
TEST(LineEditor, WritesOnlyRelativeMovesAndItsOwnText) {
    struct Step {
        std::string key;
        std::string written;
    };
    const std::vector<Step> steps = {
        {"a", "a"},
        {"b", "b"},
        {left, "\x1b[1D"},
        {"X", "\x1b[1DaXb\x1b[K\x1b[1D"},
        {home, "\x1b[2D"},
        {home, ""},
        {deleteKey, "Xb\x1b[K\x1b[2D"},
        {endKey, "\x1b[2C"},
        {backspace, "\x1b[2DX\x1b[K"},
        {enter, "\r\n"},
    };
    for (ScreenGeometry geometry : {ScreenGeometry{80, 2}, ScreenGeometry{0, std::nullopt}}) {
        LineEditor editor(LineHistory(), geometry);
        for (const Step& step : steps)
            EXPECT_EQ(editor.press(step.key), step.written) << testing::PrintToString(step.key);
    }
    LineEditor editor(LineHistory(), ScreenGeometry{80, 2});
    editor.press("abc");
    editor.press(home);
    EXPECT_EQ(editor.press(enter), "\x1b[3C\r\n") << "Enter leaves the cursor after the whole line";
}

struct ScreenCase {
    const char* name;
    Keys keys;
};

// Runs each key through an editor and a test terminal that shows `prompt`
// first, and checks after every key that the terminal shows the prompt and
// the line exactly as plain typing would, with the cursor where it belongs,
// and that nothing touched the prompt.
void checkScreen(const ScreenCase& each, int width, const std::string& prompt, bool geometryKnown,
                 const LineHistory& history) {
    SCOPED_TRACE(std::string(each.name) + ", width " + std::to_string(width) + ", prompt " +
                 testing::PrintToString(prompt) + (geometryKnown ? "" : ", geometry unknown"));
    TestTerminal terminal(width);
    terminal.write(prompt);
    terminal.protectUpToCursor();
    ScreenGeometry geometry = geometryKnown ? ScreenGeometry{width, terminal.column()} : ScreenGeometry{};
    LineEditor editor(history, geometry);
    for (size_t index = 0; index < each.keys.size(); ++index) {
        terminal.write(editor.press(each.keys[index]));
        // A character whose last bytes are still to come is not shown yet.
        auto isContinuation = [](const std::string& key) {
            return key.size() == 1 && (static_cast<unsigned char>(key[0]) & 0xC0) == 0x80;
        };
        if (index + 1 < each.keys.size() && isContinuation(each.keys[index + 1]))
            continue;
        Expected expected = plainlyTyped(width, prompt, editor.text(), editor.cursor());
        EXPECT_EQ(terminal.rows(), expected.rows) << "after key " << index;
        EXPECT_EQ(terminal.cursor(), expected.cursor) << "after key " << index;
    }
    EXPECT_EQ(terminal.faults(), std::vector<std::string>());
}

const std::string colouredPrompt = "\x1b[34m~/w\x1b[31m !\x1b[0m $ "; // 7 columns

const std::vector<ScreenCase>& screenCases() {
    const std::string sun = "\xe6\x97\xa5";
    const std::string grin = "\xf0\x9f\x98\x80";
    static const std::vector<ScreenCase> cases = {
        {"typing and editing", typed("hello world") + repeated(left, 3) +
                                   Keys{"X", backspace, home, deleteKey, endKey, "!", ctrlU, "a"}},
        {"wide and combining characters",
         typed(sun + "a" + grin + "e\xcc\x81" + sun + sun) + repeated(left, 4) +
             Keys{"b", backspace, backspace, home, right, "c", endKey, backspace}},
        {"a line wrapped over rows",
         typed("abcdefghijklmnopqrstuvwxyz0123") + repeated(left, 14) +
             Keys{"X", "Y", home, "Z", deleteKey, endKey, backspace, ctrlA, ctrlK}},
        {"history of longer and shorter lines", {up, up, down, up, up, up, down, down, "z"}},
        {"filling rows to the margin", typed("abcdefghijklmnopqrstuvwx") + repeated(backspace, 6) +
                                           typed("123456789") + repeated(left, 9) + repeated(right, 9)},
        {"wide characters at the margin", typed("ab" + sun + sun + sun + sun + sun + sun + sun) +
                                              repeated(left, 8) +
                                              Keys{"x", backspace, endKey, backspace, "yz"}},
        {"tab shown in caret form", typed("a\tb") + Keys{left, left, backspace, "c"}},
    };
    return cases;
}

TEST(LineEditor, TheScreenShowsThePromptAndTheLine) {
    const LineHistory history = historyOf({"a long line that takes more than one row", "x"});
    for (const ScreenCase& each : screenCases())
        for (int width : {80, 17, 11, 10})
            for (const std::string& prompt : {std::string("> "), colouredPrompt})
                checkScreen(each, width, prompt, true, history);
}

TEST(LineEditor, WithoutAKnownGeometryLinesThatFitAreShownRight) {
    const LineHistory history = historyOf({"a longer line", "x"});
    for (const ScreenCase& each : screenCases())
        checkScreen(each, 120, colouredPrompt, false, history);
}

TEST(LineEditor, EnterAndTheSignalEpilogueLeaveTheCursorAfterTheLine) {
    for (int width : {80, 12, 8}) {
        SCOPED_TRACE(width);
        for (const std::string& text :
             {std::string("abcdefghijklmnopq"), std::string("abcdef"), std::string()}) {
            TestTerminal terminal(width);
            terminal.write("> ");
            terminal.protectUpToCursor();
            LineEditor editor(LineHistory(), ScreenGeometry{width, 2});
            terminal.write(editor.press(text));
            terminal.write(editor.press(home));
            TestTerminal copy = terminal;
            copy.write(editor.cursorToEnd());
            EXPECT_EQ(copy.cursor(), plainlyTyped(width, "> ", text, text.size()).cursor) << text;
            // And back, when the process did not stop after all.
            LineEditor moved = editor;
            copy.write(moved.cursorMovedToEnd());
            EXPECT_EQ(copy.cursor(), (std::pair{0, 2})) << text;
            terminal.write(editor.press(enter));
            // The next output starts on the row after the line, at its start.
            Expected expected = plainlyTyped(width, "> ", text + "\r\n", text.size() + 2);
            EXPECT_EQ(terminal.cursor(), expected.cursor) << text;
            EXPECT_EQ(terminal.rows(), expected.rows) << text;
            EXPECT_EQ(terminal.faults(), std::vector<std::string>());
        }
    }
}

TEST(LineEditor, RedrawHereShowsTheLineWhereTheCursorIsNow) {
    TestTerminal terminal(20);
    terminal.write("> ");
    terminal.protectUpToCursor();
    LineEditor editor(LineHistory(), ScreenGeometry{20, 2});
    terminal.write(editor.press("some text"));
    terminal.write(editor.press(left));
    // Stopped and continued: the shell wrote its lines, and the cursor is at
    // the start of a fresh row.
    terminal.write("\r\n[1]+ Stopped\r\nbrix\r\n");
    terminal.protectUpToCursor();
    terminal.write(editor.redrawHere(ScreenGeometry{20, 0}));
    terminal.write(editor.press("X"));
    EXPECT_EQ(terminal.rows().back(), "some texXt");
    EXPECT_EQ(terminal.cursor(), (std::pair{3, 9}));
    EXPECT_EQ(terminal.faults(), std::vector<std::string>());
}

TEST(LineEditor, CursorReportIsFoundAmongTypedKeys) {
    struct Case {
        std::string bytes;
        std::optional<int> column;
        std::string rest;
    };
    const Case cases[] = {
        {"\x1b[12;5R", 4, ""},
        {"\x1b[1;1R", 0, ""},
        {"ab\x1b[3;80Rcd", 79, "abcd"},
        {"\x1b[A\x1b[3;7R", 6, "\x1b[A"},
        {"\x1b[1;5\x1b[2;3Rx", 2, "\x1b[1;5x"},
        {"\x1b[3;7", std::nullopt, "\x1b[3;7"},
        {"\x1b[;5R", std::nullopt, "\x1b[;5R"},
        {"\x1b[3;0R", std::nullopt, "\x1b[3;0R"},
        {"\x1b[3R", std::nullopt, "\x1b[3R"},
        {"typed", std::nullopt, "typed"},
        {"", std::nullopt, ""},
    };
    for (const Case& each : cases) {
        std::string bytes = each.bytes;
        EXPECT_EQ(input::takeCursorReport(bytes), each.column) << testing::PrintToString(each.bytes);
        EXPECT_EQ(bytes, each.rest) << testing::PrintToString(each.bytes);
    }
}

// --- input at a real (pseudo-)terminal ---------------------------------------------

// A child process whose standard input and output are the slave side of a
// pseudo-terminal that is its controlling terminal; the test plays the
// terminal on the master side. The child prints a prompt, calls readLine for
// each line and reports each line, the terminal's mode being back as it was,
// on a pipe.
class TerminalSession {
public:
    // Whether the lines are read by a job that Ctrl-Z can stop.
    enum class Control { Plain, JobControl };

    // `lines` is the count of readLine calls the child makes.
    explicit TerminalSession(int lines, Control control = Control::Plain) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        const char* name = ::ptsname(master_);
        if (!name || ::pipe(report_) != 0)
            return;
        std::string slaveName = name;
        slave_ = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        if (slave_ < 0 || ::tcgetattr(slave_, &initialMode_) != 0)
            return;
        brix::value::output::flush();
        std::fflush(stdout);
        child_ = ::fork();
        if (child_ == 0)
            runChild(slaveName, lines, control);
        ::close(report_[1]);
    }
    ~TerminalSession() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        for (int descriptor : {master_, slave_, report_[0]})
            if (descriptor >= 0)
                ::close(descriptor);
    }
    bool ready() const { return child_ > 0 && slave_ >= 0; }

    // Reads what the child writes until its `count`-th request for the
    // cursor's position (at most a few seconds); false if it does not come.
    bool waitForRequest(int count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (requests() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            readScreen(50);
        }
        return true;
    }
    void send(std::string_view bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Answers a request as a terminal would, the cursor being in `column`.
    void answer(int column) { send("\x1b[1;" + std::to_string(column + 1) + "R"); }

    // Reads what the child writes until the screen holds `text` `count`
    // times (at most a few seconds); false if it does not come.
    bool waitForScreen(std::string_view text, int count = 1) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto occurrences = [&] {
            int found = 0;
            for (size_t at = screen_.find(text); at != std::string::npos; at = screen_.find(text, at + 1))
                ++found;
            return found;
        };
        while (occurrences() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            readScreen(50);
        }
        return true;
    }

    // Waits until the terminal's line editing is off (at most a few seconds).
    bool waitForRawMode() const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        termios mode{};
        while (::tcgetattr(slave_, &mode) == 0 && (mode.c_lflag & ICANON) != 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            ::usleep(1000);
        }
        return true;
    }

    // Reads what the child wrote, waiting at most `milliseconds` for each
    // piece.
    void readScreen(int milliseconds) {
        for (;;) {
            pollfd request{master_, POLLIN, 0};
            if (::poll(&request, 1, milliseconds) <= 0)
                return;
            char block[4096];
            ssize_t count = ::read(master_, block, sizeof block);
            if (count <= 0)
                return;
            screen_.append(block, static_cast<size_t>(count));
        }
    }
    const std::string& screen() const { return screen_; }

    // The child's reports (one line each: "line" and the bytes of the line,
    // or "mode restored" / "mode changed") and its exit status.
    std::string reports(int& status) {
        std::string all;
        char block[4096];
        for (ssize_t count; (count = ::read(report_[0], block, sizeof block)) > 0;)
            all.append(block, static_cast<size_t>(count));
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
        return all;
    }

    int slave() const { return slave_; }
    // The terminal's mode before the child started.
    const termios& initialMode() const { return initialMode_; }

private:
    int requests() const {
        int count = 0;
        for (size_t at = screen_.find("\x1b[6n"); at != std::string::npos;
             at = screen_.find("\x1b[6n", at + 1))
            ++count;
        return count;
    }

    [[noreturn]] void runChild(const std::string& slaveName, int lines, Control control) {
        ::close(report_[0]);
        ::close(slave_);
        ::setsid();
        int slave = ::open(slaveName.c_str(), O_RDWR);
        if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0)
            std::_Exit(90);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        ::setenv("TERM", "xterm", 1);
        winsize size{};
        size.ws_col = 40;
        size.ws_row = 10;
        ::ioctl(STDIN_FILENO, TIOCSWINSZ, &size);
        termios before{};
        ::tcgetattr(STDIN_FILENO, &before);
        if (control == Control::JobControl)
            superviseJob(before);
        // As brix's main does: a signal that ends the process puts the
        // terminal right first.
        brix::term::installEndingSignalHandlers();
        brix::term::unblockEndingSignals();
        input::restart();
        for (int count = 0; count < lines; ++count) {
            brix::value::output::write("\x1b[32mp\x1b[0m> ");
            std::string line = input::readLine();
            report("line " + line + "\n" + modeReport(before));
        }
        brix::value::output::flush();
        std::_Exit(7);
    }

    static std::string modeReport(const termios& before) {
        termios now{};
        ::tcgetattr(STDIN_FILENO, &now);
        bool restored = now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag;
        return restored ? "mode restored\n" : "mode changed\n";
    }

    void report(const std::string& text) const {
        if (::write(report_[1], text.data(), text.size()) < 0)
            std::_Exit(91);
    }

    // Plays the shell's part for Ctrl-Z: the lines are read by a job of
    // its own (a process group in the foreground, not orphaned, so that
    // Ctrl-Z stops it). Each time the job stops, this reports the terminal's
    // mode, writes a line as a shell would and continues the job. Returns
    // only in the job.
    void superviseJob(const termios& before) {
        pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            ::signal(SIGTTOU, SIG_IGN);
            ::tcsetpgrp(STDIN_FILENO, ::getpid());
            ::signal(SIGTTOU, SIG_DFL);
            return;
        }
        ::setpgid(job, job);
        for (;;) {
            int status = 0;
            if (::waitpid(job, &status, WUNTRACED) < 0)
                std::_Exit(92);
            if (WIFEXITED(status))
                std::_Exit(WEXITSTATUS(status));
            if (WIFSIGNALED(status))
                std::_Exit(100 + WTERMSIG(status));
            report("stopped, " + modeReport(before));
            std::string_view shellLine = "\r\n[stopped]\r\n";
            if (::write(STDOUT_FILENO, shellLine.data(), shellLine.size()) < 0)
                std::_Exit(93);
            ::kill(job, SIGCONT);
        }
    }

    int master_ = -1;
    int slave_ = -1;
    int report_[2] = {-1, -1};
    pid_t child_ = -1;
    termios initialMode_{};
    std::string screen_;
};

TEST(LineEditorAtATerminal, LinesAreEditedRecalledAndTheModeRestored) {
    TerminalSession session(2);
    if (!session.ready())
        GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(session.waitForRequest(1));
    // Keys typed before the answer arrive are kept for the editor.
    session.send("helo");
    session.answer(3);
    session.send(left + "l" + endKey + " w\xc3\xb6rld" + enter);
    ASSERT_TRUE(session.waitForRequest(2));
    session.answer(3);
    session.send(up + home + deleteKey + "H" + enter);
    int status = 0;
    std::string reports = session.reports(status);
    EXPECT_EQ(reports, "line hello w\xc3\xb6rld\nmode restored\nline Hello w\xc3\xb6rld\nmode restored\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    session.readScreen(100);
    TestTerminal terminal(40);
    terminal.write(session.screen());
    EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"p> hello w\xc3\xb6rld", "p> Hello w\xc3\xb6rld"}));
    EXPECT_EQ(terminal.faults(), std::vector<std::string>());
}

TEST(LineEditorAtATerminal, ATerminalThatDoesNotReportTheCursorStillEdits) {
    TerminalSession session(2);
    if (!session.ready())
        GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(session.waitForRequest(1));
    session.send("abc" + left + backspace + enter);
    // The terminal is not asked again once it kept silent: the second line
    // is typed once the terminal is raw for it.
    ASSERT_TRUE(session.waitForScreen("\n\x1b[32mp\x1b[0m> "));
    ASSERT_TRUE(session.waitForRawMode());
    session.send("xy" + enter);
    int status = 0;
    EXPECT_EQ(session.reports(status), "line ac\nmode restored\nline xy\nmode restored\n");
    session.readScreen(100);
    EXPECT_EQ(session.screen().find("\x1b[6n", session.screen().find("\x1b[6n") + 1), std::string::npos);
}

TEST(LineEditorAtATerminal, CtrlDOnAnEmptyLineEndsTheInput) {
    TerminalSession session(2);
    if (!session.ready())
        GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(session.waitForRequest(1));
    session.answer(3);
    session.send(ctrlD);
    int status = 0;
    // The first call gives "", the next one ends the process with status 0.
    EXPECT_EQ(session.reports(status), "line \nmode restored\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(LineEditorAtATerminal, CtrlCEndsTheProcessWithTheModeRestored) {
    TerminalSession session(1);
    if (!session.ready())
        GTEST_SKIP() << "no pseudo-terminal available";
    const termios& before = session.initialMode();
    ASSERT_TRUE(session.waitForRequest(1));
    session.answer(3);
    session.send("abc" + home);
    ASSERT_TRUE(session.waitForScreen("\x1b[3D"));
    session.send("\x03");
    int status = 0;
    EXPECT_EQ(session.reports(status), "");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    termios after{};
    ASSERT_EQ(::tcgetattr(session.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    // The cursor was taken past the line before the process ended.
    session.readScreen(100);
    TestTerminal terminal(40);
    terminal.write(session.screen());
    EXPECT_EQ(terminal.cursor(), (std::pair{0, 6}));
}

TEST(LineEditorAtATerminal, CtrlZStopsWithTheModeRestoredAndTheLineComesBack) {
    TerminalSession session(1, TerminalSession::Control::JobControl);
    if (!session.ready())
        GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(session.waitForRequest(1));
    session.answer(3);
    session.send("abc" + left);
    ASSERT_TRUE(session.waitForScreen("\x1b[1D"));
    session.send("\x1a");
    // Continued, the editor asks where the cursor is now and draws the line
    // there.
    ASSERT_TRUE(session.waitForRequest(2));
    session.answer(0);
    session.send("X" + enter);
    int status = 0;
    EXPECT_EQ(session.reports(status), "stopped, mode restored\nline abXc\nmode restored\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    session.readScreen(100);
    TestTerminal terminal(40);
    terminal.write(session.screen());
    EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"p> abc", "[stopped]", "abXc"}));
}

TEST(LineEditorAtATerminal, CtrlZThatDoesNotStopLeavesTheLineAsItWas) {
    // The child's process group has no shell to come back to, so Ctrl-Z does
    // not stop it.
    TerminalSession session(1);
    if (!session.ready())
        GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(session.waitForRequest(1));
    session.answer(3);
    session.send("abc" + left);
    ASSERT_TRUE(session.waitForScreen("\x1b[1D"));
    session.send("\x1a");
    // To the end of the line for a shell's message, and back.
    ASSERT_TRUE(session.waitForScreen("\x1b[1D", 2));
    session.send("X" + enter);
    int status = 0;
    EXPECT_EQ(session.reports(status), "line abXc\nmode restored\n");
    session.readScreen(100);
    TestTerminal terminal(40);
    terminal.write(session.screen());
    EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"p> abXc"}));
}

} // namespace
