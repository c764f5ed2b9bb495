#include "term/line_editor.h"

#include <algorithm>
#include <array>
#include <climits>

#include "term/input.h"

namespace brix::term {

namespace {

constexpr char escape = '\x1b';

// The editing keys as input::keyCodes gives them: the cursor-key prefix and
// the key's own code.
constexpr unsigned char cursorKeyPrefix = 224;
constexpr unsigned char keyUp = 72;
constexpr unsigned char keyDown = 80;
constexpr unsigned char keyLeft = 75;
constexpr unsigned char keyRight = 77;
constexpr unsigned char keyHome = 71;
constexpr unsigned char keyEnd = 79;
constexpr unsigned char keyDelete = 83;

// The byte that Ctrl and `letter` send.
constexpr unsigned char control(char letter) { return static_cast<unsigned char>(letter & 0x1F); }
// What a byte that is no valid UTF-8 looks like on the screen: U+FFFD, as a
// UTF-8 terminal would show it anyway, but with a known width of 1.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// --- Character widths ------------------------------------------------------

struct Range {
    char32_t first;
    char32_t last;
};

// Code points that take no column of their own: combining marks, joiners and
// variation selectors. They belong to the character before them.
constexpr std::array zeroWidth{
    Range{0x0300, 0x036F},   Range{0x0483, 0x0489},   Range{0x0591, 0x05BD},   Range{0x05BF, 0x05BF},
    Range{0x05C1, 0x05C2},   Range{0x05C4, 0x05C5},   Range{0x05C7, 0x05C7},   Range{0x0610, 0x061A},
    Range{0x064B, 0x065F},   Range{0x0670, 0x0670},   Range{0x06D6, 0x06DC},   Range{0x06DF, 0x06E4},
    Range{0x06E7, 0x06E8},   Range{0x06EA, 0x06ED},   Range{0x0900, 0x0902},   Range{0x093A, 0x093A},
    Range{0x093C, 0x093C},   Range{0x0941, 0x0948},   Range{0x094D, 0x094D},   Range{0x0951, 0x0957},
    Range{0x0E31, 0x0E31},   Range{0x0E34, 0x0E3A},   Range{0x0E47, 0x0E4E},   Range{0x1AB0, 0x1AFF},
    Range{0x1DC0, 0x1DFF},   Range{0x200B, 0x200F},   Range{0x202A, 0x202E},   Range{0x2060, 0x2064},
    Range{0x20D0, 0x20FF},   Range{0x302A, 0x302D},   Range{0x3099, 0x309A},   Range{0xFE00, 0xFE0F},
    Range{0xFE20, 0xFE2F},   Range{0xFEFF, 0xFEFF},   Range{0x1F3FB, 0x1F3FF}, Range{0xE0001, 0xE0001},
    Range{0xE0020, 0xE007F}, Range{0xE0100, 0xE01EF},
};

// Code points that take two columns: East Asian wide and full-width forms and
// the emoji blocks.
constexpr std::array doubleWidth{
    Range{0x1100, 0x115F},   Range{0x231A, 0x231B},   Range{0x2329, 0x232A},   Range{0x23E9, 0x23EC},
    Range{0x23F0, 0x23F0},   Range{0x23F3, 0x23F3},   Range{0x25FD, 0x25FE},   Range{0x2614, 0x2615},
    Range{0x2648, 0x2653},   Range{0x267F, 0x267F},   Range{0x2693, 0x2693},   Range{0x26A1, 0x26A1},
    Range{0x26AA, 0x26AB},   Range{0x26BD, 0x26BE},   Range{0x26C4, 0x26C5},   Range{0x26CE, 0x26CE},
    Range{0x26D4, 0x26D4},   Range{0x26EA, 0x26EA},   Range{0x26F2, 0x26F3},   Range{0x26F5, 0x26F5},
    Range{0x26FA, 0x26FA},   Range{0x26FD, 0x26FD},   Range{0x2705, 0x2705},   Range{0x270A, 0x270B},
    Range{0x2728, 0x2728},   Range{0x274C, 0x274C},   Range{0x274E, 0x274E},   Range{0x2753, 0x2755},
    Range{0x2757, 0x2757},   Range{0x2795, 0x2797},   Range{0x27B0, 0x27B0},   Range{0x27BF, 0x27BF},
    Range{0x2B1B, 0x2B1C},   Range{0x2B50, 0x2B50},   Range{0x2B55, 0x2B55},   Range{0x2E80, 0x3029},
    Range{0x302E, 0x303E},   Range{0x3041, 0x3098},   Range{0x309B, 0x33FF},   Range{0x3400, 0x4DBF},
    Range{0x4E00, 0xA4CF},   Range{0xA960, 0xA97F},   Range{0xAC00, 0xD7A3},   Range{0xF900, 0xFAFF},
    Range{0xFE10, 0xFE19},   Range{0xFE30, 0xFE6F},   Range{0xFF00, 0xFF60},   Range{0xFFE0, 0xFFE6},
    Range{0x16FE0, 0x16FE4}, Range{0x17000, 0x18AFF}, Range{0x1B000, 0x1B2FF}, Range{0x1F004, 0x1F004},
    Range{0x1F0CF, 0x1F0CF}, Range{0x1F18E, 0x1F18E}, Range{0x1F191, 0x1F19A}, Range{0x1F200, 0x1F202},
    Range{0x1F210, 0x1F23B}, Range{0x1F240, 0x1F248}, Range{0x1F250, 0x1F251}, Range{0x1F260, 0x1F265},
    Range{0x1F300, 0x1F3FA}, Range{0x1F400, 0x1F64F}, Range{0x1F680, 0x1F6FF}, Range{0x1F7E0, 0x1F7EB},
    Range{0x1F90C, 0x1F9FF}, Range{0x1FA70, 0x1FAFF}, Range{0x20000, 0x2FFFD}, Range{0x30000, 0x3FFFD},
};

template <size_t count> bool inRanges(char32_t codePoint, const std::array<Range, count>& ranges) {
    auto after = std::upper_bound(ranges.begin(), ranges.end(), codePoint,
                                  [](char32_t point, const Range& range) { return point < range.first; });
    return after != ranges.begin() && codePoint <= std::prev(after)->last;
}

// The columns a printable code point takes.
int columnsOf(char32_t codePoint) {
    if (codePoint < 0x300)
        return 1;
    if (inRanges(codePoint, zeroWidth))
        return 0;
    return inRanges(codePoint, doubleWidth) ? 2 : 1;
}

// --- UTF-8 -------------------------------------------------------------------

// How many bytes a UTF-8 sequence that starts with `lead` has; 1 for a byte
// that starts no sequence of several bytes.
size_t announcedLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

struct Decoded {
    size_t length;
    char32_t codePoint;
};

// The valid UTF-8 character at `position`; nothing when the bytes there are
// none (a stray byte, a cut sequence, an overlong form or a surrogate).
std::optional<Decoded> decodeAt(std::string_view text, size_t position) {
    auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80)
        return Decoded{1, lead};
    size_t length = announcedLength(lead);
    if (length == 1 || position + length > text.size())
        return std::nullopt;
    char32_t codePoint = lead & (0xFF >> (length + 1));
    for (size_t index = 1; index < length; ++index) {
        auto byte = static_cast<unsigned char>(text[position + index]);
        if (!isContinuation(byte))
            return std::nullopt;
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return std::nullopt;
    return Decoded{length, codePoint};
}

// --- Layout ------------------------------------------------------------------

// What the cursor steps over: a character and the combining marks after it,
// the bytes it stands for in the line, how it is shown and in how many columns.
struct Glyph {
    size_t start;
    size_t length;
    std::string shown;
    int columns;
    // Shown as several narrow characters (the caret form), which the
    // terminal may wrap between.
    bool narrowParts = false;
};

std::vector<Glyph> glyphsOf(std::string_view text) {
    std::vector<Glyph> glyphs;
    for (size_t position = 0; position < text.size();) {
        std::optional<Decoded> decoded = decodeAt(text, position);
        if (!decoded) {
            glyphs.push_back({position, 1, std::string(replacement), 1});
            ++position;
            continue;
        }
        char32_t point = decoded->codePoint;
        std::string_view bytes = text.substr(position, decoded->length);
        Glyph glyph{position, decoded->length, std::string(bytes), 1};
        if (point < 0x20 || point == 0x7F) {
            // Control characters (only Tab gets into a line) in caret form,
            // so that they cannot move the terminal's cursor on their own.
            glyph.shown = {'^', static_cast<char>(point ^ 0x40)};
            glyph.columns = 2;
            glyph.narrowParts = true;
        } else if (point >= 0x80 && point < 0xA0) {
            // C1 controls would be commands to some terminals.
            glyph.shown = replacement;
        } else {
            glyph.columns = columnsOf(point);
        }
        if (glyph.columns == 0 && !glyphs.empty()) {
            glyphs.back().length += glyph.length;
            glyphs.back().shown += glyph.shown;
        } else {
            glyphs.push_back(std::move(glyph));
        }
        position += decoded->length;
    }
    return glyphs;
}

// A position on the screen: the row counted from the row the text starts in,
// and the column.
struct Place {
    int row = 0;
    int column = 0;
    bool operator==(const Place&) const = default;
};

// A text laid out on the screen: its glyphs, where each of them starts
// (followed by where the text ends), and what is written to show it.
struct Layout {
    std::vector<Glyph> glyphs;
    std::vector<Place> places;
    std::string shown;
    // The text fills its last row to the margin. The terminal then holds the
    // cursor on the last column until something more is written; the editor
    // writes CR LF, so that the cursor is truly at the start of the next row
    // and relative moves work from there.
    bool endsAtMargin = false;
};

// Whether the geometry says where the text starts on a row of known width.
bool knows(const ScreenGeometry& geometry) {
    return geometry.width > 0 && geometry.startColumn && *geometry.startColumn >= 0 &&
           *geometry.startColumn < geometry.width;
}

Layout layOut(std::string_view text, const ScreenGeometry& geometry) {
    Layout layout;
    layout.glyphs = glyphsOf(text);
    // Without a known geometry, columns count from the start of the text on
    // one endless row.
    bool known = knows(geometry);
    int width = known ? geometry.width : INT_MAX;
    int row = 0;
    int column = known ? *geometry.startColumn : 0;
    for (const Glyph& glyph : layout.glyphs) {
        if (glyph.narrowParts) {
            for (int part = 0; part < glyph.columns; ++part) {
                if (column >= width) {
                    ++row;
                    column = 0;
                }
                if (part == 0)
                    layout.places.push_back({row, column});
                ++column;
            }
            layout.shown += glyph.shown;
            continue;
        }
        // The terminal wraps before a glyph that does not fit any more; a
        // wide one that would start in the last column goes to the next row
        // whole. The column it leaves is written blank, so that no older
        // text stays there.
        if (glyph.columns > 0 && column > 0 && column + glyph.columns > width) {
            layout.shown.append(static_cast<size_t>(std::max(width - column, 0)), ' ');
            ++row;
            column = 0;
        }
        layout.places.push_back({row, column});
        column += glyph.columns;
        layout.shown += glyph.shown;
    }
    layout.endsAtMargin = column >= width;
    layout.places.push_back(layout.endsAtMargin ? Place{row + 1, 0} : Place{row, column});
    return layout;
}

// The index of the glyph that starts at byte `offset` (the count of glyphs
// at the end of the text): the first glyph that does not start before it.
size_t glyphAt(const Layout& layout, size_t offset) {
    auto found = std::find_if(layout.glyphs.begin(), layout.glyphs.end(),
                              [offset](const Glyph& glyph) { return glyph.start >= offset; });
    return static_cast<size_t>(found - layout.glyphs.begin());
}

// Where the text starts: the column where input began.
Place startOf(const ScreenGeometry& geometry) { return {0, knows(geometry) ? *geometry.startColumn : 0}; }

// Where the cursor is shown at byte `offset` of a laid-out text.
Place placeOf(const Layout& layout, size_t offset) { return layout.places[glyphAt(layout, offset)]; }

std::string controlSequence(int count, char final) { return "\x1b[" + std::to_string(count) + final; }

// The relative moves from one place to another: up or down, then sideways.
// Moving relative to the text is what keeps the editor free of knowing
// anything about the prompt before it.
std::string move(Place from, Place to) {
    std::string bytes;
    if (to.row < from.row)
        bytes += controlSequence(from.row - to.row, 'A');
    else if (to.row > from.row)
        bytes += controlSequence(to.row - from.row, 'B');
    if (to.column < from.column)
        bytes += controlSequence(from.column - to.column, 'D');
    else if (to.column > from.column)
        bytes += controlSequence(to.column - from.column, 'C');
    return bytes;
}

} // namespace

// --- LineHistory -----------------------------------------------------------------

void LineHistory::add(std::string_view line) {
    if (line.empty() || (!lines_.empty() && lines_.back() == line))
        return;
    if (lines_.size() == capacity)
        lines_.erase(lines_.begin());
    lines_.emplace_back(line);
}

// --- LineEditor ------------------------------------------------------------------

LineEditor::LineEditor(const LineHistory& history, ScreenGeometry geometry, Interrupt interrupt)
    : entries_(history.lines()), geometry_(geometry), interrupt_(interrupt) {
    entries_.emplace_back();
    entry_ = entries_.size() - 1;
}

std::string LineEditor::text() const {
    std::string line = buffer_;
    line.insert(cursor_, partial_);
    return line;
}

std::string LineEditor::press(std::string_view key) {
    if (state_ != EditState::Editing || key.empty())
        return std::string();
    if (key.size() > 1 && key[0] == escape) {
        flushPartial();
        std::string codes = keyCodes(key);
        if (codes.size() == 2 && static_cast<unsigned char>(codes[0]) == cursorKeyPrefix) {
            switch (static_cast<unsigned char>(codes[1])) {
            case keyUp: recall(-1); break;
            case keyDown: recall(1); break;
            case keyLeft: moveLeft(); break;
            case keyRight: moveRight(); break;
            case keyHome: cursor_ = 0; break;
            case keyEnd: cursor_ = buffer_.size(); break;
            case keyDelete: deleteUnder(); break;
            default: break;
            }
        }
        return refresh();
    }
    for (char each : key) {
        auto byte = static_cast<unsigned char>(each);
        if (byte >= 0x20 && byte != 0x7F) {
            typeByte(byte);
            continue;
        }
        flushPartial();
        switch (byte) {
        case control('A'): cursor_ = 0; break;
        case control('B'): moveLeft(); break;
        case control('C'):
            if (interrupt_ == Interrupt::Cancels) {
                // The line stays on the screen as typed, marked as dropped.
                std::string bytes = refresh() + cursorToEnd() + "^C\r\n";
                state_ = EditState::Cancelled;
                return bytes;
            }
            break;
        case control('D'):
            if (buffer_.empty()) {
                state_ = EditState::EndOfInput;
                return refresh();
            }
            deleteUnder();
            break;
        case control('E'): cursor_ = buffer_.size(); break;
        case control('F'): moveRight(); break;
        case control('H'): // Backspace, as some terminals send it.
        case 0x7F: deleteBefore(); break;
        case '\t': insert("\t"); break;
        case control('K'): buffer_.erase(cursor_); break;
        case control('N'): recall(1); break;
        case control('P'): recall(-1); break;
        case control('U'):
            buffer_.erase(0, cursor_);
            cursor_ = 0;
            break;
        case '\r':
        case '\n': {
            std::string bytes = refresh() + cursorToEnd();
            Layout layout = layOut(shownText_, geometry_);
            // A line that fills its last row has put the cursor on a new row
            // already.
            if (!layout.endsAtMargin)
                bytes += "\r\n";
            state_ = EditState::Finished;
            return bytes;
        }
        default: break; // Other control keys and a lone Esc do nothing.
        }
    }
    return refresh();
}

void LineEditor::typeByte(unsigned char byte) {
    if (!partial_.empty()) {
        if (isContinuation(byte)) {
            partial_ += static_cast<char>(byte);
            if (partial_.size() == announcedLength(static_cast<unsigned char>(partial_[0])))
                flushPartial();
            return;
        }
        flushPartial();
    }
    if (announcedLength(byte) > 1)
        partial_ = static_cast<char>(byte);
    else
        insert(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

void LineEditor::flushPartial() {
    if (partial_.empty())
        return;
    std::string bytes = std::move(partial_);
    partial_.clear();
    insert(bytes);
}

void LineEditor::insert(std::string_view bytes) {
    // Built anew rather than inserted in place: GCC 12's optimiser warns
    // falsely about overlapping copies in std::string::insert here.
    std::string joined;
    joined.reserve(buffer_.size() + bytes.size());
    joined.append(buffer_, 0, cursor_).append(bytes).append(buffer_, cursor_);
    buffer_ = std::move(joined);
    cursor_ += bytes.size();
    snapCursor();
}

void LineEditor::moveLeft() {
    Layout layout = layOut(buffer_, geometry_);
    size_t index = glyphAt(layout, cursor_);
    if (index > 0)
        cursor_ = layout.glyphs[index - 1].start;
}

void LineEditor::moveRight() {
    Layout layout = layOut(buffer_, geometry_);
    size_t index = glyphAt(layout, cursor_);
    if (index < layout.glyphs.size())
        cursor_ += layout.glyphs[index].length;
}

void LineEditor::deleteBefore() {
    size_t end = cursor_;
    moveLeft();
    buffer_.erase(cursor_, end - cursor_);
    snapCursor();
}

void LineEditor::deleteUnder() {
    Layout layout = layOut(buffer_, geometry_);
    size_t index = glyphAt(layout, cursor_);
    if (index < layout.glyphs.size())
        buffer_.erase(cursor_, layout.glyphs[index].length);
    snapCursor();
}

void LineEditor::recall(int step) {
    if ((step < 0 && entry_ == 0) || (step > 0 && entry_ + 1 == entries_.size()))
        return;
    entries_[entry_] = buffer_;
    entry_ = step < 0 ? entry_ - 1 : entry_ + 1;
    buffer_ = entries_[entry_];
    cursor_ = buffer_.size();
}

void LineEditor::snapCursor() {
    // An insertion can join the bytes after the cursor to the glyph before it
    // (a base character typed before a combining mark, a lead byte before
    // stray continuation bytes); the cursor then goes to the end of that
    // glyph.
    // OPTIMIZATION: only a continuation byte or a mark after the cursor can
    // do that, so pasted text at the end of a line is not laid out per byte.
    if (cursor_ >= buffer_.size())
        return;
    std::optional<Decoded> next = decodeAt(buffer_, cursor_);
    if (next && columnsOf(next->codePoint) != 0)
        return;
    Layout layout = layOut(buffer_, geometry_);
    size_t index = glyphAt(layout, cursor_);
    if (index > 0) {
        const Glyph& before = layout.glyphs[index - 1];
        cursor_ = std::max(cursor_, before.start + before.length);
    }
}

std::string LineEditor::cursorToEnd() const {
    Layout shown = layOut(shownText_, geometry_);
    return move(placeOf(shown, shownCursor_), shown.places.back());
}

std::string LineEditor::cursorMovedToEnd() {
    shownCursor_ = shownText_.size();
    return refresh();
}

void LineEditor::resize(int width) { geometry_.width = width; }

std::string LineEditor::redrawHere(ScreenGeometry geometry) {
    geometry_ = geometry;
    shownText_.clear();
    shownCursor_ = 0;
    return refresh();
}

std::string LineEditor::refresh() {
    Layout before = layOut(shownText_, geometry_);
    Layout after = layOut(buffer_, geometry_);
    Place cursorBefore = placeOf(before, shownCursor_);
    Place endBefore = before.places.back();
    Place cursorAfter = placeOf(after, cursor_);
    Place endAfter = after.places.back();
    std::string bytes;
    if (after.shown == before.shown) {
        bytes = move(cursorBefore, cursorAfter);
    } else if (cursorBefore == endBefore && !before.endsAtMargin && after.shown.starts_with(before.shown)) {
        // OPTIMIZATION: text typed at the end of the line is written as it
        // is; the terminal puts it where the whole line would.
        bytes = after.shown.substr(before.shown.size());
        if (after.endsAtMargin)
            bytes += "\r\n";
        bytes += move(endAfter, cursorAfter);
    } else {
        // Back to where the text starts, the whole text, then away with what
        // is left of the text before, which may have been longer.
        bytes = move(cursorBefore, startOf(geometry_));
        bytes += after.shown;
        if (after.endsAtMargin)
            bytes += "\r\n";
        bytes += (endBefore.row > 0 || endAfter.row > 0) ? "\x1b[J" : "\x1b[K";
        bytes += move(endAfter, cursorAfter);
    }
    shownText_ = buffer_;
    shownCursor_ = cursor_;
    return bytes;
}

// --- Cursor report -------------------------------------------------------------

std::optional<int> takeCursorReport(std::string& bytes) {
    for (size_t start = bytes.find(escape); start != std::string::npos;
         start = bytes.find(escape, start + 1)) {
        size_t position = start + 1;
        if (position >= bytes.size() || bytes[position] != '[')
            continue;
        ++position;
        auto number = [&]() -> std::optional<int> {
            size_t first = position;
            long value = 0;
            while (position < bytes.size() && bytes[position] >= '0' && bytes[position] <= '9') {
                value = std::min(value * 10 + (bytes[position] - '0'), 100000L);
                ++position;
            }
            if (position == first)
                return std::nullopt;
            return static_cast<int>(value);
        };
        std::optional<int> row = number();
        if (!row || position >= bytes.size() || bytes[position] != ';')
            continue;
        ++position;
        std::optional<int> column = number();
        if (!column || *column < 1 || position >= bytes.size() || bytes[position] != 'R')
            continue;
        bytes.erase(start, position + 1 - start);
        return *column - 1;
    }
    return std::nullopt;
}

} // namespace brix::term
