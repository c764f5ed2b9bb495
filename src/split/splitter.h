#pragma once

#include <string>
#include <string_view>

#include "split/statements.h"

namespace brix::split {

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
// error to standard output and exits with status 51.
StatementList splitStatements(std::string_view text, int debugLevel = 0);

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

} // namespace brix::split
