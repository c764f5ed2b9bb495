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
    int braceDepth, parenDepth, doubleQuote, singleQuote;
};

} // namespace brix::split
