#include "split/splitter.h"

#include <iostream>

namespace brix::split {

std::string ParserError::message() const {
    return "parser error, markers over 1, grammatically not valid." + std::to_string(braceDepth) + "/" +
           std::to_string(parenDepth) + "/" + std::to_string(doubleQuote) + "/" + std::to_string(singleQuote) +
           "/0/";
}

StatementList splitStatements(std::string_view text, int debugLevel) {
    if (debugLevel == 1)
        std::cout << "debugging mode is activated, printing debug information while parsing.\n";

    StatementList result;
    Statement statement;
    std::string token;
    int braces = 0, parens = 0, doubleQuote = 0, singleQuote = 0;
    bool skipIndent = false;

    for (size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (debugLevel != 0)
            std::cout << index << "/" << c << "\n";
        const bool openBefore = (braces + parens + doubleQuote + singleQuote) > 0;

        if (c == '\n') {
            if (debugLevel != 0)
                std::cout << "detected newline, reset\n";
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
            else if (!openBefore)
                doubleQuote = 1;
            break;
        case '\'':
            if (singleQuote == 1)
                singleQuote = 0;
            else if (!openBefore)
                singleQuote = 1;
            break;
        case '{':
            if (outsideQuotes && parens == 0)
                ++braces;
            break;
        case '(':
            if (outsideQuotes && braces == 0)
                ++parens;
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
    if (braces + parens + doubleQuote + singleQuote > 0)
        throw ParserError(braces, parens, doubleQuote, singleQuote);
    return result;
}

} // namespace brix::split
