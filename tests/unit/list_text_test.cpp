#include <gtest/gtest.h>

#include "support/float_literal.h"

#include <stdexcept>
#include <typeinfo>
#include <string>
#include <vector>

#include "encode/element_text.h"
#include "encode/list_text.h"
#include "split/splitter.h"
#include "value/convert.h"
#include "value/error.h"
#include "value/gc.h"

using namespace brix::value;
using namespace brix::testsupport;
using brix::encode::readListText;
using brix::encode::readLiteral;
using brix::encode::writeListText;

namespace {

using Elements = std::vector<ListSlot>;

Ref<Value> heap(Value value) {
    return Value::createCopy(std::move(value));
}

// A "string" Value; spares the choice between the text types at every call.
Value stringValue(std::string text) {
    return Value::string(std::move(text));
}

Ref<Value> listOf(Elements elements) {
    Value list = Value::list();
    list.items.mutate() = std::move(elements);
    return heap(std::move(list));
}

Ref<Value> objectWith(const char* name, Ref<Value> attribute) {
    Value object;
    object.typeName = Tag::Scaffold;
    object.attrs.set(intern(name), std::move(attribute));
    return heap(std::move(object));
}

// Lists made here may hold themselves or bound methods; collect the cycles
// so that the leak checker sees a clean exit.
class ListText : public ::testing::Test {
  protected:
    void TearDown() override { CycleCollector::collect(); }
};

std::string readFailure(const std::string& text) {
    try {
        readListText(text);
    } catch (const BrixError& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace

TEST_F(ListText, WritesEveryElementType) {
    const struct {
        const char* name;
        Elements elements;
        std::string text;
    } cases[] = {
        {"empty", {}, "()"},
        {"worked example",
         {heap(Value::integer(1)), heap(stringValue("a b")),
          listOf({heap(Value::floating(floatOf(2.5L))), heap(stringValue("x"))})},
         "(1 \"a b\" (2.5 \"x\"))"},
        {"numbers",
         {heap(Value::integer(-12)), heap(Value::integer(5000000000)), heap(Value::floating(floatOf(3.0L))),
          heap(Value::floating(floatOf(1e25L)))},
         "(-12 5000000000 3 1e+25)"},
        {"strings unescaped",
         {heap(stringValue("say \"hi\"\n")), heap(stringValue(""))},
         "(\"say \"hi\"\n\" \"\")"},
        {"function source", {heap(Value::function("{ x = 1 }"))}, "({ x = 1 })"},
        {"object", {objectWith("x", heap(Value::integer(1)))}, "(C((x 1)))"},
        {"types without text",
         {heap(Value::bytes("ab")), heap(Value()), heap(Value::integer(7)), heap(Value::bytes(""))},
         "(  7 )"},
        {"nested empty lists", {listOf({}), listOf({listOf({})})}, "(() (()))"},
    };
    for (const auto& [name, elements, text] : cases)
        EXPECT_EQ(writeListText(elements), text) << name;
}

TEST_F(ListText, WritingLeavesTheElementsAlone) {
    Ref<Value> number = heap(Value::floating(floatOf(2.5L)));
    writeListText({number});
    EXPECT_EQ(number->typeName, Tag::Float);
    EXPECT_EQ(number->floatValue, floatOf(2.5L));
    EXPECT_TRUE(number->text.empty());
}

TEST_F(ListText, ReadsEachKindOfLiteral) {
    struct Case {
        std::string token;
        Tag tag;
        std::string text = "";
        int64_t integer = 0;
        long double floating = 0;
    };
    const Case cases[] = {
        {"\"a b\"", Tag::String, "a b"},
        {"'single'", Tag::String, "single"},
        {"\"\"", Tag::String, ""},
        {"\"unclosed(", Tag::String, "unclosed"}, // only the outer characters are dropped
        {"{ x = 1 }", Tag::Func, "{ x = 1 }"},
        {"2.5", Tag::Float, "", 0, 2.5L},
        {"-0.25", Tag::Float, "", 0, -0.25L},
        {"1.5e3", Tag::Float, "", 0, 1500.0L},
        {"42", Tag::Integer, "", 42},
        {"-2147483648", Tag::Integer, "", -2147483648LL},
        {"007", Tag::Integer, "", 7},
        {"", Tag::Unspecified},
    };
    for (const Case& c : cases) {
        Ref<Value> value = readLiteral(c.token);
        ASSERT_TRUE(value) << c.token;
        EXPECT_EQ(value->typeName, c.tag) << c.token;
        EXPECT_EQ(value->text.str(), c.text) << c.token;
        EXPECT_EQ(value->intValue, c.integer) << c.token;
        EXPECT_EQ(value->floatValue, floatOf(c.floating)) << c.token;
    }
}

TEST_F(ListText, ReadsAnElementAsItsLiteralAlone) {
    // Integers take a shorter way into the list; every token must still
    // come out as readLiteral reads it, or fail as it fails.
    const char* tokens[] = {"42", "-7", "007", "-0", "+5", "2147483647", "-2147483648", "2147483648",
                            "99999999999", "1e5", "12a", "-", "2.5", "\"9\"", "Cx", "x1"};
    for (const char* token : tokens) {
        std::string alone, inList;
        Ref<Value> expected;
        try {
            expected = readLiteral(token);
        } catch (const std::exception& error) {
            alone = typeid(error).name();
        }
        Elements elements;
        try {
            elements = readListText(std::string("(") + token + ")");
        } catch (const std::exception& error) {
            inList = typeid(error).name();
        }
        ASSERT_EQ(inList, alone) << token;
        if (!expected)
            continue;
        ASSERT_EQ(elements.size(), 1u) << token;
        Value* element = elements[0].held();
        const bool isInteger = elements[0].isInteger();
        EXPECT_EQ(isInteger ? Tag::Integer : element->typeName, expected->typeName) << token;
        if (isInteger)
            EXPECT_EQ(elements[0].integerValue(), expected->intValue) << token;
        else
            EXPECT_EQ(render(*element), render(*expected)) << token;
    }
}

TEST_F(ListText, ReadsNestedListsAndObjects) {
    Elements elements = readListText("(1 (2 (\"x\")) C((a 3)) ())");
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].box()->intValue, 1);
    ASSERT_EQ(elements[1].box()->typeName, Tag::List);
    ASSERT_EQ(elements[1].box()->items.size(), 2u);
    ASSERT_EQ(elements[1].box()->items[1]->typeName, Tag::List);
    EXPECT_EQ(elements[1].box()->items[1]->items[0]->text.str(), "x");
    ASSERT_EQ(elements[2].box()->typeName, Tag::Scaffold);
    ASSERT_NE(elements[2].box()->attrs.find(intern("a")), nullptr);
    EXPECT_EQ(elements[2].box()->attrs.find(intern("a"))->intValue, 3);
    EXPECT_EQ(elements[3].box()->typeName, Tag::List);
    EXPECT_TRUE(elements[3].box()->items.empty());
}

TEST_F(ListText, FollowsTheSplitterAtTheEdges) {
    const struct {
        std::string text;
        std::string rewritten; // the list text of what was read
    } cases[] = {
        {"()", "()"},
        {"(() ())", "(() ())"},             // an empty library snapshot
        {"[1]", "(1)"},                     // the outer characters are not checked
        {"(1 2\n3)", "(1 2)"},              // only the first statement counts
        {"(1  2)", "(1  2)"},               // two blanks give an empty element
        {"(1\t2)", "(1 2)"},                // a tab separates as well
        {"((\"a(b)c\"))", "((\"a(b)c\"))"}, // balanced parentheses inside a nested list
        {"('it''s')", "(\"it''s\")"},       // two single-quoted words make one token
    };
    for (const auto& [text, rewritten] : cases)
        EXPECT_EQ(writeListText(readListText(text)), rewritten) << text;
}

TEST_F(ListText, RoundTripsStringsThatSurviveTheSplitter) {
    const std::vector<std::string> texts = {"two words", "line\nend", "(paren",
                                            "brace}",    "{block}",   "it's",
                                            "",          "tab\tin",   std::string("nul\0byte", 8)};
    Elements elements;
    for (const std::string& text : texts)
        elements.push_back(heap(Value::string(text)));
    Elements back = readListText(writeListText(elements));
    ASSERT_EQ(back.size(), texts.size());
    for (size_t index = 0; index < texts.size(); ++index) {
        EXPECT_EQ(back[index].box()->typeName, Tag::String);
        EXPECT_EQ(back[index].box()->text.str(), texts[index]);
    }
}

TEST_F(ListText, RoundTripsNumbersAsTheyRender) {
    Elements back = readListText(writeListText({heap(Value::floating(floatOf(3.0L))), heap(Value::floating(floatOf(2.5L))),
                                                heap(Value::integer(-7)), heap(Value::bytes("x"))}));
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].box()->typeName, Tag::Integer); // 3.0 is written "3"
    EXPECT_EQ(back[0].box()->intValue, 3);
    EXPECT_EQ(back[1].box()->typeName, Tag::Float);
    EXPECT_EQ(back[2].box()->intValue, -7);
    EXPECT_EQ(back[3].box()->typeName, Tag::Unspecified); // bytes have no text
}

TEST_F(ListText, RefusesWhatItCannotRead) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"(foo)", "unreadable element \"foo\""},
        {"(1 $x)", "unreadable element \"$x\""},
        {"(--1)", "unreadable element \"--1\""},
        {"(1e+25)", "unreadable element \"1e+25\""}, // an exponent without a point
        {"(+5)", "unreadable element \"+5\""},
        {"(x\"a\nb\")", "unreadable element \"x\"a\\nb\"\""},
        {"(", "unreadable list text \"(\""},
        {"", "unreadable list text \"\""},
        {"((1) (()) (x))", "unreadable element \"x\""},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(readFailure(text), message) << text;
    try {
        readLiteral("'");
        ADD_FAILURE() << "no error for a lone quote";
    } catch (const BrixError& error) {
        EXPECT_EQ(std::string(error.what()), "unreadable element \"'\"");
    }
    EXPECT_EQ(readFailure("(" + std::string(100, 'z') + ")"),
              "unreadable element \"" + std::string(40, 'z') + "...\"");
}

TEST_F(ListText, PassesConversionAndSplitterFailuresOn) {
    EXPECT_THROW(readListText("(99999999999)"), std::out_of_range);
    EXPECT_THROW(readListText("(.x)"), std::invalid_argument);
    // A double quote inside a string ends it early and leaves one open.
    EXPECT_THROW(readListText(writeListText({heap(stringValue("a\"b"))})), brix::split::ParserError);
    EXPECT_THROW(readListText("((\"a(b\"))"), brix::split::ParserError);
}

TEST_F(ListText, BoundsTheNesting) {
    const int deep = brix::encode::maxNesting - 1;
    const std::string deepText = std::string(deep, '(') + "1" + std::string(deep, ')');
    EXPECT_EQ(writeListText(readListText(deepText)), deepText);

    const std::string tooDeep = std::string(deep + 2, '(') + std::string(deep + 2, ')');
    EXPECT_THROW(readListText(tooDeep), BrixError);
    Ref<Value> list = listOf({});
    for (int level = 0; level < deep + 1; ++level)
        list = listOf({list});
    EXPECT_THROW(writeListText({list}), BrixError);

    // A list that holds itself never ends; it must fail, not overflow.
    Ref<Value> self = listOf({});
    self->items.mutate().push_back(self);
    try {
        writeListText({self});
        ADD_FAILURE() << "no error";
    } catch (const BrixError& error) {
        EXPECT_EQ(std::string(error.what()), "lists or objects nested more than 1000 levels deep");
    }
    // A failure leaves the level count where it was.
    EXPECT_EQ(writeListText(readListText(deepText)), deepText);
}

namespace {

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int time = 0; time < times; ++time)
        text += piece;
    return text;
}

} // namespace

// Text nested far past the limit fails with the same error as text one
// level past it, found before any level is read; within the limit the
// nesting is only counted where lists and objects nest.
TEST_F(ListText, RefusesTextFarTooDeepAtOnce) {
    const std::string message = "lists or objects nested more than 1000 levels deep";
    EXPECT_EQ(readFailure(std::string(500000, '(') + std::string(500000, ')')), message);
    EXPECT_EQ(readFailure("(1 " + std::string(3000, '(') + std::string(3000, ')') + ")"), message);
    EXPECT_EQ(readFailure(repeated("(C((a ", 1001) + "1" + repeated(")))", 1001)), message);

    // 1000 levels around a long run of elements: every level is read from
    // the one text, and the elements come back whole.
    const std::string elements = repeated("12345 ", 20000) + "6";
    Elements deep = readListText(std::string(1000, '(') + elements + std::string(1000, ')'));
    Ref<Value> level(deep[0].box());
    for (int depth = 2; depth < 1000; ++depth)
        level = level->items[0];
    ASSERT_EQ(level->items.size(), 20001u);
    EXPECT_EQ(level->items[20000]->intValue, 6);

    // Parentheses inside a string of a nested list are counted by the
    // splitter but are no nesting of lists.
    const std::string deepString = "\"" + std::string(1500, '(') + std::string(1500, ')') + "\"";
    Elements withString = readListText("((" + deepString + "))");
    EXPECT_EQ(withString[0].box()->items[0]->text.str(), deepString.substr(1, 3000));
}
