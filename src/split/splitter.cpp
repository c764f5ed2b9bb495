#include "split/splitter.h"

#include <algorithm>
#include <cstdio>

namespace brix::split {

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

std::string ParserError::message() const {
    return "parser error, markers over 1, grammatically not valid." + std::to_string(braceDepth) + "/" +
           std::to_string(parenDepth) + "/" + std::to_string(doubleQuote) + "/" + std::to_string(singleQuote) +
           "/0/";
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

// Whether the byte can change anything outside every quote, block and group:
// a line end, a blank, a quote or an opening bracket. Every other byte there
// simply joins the token (a closing bracket too: with nothing open it closes
// nothing).
constexpr bool changesTopLevel(char c) {
    return c == '\n' || c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '{' || c == '(';
}

// Where the next such byte stands, from `from` on.
size_t nextTopLevelByte(std::string_view text, size_t from) {
    while (from < text.size() && !changesTopLevel(text[from]))
        ++from;
    return from;
}

// Collects every statement, tokens copied out of the text.
class CopyingSink {
public:
    explicit CopyingSink(std::string_view text) : text_(text) {}
    void take(size_t index) { token_.push_back(text_[index]); }
    void takeRun(size_t from, size_t to) { token_.append(text_.substr(from, to - from)); }
    void endToken() {
        statement_.push_back(std::move(token_));
        token_.clear();
    }
    void endStatement() {
        result_.push_back(std::move(statement_));
        statement_.clear();
    }
    StatementList result() { return std::move(result_); }

private:
    std::string_view text_;
    std::string token_;
    Statement statement_;
    StatementList result_;
};

// Collects the tokens of the first statement only, as views: a token of the
// first statement is always one run of the text (indentation is skipped only
// after a line end, which has ended the first statement).
class FirstStatementSink {
public:
    explicit FirstStatementSink(std::string_view text) : text_(text) {}
    void take(size_t index) { takeRun(index, index + 1); }
    void takeRun(size_t from, size_t to) {
        if (from == to)
            return;
        if (start_ == end_)
            start_ = from;
        end_ = to;
    }
    void endToken() {
        if (!done_)
            tokens_.push_back(text_.substr(start_, end_ - start_));
        start_ = end_ = 0;
    }
    void endStatement() { done_ = true; }
    std::vector<std::string_view> result() { return std::move(tokens_); }

private:
    std::string_view text_;
    size_t start_ = 0, end_ = 0;
    bool done_ = false;
    std::vector<std::string_view> tokens_;
};

// The one scan behind both forms: the nesting rules, the token and statement
// boundaries, and the errors.
template <class Sink>
void scan(std::string_view text, int debugLevel, int maxDepth, Sink& sink, const BracketMap* map = nullptr) {
    const size_t offset = map ? map->offsetOf(text) : 0;
    if (debugLevel == 1)
        std::fputs("debugging mode is activated, printing debug information while parsing.\n", stdout);

    int braces = 0, parens = 0, doubleQuote = 0, singleQuote = 0;
    bool skipIndent = false;
    // Where the outermost quote, block or group still open was opened.
    size_t openedAt = 0;

    for (size_t index = 0; index < text.size(); ++index) {
        // OPTIMIZATION: inside a quote, block or group, skip to the next byte
        // that counts (the trace of debug level 1 still shows every byte).
        if (debugLevel == 0 && braces + parens + doubleQuote + singleQuote > 0) {
            const size_t stop = nextCountingByte(text, index, braces, parens, doubleQuote, singleQuote);
            sink.takeRun(index, stop);
            index = stop;
            if (index == text.size())
                break;
        } else if (debugLevel == 0) {
            // OPTIMIZATION: outside every quote, block and group, a run of
            // bytes that change nothing joins the token at once.
            const size_t stop = nextTopLevelByte(text, index);
            if (stop != index) {
                sink.takeRun(index, stop);
                skipIndent = false;
                index = stop;
                if (index == text.size())
                    break;
            }
        }
        const char c = text[index];
        if (debugLevel != 0)
            std::fprintf(stdout, "%zu/%c\n", index, c);
        const bool openBefore = (braces + parens + doubleQuote + singleQuote) > 0;

        if (c == '\n') {
            if (debugLevel != 0)
                std::fputs("detected newline, reset\n", stdout);
            if (!openBefore) {
                sink.endToken();
                sink.endStatement();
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
                if (++braces > maxDepth)
                    throw NestingError(maxDepth);
            }
            break;
        case '(':
            if (outsideQuotes && braces == 0) {
                if (!openBefore)
                    openedAt = index;
                if (++parens > maxDepth)
                    throw NestingError(maxDepth);
            }
            break;
        default:
            break;
        }
        // OPTIMIZATION: a group or block opened at the top level, and closed
        // within the text, is passed over to its closing byte: inside it only
        // its own kind of bracket counts, as in the map.
        if (map && !openBefore && (c == '(' || c == '{')) {
            const BracketMap::Group group = map->group(offset + index);
            const size_t closing = group.closing;
            if (closing != 0 && closing - offset < text.size()) {
                if (group.depth > static_cast<uint32_t>(maxDepth))
                    throw NestingError(maxDepth);
                sink.take(index);
                sink.takeRun(index + 1, closing - offset);
                index = closing - offset - 1;
                skipIndent = false;
                continue;
            }
        }
        switch (c) {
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
            sink.take(index);
            skipIndent = false;
            continue;
        }
        if (blank)
            sink.endToken();
        else
            sink.take(index);
        skipIndent = false;
    }

    sink.endToken();
    sink.endStatement();
    if (braces + parens + doubleQuote + singleQuote > 0) {
        ParserError error(braces, parens, doubleQuote, singleQuote);
        error.openMarker = text[openedAt];
        error.openLine = 1;
        for (size_t index = 0; index < openedAt; ++index)
            error.openLine += text[index] == '\n' ? 1 : 0;
        throw error;
    }
}

} // namespace

StatementList splitStatements(std::string_view text, int debugLevel, int maxDepth) {
    CopyingSink sink(text);
    scan(text, debugLevel, maxDepth, sink);
    return sink.result();
}

std::vector<std::string_view> splitFirstStatement(std::string_view text, int maxDepth, const BracketMap* map) {
    FirstStatementSink sink(text);
    scan(text, 0, maxDepth, sink, map && map->covers(text) ? map : nullptr);
    return sink.result();
}

BracketMap::BracketMap(std::string_view text) : base_(text) {
    // One stack per kind: parentheses and braces are each counted as if the
    // other kind were ordinary bytes. A stack holds the entries of the
    // brackets still open; an entry's depth grows with what closes inside it.
    std::vector<uint32_t> parens, braces;
    for (uint32_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        std::vector<uint32_t>* stack = c == '(' || c == ')' ? &parens : c == '{' || c == '}' ? &braces : nullptr;
        if (!stack)
            continue;
        if (c == '(' || c == '{') {
            stack->push_back(static_cast<uint32_t>(groups_.size()));
            groups_.push_back({index, 0, 1});
        } else if (!stack->empty()) {
            Group& group = groups_[stack->back()];
            stack->pop_back();
            group.closing = index;
            if (!stack->empty()) {
                Group& outer = groups_[stack->back()];
                outer.depth = std::max(outer.depth, group.depth + 1);
            }
        }
    }
}

BracketMap::Group BracketMap::group(size_t index) const {
    auto found = std::lower_bound(groups_.begin(), groups_.end(), index,
                                  [](const Group& group, size_t at) { return group.open < at; });
    if (found == groups_.end() || found->open != index)
        return {static_cast<uint32_t>(index), 0, 0};
    return *found;
}

} // namespace brix::split
