#include "split/splitter.h"

#include <cstdio>

namespace brix::split {

std::string ParserError::message() const {
    return "parser error, markers over 1, grammatically not valid." + std::to_string(braceDepth) + "/" +
           std::to_string(parenDepth) + "/" + std::to_string(doubleQuote) + "/" + std::to_string(singleQuote) +
           "/0/";
}

std::string ParserError::detail() const {
    const char* what = "something";
    switch (openMarker) {
    case '{': what = "the brace \"{\""; break;
    case '(': what = "the parenthesis \"(\""; break;
    case '"': what = "the double quote '\"'"; break;
    case '\'': what = "the single quote \"'\""; break;
    default: break;
    }
    std::string line = "brix: parser error in ";
    if (sourceName.empty()) {
        line += "text built at run time: " + std::string(what) + " opened on line " + std::to_string(openLine) +
                " of that text is never closed";
    } else {
        const unsigned fileLine = (sourceLine == 0 ? 1 : sourceLine) + (openLine == 0 ? 0 : openLine - 1);
        line += sourceName + ": " + what + " opened on line " + std::to_string(fileLine) + " is never closed";
    }
    line.push_back('\n');
    return line;
}

namespace {

// Where the next byte that can change the state stands, from `from` on:
// inside a quote only its own quote counts, inside a brace block only braces,
// inside a group only parentheses. Every byte before it simply joins the
// token, so the splitter copies the run at once instead of byte by byte.
size_t nextCountingByte(std::string_view text, size_t from, int braces, int parens, int doubleQuote,
                        int singleQuote) {
    size_t found;
    if (doubleQuote != 0)
        found = text.find('"', from);
    else if (singleQuote != 0)
        found = text.find('\'', from);
    else if (braces != 0)
        found = text.find_first_of("{}", from);
    else
        found = text.find_first_of("()", from);
    return found == std::string_view::npos ? text.size() : found;
}

} // namespace

StatementList splitStatements(std::string_view text, int debugLevel) {
    if (debugLevel == 1)
        std::fputs("debugging mode is activated, printing debug information while parsing.\n", stdout);

    StatementList result;
    Statement statement;
    std::string token;
    int braces = 0, parens = 0, doubleQuote = 0, singleQuote = 0;
    bool skipIndent = false;
    // Where the outermost quote, block or group still open was opened.
    size_t openedAt = 0;

    for (size_t index = 0; index < text.size(); ++index) {
        // OPTIMIZATION: inside a quote, block or group, skip to the next byte
        // that counts (the trace of debug level 1 still shows every byte).
        if (debugLevel == 0 && braces + parens + doubleQuote + singleQuote > 0) {
            const size_t stop = nextCountingByte(text, index, braces, parens, doubleQuote, singleQuote);
            token.append(text.substr(index, stop - index));
            index = stop;
            if (index == text.size())
                break;
        }
        const char c = text[index];
        if (debugLevel != 0)
            std::fprintf(stdout, "%zu/%c\n", index, c);
        const bool openBefore = (braces + parens + doubleQuote + singleQuote) > 0;

        if (c == '\n') {
            if (debugLevel != 0)
                std::fputs("detected newline, reset\n", stdout);
            if (!openBefore) {
                statement.push_back(std::move(token));
                token.clear();
                result.push_back(std::move(statement));
                statement.clear();
                skipIndent = true;
                continue;
            }
        }

        const bool outsideQuotes = doubleQuote == 0 && singleQuote == 0;
        switch (c) {
        case '"':
            if (doubleQuote == 1)
                doubleQuote = 0;
            else if (!openBefore) {
                doubleQuote = 1;
                openedAt = index;
            }
            break;
        case '\'':
            if (singleQuote == 1)
                singleQuote = 0;
            else if (!openBefore) {
                singleQuote = 1;
                openedAt = index;
            }
            break;
        case '{':
            if (outsideQuotes && parens == 0) {
                if (!openBefore)
                    openedAt = index;
                ++braces;
            }
            break;
        case '(':
            if (outsideQuotes && braces == 0) {
                if (!openBefore)
                    openedAt = index;
                ++parens;
            }
            break;
        case '}':
            if (openBefore && outsideQuotes && parens == 0)
                --braces;
            break;
        case ')':
            if (openBefore && outsideQuotes && braces == 0)
                --parens;
            break;
        default:
            break;
        }

        const bool blank = c == ' ' || c == '\t';
        if (blank && skipIndent)
            continue;
        const bool openAfter = (braces + parens + doubleQuote + singleQuote) > 0;
        if (openAfter) {
            token.push_back(c);
            skipIndent = false;
            continue;
        }
        if (blank) {
            statement.push_back(std::move(token));
            token.clear();
        } else {
            token.push_back(c);
        }
        skipIndent = false;
    }

    statement.push_back(std::move(token));
    result.push_back(std::move(statement));
    if (braces + parens + doubleQuote + singleQuote > 0) {
        ParserError error(braces, parens, doubleQuote, singleQuote);
        error.openMarker = text[openedAt];
        error.openLine = 1;
        for (size_t index = 0; index < openedAt; ++index)
            error.openLine += text[index] == '\n' ? 1 : 0;
        throw error;
    }
    return result;
}

} // namespace brix::split
