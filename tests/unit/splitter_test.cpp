#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "split/splitter.h"
#include "support/reference_splitter.h"
#include "value/output.h"

using brix::split::BracketMap;
using brix::split::NestingError;
using brix::split::ParserError;
using brix::split::splitFirstStatement;
using brix::split::splitStatements;
using brix::split::StatementList;

namespace {

struct SplitCase {
    const char* what;
    std::string text;
    StatementList expected;
};

TEST(Splitter, CutsStatementsAndTokens) {
    const SplitCase cases[] = {
        {"single blanks", "x = 1", {{"x", "=", "1"}}},
        {"two blanks give an empty token", "a  b", {{"a", "", "b"}}},
        {"tab separates", "a\tb", {{"a", "b"}}},
        {"blank at the end of a line", "a ", {{"a", ""}}},
        {"blank at the start of the text", " a", {{"", "a"}}},
        {"quoted string with a blank", "s = \"a b\"", {{"s", "=", "\"a b\""}}},
        {"single quotes", "s = 'a b'", {{"s", "=", "'a b'"}}},
        {"adjacent single-quoted words", "'a''b'", {{"'a''b'"}}},
        {"block over three lines",
         "compare (a == b) {\n  x = 1\n}",
         {{"compare", "(a == b)", "{\n  x = 1\n}"}}},
        {"indentation dropped after a line feed", "a\n  b", {{"a"}, {"b"}}},
        {"tab indentation dropped", "a\n\t\tb c", {{"a"}, {"b", "c"}}},
        {"only leading blanks dropped", "a\n  b  c", {{"a"}, {"b", "", "c"}}},
        {"trailing line feed", "a\n", {{"a"}, {""}}},
        {"empty text", "", {{""}}},
        {"lone line feed", "\n", {{""}, {""}}},
        {"empty line", "a\n\n  b", {{"a"}, {""}, {"b"}}},
        {"blanks before a line feed", "a  \n  b", {{"a", "", ""}, {"b"}}},
        {"carriage return is a byte", "a\r\nb", {{"a\r"}, {"b"}}},
        {"stray closing brace", "a }", {{"a", "}"}}},
        {"stray closing parenthesis", "a) b", {{"a)", "b"}}},
        {"call token", "$print$(\"x\" 1) y", {{"$print$(\"x\" 1)", "y"}}},
        {"group over two lines", "x = (1 +\n  2)", {{"x", "=", "(1 +\n  2)"}}},
        {"nested blocks", "f = { { a } b }", {{"f", "=", "{ { a } b }"}}},
        {"nested groups", "((a) (b)) c", {{"((a) (b))", "c"}}},
        {"quotes and parentheses are plain in a block", "{ \"(\" ' }", {{"{ \"(\" ' }"}}},
        {"braces and quotes are plain in a group", "( { ' ) x", {{"( { ' )", "x"}}},
        {"a brace is plain in a string", "\"{\" x", {{"\"{\"", "x"}}},
        {"a double quote is plain in single quotes", "'\"' x", {{"'\"'", "x"}}},
        {"line feed inside a string", "\"a\nb\" c", {{"\"a\nb\"", "c"}}},
        {"text right after a block", "{a}b c", {{"{a}b", "c"}}},
        {"no encoding, byte by byte", "\xc3\xa9 \xff", {{"\xc3\xa9", "\xff"}}},
        {"zero byte is ordinary", std::string("a\0b c", 5), {{std::string("a\0b", 3), "c"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitStatements(c.text), c.expected) << c.what;
}

struct ErrorCase {
    const char* what;
    std::string text;
    int braces, parens, doubleQuote, singleQuote;
};

TEST(Splitter, UnbalancedTextIsAParserError) {
    const ErrorCase cases[] = {
        {"open block", "f = {\n  a", 1, 0, 0, 0},
        {"two open blocks", "{{", 2, 0, 0, 0},
        {"open group", "(a", 0, 1, 0, 0},
        {"parenthesis inside a block is not counted", "{(", 1, 0, 0, 0},
        {"brace inside a group is not counted", "(({", 0, 2, 0, 0},
        {"open double quote", "\"abc", 0, 0, 1, 0},
        {"open single quote", "x 'abc", 0, 0, 0, 1},
        // The quoted brace closes the block; the next quote opens a string
        // at the top level that never closes.
        {"quoted brace closes the block", "{ a = \"}\" }", 0, 0, 1, 0},
        {"quoted parenthesis closes the group", "$print$(\")\")", 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        try {
            splitStatements(c.text);
            ADD_FAILURE() << "no parser error: " << c.what;
        } catch (const ParserError& error) {
            EXPECT_EQ(error.braceDepth, c.braces) << c.what;
            EXPECT_EQ(error.parenDepth, c.parens) << c.what;
            EXPECT_EQ(error.doubleQuote, c.doubleQuote) << c.what;
            EXPECT_EQ(error.singleQuote, c.singleQuote) << c.what;
        }
    }
}

TEST(Splitter, ParserErrorMessage) {
    try {
        splitStatements("{");
        ADD_FAILURE() << "no parser error";
    } catch (const ParserError& error) {
        EXPECT_EQ(error.message(), "parser error, markers over 1, grammatically not valid.1/0/0/0/0/");
    }
    EXPECT_EQ(ParserError(2, 3, 1, 0).message(), "parser error, markers over 1, grammatically not valid.2/3/1/0/0/");
    EXPECT_EQ(brix::split::parserErrorStatus, 51);
}

// The parser error knows what is left open and on which line of the text it
// was opened: the outermost opening that never closed.
TEST(Splitter, ParserErrorTellsWhatIsOpenAndWhere) {
    const struct {
        const char* text;
        char marker;
        unsigned line;
    } cases[] = {
        {"{", '{', 1},
        {"a = 1\nf = {\n  g = {\n  }\n", '{', 2},
        {"x\n\n$print$(1\n2", '(', 3},
        {"a = \"one\nb", '"', 1},
        {"a\nb = 'x", '\'', 2},
        // Closed and opened again: the later opening counts.
        {"(a)\n{b}\n(\n", '(', 3},
    };
    for (const auto& c : cases) {
        try {
            splitStatements(c.text);
            ADD_FAILURE() << "no parser error for " << c.text;
        } catch (const ParserError& error) {
            EXPECT_EQ(error.openMarker, c.marker) << c.text;
            EXPECT_EQ(error.openLine, c.line) << c.text;
        }
    }
}

TEST(Splitter, ParserErrorDetailNamesFileOrRunTimeText) {
    ParserError error(1, 0, 0, 0);
    error.openMarker = '{';
    error.openLine = 3;
    EXPECT_EQ(error.detail(),
              "brix: parser error in text built at run time: the brace \"{\" opened on line 3 of that text is never "
              "closed\n");
    // A text that begins on line 10 of a file: its line 3 is the file's 12.
    error.sourceName = "lib/util.BRIX";
    error.sourceLine = 10;
    EXPECT_EQ(error.detail(), "brix: parser error in lib/util.BRIX: the brace \"{\" opened on line 12 is never closed\n");
}

// Everything the splitter writes while splitting `text` at `debugLevel`.
std::string traceOf(const std::string& text, int debugLevel) {
    testing::internal::CaptureStdout();
    splitStatements(text, debugLevel);
    std::cout.flush();
    brix::value::output::flush();
    return testing::internal::GetCapturedStdout();
}

TEST(Splitter, DebugTrace) {
    const std::string banner = "debugging mode is activated, printing debug information while parsing.\n";
    EXPECT_EQ(traceOf("a", 1), banner + "0/a\n");
    EXPECT_EQ(traceOf("a\nb", 1), banner + "0/a\n1/\n\ndetected newline, reset\n2/b\n");
    // Another non-zero level traces without the banner.
    EXPECT_EQ(traceOf("a", 2), "0/a\n");
    EXPECT_EQ(traceOf("a b\n", 0), "");
}

TEST(Splitter, LongTextsSplitCompletely) {
    std::string text;
    for (int line = 0; line < 10000; ++line)
        text += "x" + std::to_string(line) + " = { \"" + std::string(static_cast<size_t>(line % 50), 'y') + "\" }\n";
    const StatementList statements = splitStatements(text);
    ASSERT_EQ(statements.size(), 10001u);
    EXPECT_EQ(statements[9999], (brix::split::Statement{"x9999", "=", "{ \"" + std::string(49, 'y') + "\" }"}));
    EXPECT_EQ(statements[10000], (brix::split::Statement{""}));
}

// The statements of a text, or the parser error's counters.
struct Outcome {
    std::optional<StatementList> statements;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

template <class Split> Outcome outcomeOf(Split split, const std::string& text) {
    try {
        return {split(text), ""};
    } catch (const ParserError& error) {
        return {std::nullopt, error.message()};
    }
}

// The splitter skips over the inside of quotes, blocks and groups in runs;
// whatever it skips, it must cut exactly where the rules taken byte by byte cut.
TEST(Splitter, CutsWhereTheRulesTakenByteByByteCut) {
    auto fast = [](const std::string& text) { return splitStatements(text); };
    auto reference = [](const std::string& text) { return brix::testsupport::splitOneByteAtATime(text); };
    const std::string tricky[] = {
        "f = {\n  s = \"}\"\n}",       // a quote inside a block does not hide its brace
        "x = (a (b) \"(\" c)",           // nor does one inside a group hide a parenthesis
        "s = \"{(\" t = '\"' u = \"'\"", // inside a quote only its own quote counts
        "{ ( } )",                         // a parenthesis inside a block does not count
        "( { ) }",                         // a brace inside a group does not count
        "a = {{{\n}}\n}\n  b = ((\n))",
        "a = \"open",
        "a = 'open\nb",
        "a = {\n",
        "a = (",
        "}\n)\n\"\n'",
        "\t  a  \n\t{ }  \n",
    };
    for (const std::string& text : tricky)
        EXPECT_EQ(outcomeOf(fast, text), outcomeOf(reference, text)) << text;

    // Random texts made of the bytes that count, and a few that do not.
    const std::string alphabet = "{}()\"' \t\nab$";
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 48, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        ASSERT_EQ(outcomeOf(fast, text), outcomeOf(reference, text)) << text;
    }
}

TEST(Splitter, StopsAtNestingDeeperThanAllowed) {
    const auto nested = [](size_t depth, char open, char close, const std::string& inside = "x") {
        return std::string(depth, open) + inside + std::string(depth, close);
    };
    struct DepthCase {
        const char* what;
        std::string text;
        bool tooDeep;
    };
    const DepthCase cases[] = {
        {"groups at the limit", "a = " + nested(1000, '(', ')'), false},
        {"groups one past it", "a = " + nested(1001, '(', ')'), true},
        {"blocks at the limit", nested(1000, '{', '}'), false},
        {"blocks one past it", nested(1001, '{', '}'), true},
        {"far too deep and never closed", std::string(100000, '('), true},
        {"after other statements", "a\nb = 1\n" + nested(1001, '(', ')'), true},
        // Only what the splitter counts is nesting.
        {"parentheses in a quote", "\"" + nested(2000, '(', ')') + "\"", false},
        {"parentheses in a block", "{" + nested(2000, '(', ')') + "}", false},
        {"braces in a group", "(" + nested(2000, '{', '}') + ")", false},
        {"many groups side by side", [] {
             std::string text;
             for (int group = 0; group < 5000; ++group)
                 text += "(((x))) ";
             return text;
         }(),
         false},
    };
    for (const DepthCase& test : cases) {
        if (test.tooDeep) {
            EXPECT_THROW(splitStatements(test.text), NestingError) << test.what;
            EXPECT_THROW(splitFirstStatement(test.text), NestingError) << test.what;
        } else {
            EXPECT_NO_THROW(splitStatements(test.text)) << test.what;
            EXPECT_NO_THROW(splitFirstStatement(test.text)) << test.what;
        }
    }
    EXPECT_THROW(splitStatements("((x))", 0, 1), NestingError);
    EXPECT_NO_THROW(splitStatements("(x) (y)", 0, 1));
    try {
        splitStatements(nested(1001, '(', ')'));
        ADD_FAILURE() << "no error";
    } catch (const NestingError& error) {
        EXPECT_EQ(std::string(error.what()), "braces or parentheses nested more than 1000 levels deep");
    }
}

// What the first statement comes to: its tokens, the parser error's
// counters, or "too deep".
struct FirstOutcome {
    std::optional<brix::split::Statement> tokens;
    std::string error;
    bool operator==(const FirstOutcome&) const = default;
};

template <class Split> FirstOutcome firstOutcomeOf(Split split) {
    try {
        return {split(), ""};
    } catch (const ParserError& error) {
        return {std::nullopt, error.message()};
    } catch (const NestingError&) {
        return {std::nullopt, "too deep"};
    }
}

// The first statement as views into the text, and with a map of brackets
// that lets the scan pass over whole groups, cuts and fails exactly as the
// whole split does.
TEST(Splitter, FirstStatementAsViewsCutsAsTheWholeSplit) {
    const auto check = [](const std::string& text, int maxDepth) {
        const FirstOutcome whole = firstOutcomeOf([&] { return splitStatements(text, 0, maxDepth).front(); });
        const auto asStrings = [](const std::vector<std::string_view>& views) {
            return brix::split::Statement(views.begin(), views.end());
        };
        const FirstOutcome views = firstOutcomeOf([&] { return asStrings(splitFirstStatement(text, maxDepth)); });
        // The map covers a larger text around this one, as a reader's map of
        // the outermost text covers every level inside it; unbalanced
        // brackets around it must not lead the scan astray.
        const std::string around = "((x " + text + " }(";
        const BracketMap map(around);
        const std::string_view inside = std::string_view(around).substr(4, text.size());
        const FirstOutcome mapped =
            firstOutcomeOf([&] { return asStrings(splitFirstStatement(inside, maxDepth, &map)); });
        return whole == views && whole == mapped;
    };
    const std::string tricky[] = {
        "a (b c) d",     "(a) (b (c)) \"(\" ')'", "{ ( } ) x",      "( { ) } x", "(a)b (c)\nd (e",
        "((a) (b)) c)",  "x \"(\" (y)",           "'(' ) ( '",       "(((",       "{{{}}",
        "(a\nb) c\nd",   "  (a)  (b) ",           "f = {\n (x)\n}", "",          "(1 2 (3 4) \"5 6\")",
    };
    for (const std::string& text : tricky)
        for (int maxDepth : {1, 2, 1000})
            EXPECT_TRUE(check(text, maxDepth)) << text << " at most " << maxDepth;

    const std::string alphabet = "{}()\"' \t\nab";
    std::mt19937 random(54321);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 40, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        const int maxDepth = static_cast<int>(random() % 4) + 1;
        ASSERT_TRUE(check(text, maxDepth)) << text << " at most " << maxDepth;
    }
}

} // namespace
