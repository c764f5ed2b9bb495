#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "split/statements.h"
#include "value/text.h"

namespace brix::interp {

// Where a piece of BRIX text stands in a file, so that errors, parser errors
// and warnings can point at a line. Text that came from no file (exec'd or
// eval'd text, text built at run time, the bootstrap) has no location.
struct SourceLocation {
    const std::string* file = nullptr; // the file's path; null when not from a file
    uint32_t line = 0;                 // from 1
    bool known() const { return file != nullptr; }
};

// The path, kept for the whole process (files are few).
const std::string* internFile(std::string_view path);

// The location of brix's own start-up script: known, so that its blocks
// find it, but no place a user's program stands in.
SourceLocation startUpLocation();
inline bool isStartUp(SourceLocation location) {
    return location.file == startUpLocation().file;
}

// The location of a text run from a file, or of a token taken from one: the
// blocks, groups and calls of a file are split again only when they run, and
// find where they stand through this. Only texts with a location are noted.
void noteOrigin(const value::Text& text, SourceLocation location);
// Whether a token can hold text that is split when it runs (a block, a group,
// a call): only such tokens need their location noted.
inline bool splitsLater(std::string_view token) {
    return token.find_first_of("{($") != std::string_view::npos;
}
// The text of a file that "also" loads, noted as beginning on line 1 of
// `path`. Loading the same path with the same content again gives the same
// text, with its prepared forms and notes, instead of noting it anew.
value::Text loadedFileText(std::string_view path, std::string content);

// Where the text begins, or an unknown location.
SourceLocation originOf(const value::Text& text);

// The location `before` (the bytes between a known start and some point of
// the same text) further on: one line per line feed.
SourceLocation locationAfter(SourceLocation start, std::string_view before);

// "file:line" for a known location; "text built at run time" otherwise
// (exec'd or eval'd text, a function made from a string); "brix's start-up
// script" for that.
std::string describeLocation(SourceLocation location);

// splitStatements of a text that begins at `start`; a parser error learns the
// file and line so that its report can name them.
split::StatementList splitAt(std::string_view text, SourceLocation start);

// The tokens of the first statement of `text`, without empty tokens, each
// noted with its location when the text has one (the arguments of a call).
std::vector<value::Text> splitTokensAt(const value::Text& text);

} // namespace brix::interp
