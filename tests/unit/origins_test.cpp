#include <gtest/gtest.h>

#include <string>

#include "interp/origins.h"
#include "interp/prepared.h"
#include "split/splitter.h"

using namespace brix;
using interp::SourceLocation;

namespace {

// A program as if loaded from a file: statements that span lines, a function
// whose body is split only when it runs, a call whose argument holds a block.
const char* const program = "a = 1\n"      // 1
                            "\n"           // 2
                            "f = {\n"      // 3
                            "  x = (1 +\n" // 4
                            "    2)\n"     // 5
                            "  y = 3\n"    // 6
                            "}\n"          // 7
                            "$g$(1 {\n"    // 8
                            "  z = 4\n"    // 9
                            "})\n"         // 10
                            "b = 2\n";     // 11

value::Text loadedProgram() {
    value::Text text(program);
    interp::noteOrigin(text, {interp::internFile("t.BRIX"), 1});
    return text;
}

// Every statement knows its line, nested blocks included, however many
// lines the statements before them span.
TEST(Origins, StatementsKnowTheirLines) {
    value::Text text = loadedProgram();
    const interp::PreparedBlock& top = interp::prepareProgram(text);
    ASSERT_EQ(top.statements.size(), 6u);
    std::vector<uint32_t> lines;
    for (const auto& statement : top.statements)
        if (statement.kind != interp::StatementKind::Empty)
            lines.push_back(statement.location.line);
    EXPECT_EQ(lines, (std::vector<uint32_t>{1, 3, 8, 11}));
    EXPECT_EQ(*top.statements[0].location.file, "t.BRIX");

    // The body of f, split as a call would split it.
    const interp::PreparedBlock& body = interp::prepareBlock(top.statements[2].tokens[2]);
    lines.clear();
    for (const auto& statement : body.statements)
        if (statement.kind != interp::StatementKind::Empty)
            lines.push_back(statement.location.line);
    EXPECT_EQ(lines, (std::vector<uint32_t>{4, 6}));

    // A block among a call's arguments begins on the call's line.
    interp::PreparedCall& call = interp::prepareCall(top.statements[3].tokens[0]);
    std::vector<value::Text> arguments = interp::splitTokensAt(call.argumentText);
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(interp::originOf(arguments[1]).line, 8u);
    const interp::PreparedBlock& inner = interp::prepareBlock(arguments[1]);
    ASSERT_EQ(inner.statements.size(), 3u);
    EXPECT_EQ(inner.statements[1].location.line, 9u);
}

// Text that no file gave has no location, and neither do its blocks.
TEST(Origins, TextBuiltAtRunTimeHasNone) {
    value::Text text("f = {\n  x = 1\n}\n");
    EXPECT_FALSE(interp::originOf(text).known());
    EXPECT_EQ(interp::describeLocation(interp::originOf(text)), "text built at run time");
    EXPECT_EQ(interp::describeLocation({interp::internFile("lib/u.BRIX"), 12}), "lib/u.BRIX:12");
}

// A parser error in a block of a file is placed on the file's line.
TEST(Origins, ParserErrorLearnsFileAndLine) {
    try {
        interp::splitAt("a = 1\nb = (\n", {interp::internFile("m.BRIX"), 20});
        ADD_FAILURE() << "no parser error";
    } catch (const split::ParserError& error) {
        EXPECT_EQ(error.detail(),
                  "brix: parser error in m.BRIX: the parenthesis \"(\" opened on line 21 is never closed\n");
    }
}

} // namespace
