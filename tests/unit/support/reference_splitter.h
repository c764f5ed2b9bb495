/*
 * Collects bytes into a token, tokens into a statement and statements into the result, while four
 * counters tell whether a quote, block or group is open. With nothing open, a blank ends the token
 * and a line feed ends the statement. A counter still above zero at the end of the text becomes a
 * ParserError.
 */
#pragma once

// The splitter's rules applied one byte at a time, with nothing skipped: what
// splitStatements must give for every text. Tests and the splitter's fuzz
// target compare the real splitter against it.

#include <string>
#include <string_view>

#include "split/splitter.h"

namespace brix::testsupport {

inline split::StatementList splitOneByteAtATime(std::string_view text) {
    split::StatementList result;
    split::Statement statement;
    std::string token;
    int braces = 0, parens = 0, doubleQuote = 0, singleQuote = 0;
    bool skipIndent = false;
    for (const char c : text) {
        // Taken before this byte moves a counter, because a quote may open only when nothing else
        // is open.
        const bool openBefore = (braces + parens + doubleQuote + singleQuote) > 0;
        if (c == '\n' && !openBefore) {
            statement.push_back(std::move(token));
            token.clear();
            result.push_back(std::move(statement));
            statement.clear();
            skipIndent = true;
            continue;
        }
        const bool outsideQuotes = doubleQuote == 0 && singleQuote == 0;
        if (c == '"') {
            if (doubleQuote == 1)
                doubleQuote = 0;
            else if (!openBefore)
                doubleQuote = 1;
        } else if (c == '\'') {
            if (singleQuote == 1)
                singleQuote = 0;
            else if (!openBefore)
                singleQuote = 1;
        } else if (c == '{' && outsideQuotes && parens == 0) {
            ++braces;
        } else if (c == '(' && outsideQuotes && braces == 0) {
            ++parens;
        } else if (c == '}' && openBefore && outsideQuotes && parens == 0) {
            // With no quote or group open, openBefore means braces is above zero, so a stray brace
            // cannot take it below.
            --braces;
        } else if (c == ')' && openBefore && outsideQuotes && braces == 0) {
            --parens;
        }
        const bool blank = c == ' ' || c == '\t';
        if (blank && skipIndent)
            continue;
        skipIndent = false;
        if ((braces + parens + doubleQuote + singleQuote) > 0 || !blank) {
            token.push_back(c);
            continue;
        }
        // The token may be empty: "a  b" gives "a", "" and "b".
        statement.push_back(std::move(token));
        token.clear();
    }
    // Runs for empty text too, which gives one statement holding one empty token.
    statement.push_back(std::move(token));
    result.push_back(std::move(statement));
    if (braces + parens + doubleQuote + singleQuote > 0)
        throw split::ParserError(braces, parens, doubleQuote, singleQuote);
    return result;
}

} // namespace brix::testsupport
