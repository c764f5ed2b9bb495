#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "split/statements.h"
#include "value/error.h"

namespace brix::split {

// How deeply anything in BRIX may nest: braces and parentheses in source
// text, lists and objects in values and in their texts. Each level of nesting
// is a level of recursion that re-reads the text inside it, so deeper nesting
// costs time and memory by the square of its depth; past the limit the
// reading stops at once.
inline constexpr int maxNesting = 1000;

// Cuts BRIX source text into statements and tokens in one pass.
//
// A statement ends at a line feed outside any quote, brace block or
// parenthesised group; tokens are separated by one space or tab at that
// level. Quoted strings, brace blocks and parenthesised groups stay single
// tokens, newlines included; inside a brace block only braces count, inside a
// group only parentheses, inside a quote only its matching quote.
//
// `debugLevel` 1 writes a trace of every byte to standard output.
//
// Unbalanced text throws ParserError: the process then writes the parser
// error to standard output and exits with status 51. Braces or parentheses
// nested more than `maxDepth` deep, as counted above, throw NestingError as
// soon as the scan gets there.
StatementList splitStatements(std::string_view text, int debugLevel = 0, int maxDepth = maxNesting);

// Where each parenthesis and brace of a text closes, counting only its own
// kind as a group and a block do, and how deep its kind nests inside it;
// found in one pass. A reader of nested text splits the same bytes again at
// every level; with the map a group or block at the top level of a split is
// passed over at once instead of byte by byte.
class BracketMap {
public:
    explicit BracketMap(std::string_view text);
    // Whether `text` lies inside the mapped text.
    bool covers(std::string_view text) const {
        return text.data() >= base_.data() && text.data() + text.size() <= base_.data() + base_.size();
    }
    // For the opening bracket at `index` of the mapped text: the index of its
    // closing one, or 0 when it never closes, and its depth of nesting,
    // itself included (at most 65535).
    struct Group {
        uint32_t open;
        uint32_t closing;
        uint32_t depth;
    };
    Group group(size_t index) const;
    size_t offsetOf(std::string_view text) const { return static_cast<size_t>(text.data() - base_.data()); }

private:
    std::string_view base_;
    // One entry per opening bracket, in text order: the map takes room by
    // the brackets of the text, not by its length.
    std::vector<Group> groups_;
};

// The tokens of the first statement of `text`, as splitStatements cuts them,
// as views into `text` (every token of the first statement is a run of it).
// The rest of the text is scanned too, so it raises the same errors; nothing
// of it is kept. For readers of nested texts, which would otherwise copy the
// inner text once more at every level; `map`, when given and covering the
// text, lets the scan pass over whole groups and blocks.
std::vector<std::string_view> splitFirstStatement(std::string_view text, int maxDepth = maxNesting,
                                                  const BracketMap* map = nullptr);

// The exit status of the parser error.
inline constexpr int parserErrorStatus = 51;

} // namespace brix::split

namespace brix::split {

// Thrown by splitStatements on unbalanced text. Nothing in BRIX catches it;
// the program entry writes `message()` to standard output and exits with
// parserErrorStatus.
class ParserError {
public:
    ParserError(int braces, int parens, int doubleQuoted, int singleQuoted)
        : braceDepth(braces), parenDepth(parens), doubleQuote(doubleQuoted), singleQuote(singleQuoted) {}
    // The exact text of the parser error, counters included, no line end.
    std::string message() const;
    // The line for standard error that tells a user where to look: which
    // file, what is left open and the line where it was opened, as in
    //   brix: parser error in main.BRIX: the brace "{" opened on line 3 is never closed
    // Text that came from no file (exec, eval, text built at run time) says
    // so instead of a file and counts lines within that text. Ends with a
    // line feed.
    std::string detail() const;

    int braceDepth, parenDepth, doubleQuote, singleQuote;
    // What is still open at the end ('{', '(', '"' or '\''; 0 when unknown)
    // and the line of the split text, from 1, where it was opened.
    char openMarker = 0;
    unsigned openLine = 0;
    // Set by the interpreter when it knows where the text came from: the
    // file, and the line of that file on which the split text begins.
    std::string sourceName;
    unsigned sourceLine = 0;
};

// Thrown by the splitter on text nested deeper than it was allowed.
class NestingError : public value::BrixError {
public:
    explicit NestingError(int maxDepth)
        : value::BrixError("braces or parentheses nested more than " + std::to_string(maxDepth) + " levels deep") {}
};

} // namespace brix::split
