/*
 * Checks how a Value changes type: convert() with its target given as a Tag or as text, the
 * shortcuts asInteger, asFloat, asBytes and asList, and render() for the text form. Tables of
 * inputs go through convert() and, where one exists, through the matching shortcut as well, so
 * that the two cannot drift apart unnoticed. Types without a numeric meaning count as 0 and types
 * without text give an empty text, while text that cannot be read as a number throws. The later
 * tests cover what a conversion leaves in place, and nested lists up to one that holds itself.
 */
#include <gtest/gtest.h>

#include "support/float_literal.h"

#include "support/builtin_calls.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>

#include "value/convert.h"
#include "value/error.h"
#include "value/object_text.h"

using namespace brix::value;
using namespace brix::testsupport;

namespace {

// Sets the tag alone; the payload fields keep their defaults.
Value tagged(Tag tag) {
    Value value;
    value.typeName = tag;
    return value;
}

// Serves only as an address to store in native and to compare against later.
Value builtinStub(Scope) { return Value(); }

Value cfunc() {
    Value value = tagged(Tag::Cfunc);
    // Fields behind rare() are written through it and read back through accessors such as
    // native().
    value.rare().native = &builtinStub;
    return value;
}

// Held 3 before the reset. The tables expect it to convert like a plain Value(), to empty text or
// to 0, so the old 3 must not show through.
Value emptied() {
    Value value = Value::integer(3);
    value.reset();
    return value;
}

// One attribute is enough to tell the object's snapshot text, C((count 3)), from the empty text of
// types that have none.
Value object() {
    Value value = tagged(Tag::Scaffold);
    value.attrs.set(intern("count"), Value::createCopy(Value::integer(3)));
    return value;
}

// Serves both text targets, String and Func; what labels the case in a failure message.
struct TextCase {
    const char* what;
    Value input;
    std::string expected;
};

TEST(Convert, ToStringRendersEveryType) {
    // Strings are quoted only as list elements, and quotes inside them are not escaped. An element
    // without text keeps its place, so bytes followed by 4 give [, 4]. The last digits of the
    // third would come out differently if the value passed through a double on the way.
    const TextCase cases[] = {
        {"negative integer", Value::integer(-5), "-5"},
        {"largest integer", Value::integer(INT64_MAX), "9223372036854775807"},
        {"whole float", Value::floating(floatOf(100.0L)), "100"},
        {"half", Value::floating(floatOf(0.5L)), "0.5"},
        {"third", Value::floating(floatOf(1.0L / 3.0L)), "0.33333333333333333334"},
        {"string", stringValue("a b"), "a b"},
        {"function source", Value::function("{ end 1 }"), "{ end 1 }"},
        {"empty list", Value::list(), "[]"},
        {"mixed list", listOf({Value::integer(1), stringValue("a"), listOf({Value::integer(2)})}), "[1, \"a\", [2]]"},
        {"empty string element", listOf({stringValue("")}), "[\"\"]"},
        {"quote not escaped", listOf({stringValue("a\"b")}), "[\"a\"b\"]"},
        {"float and function elements", listOf({Value::floating(floatOf(1.5L)), Value::function("{x}")}), "[1.5, {x}]"},
        {"element without text", listOf({Value::bytes("xy"), Value::integer(4)}), "[, 4]"},
        {"only element without text", listOf({Value::bytes("xy")}), "[]"},
        {"bytes", Value::bytes("xy"), ""},
        {"cfunc", cfunc(), ""},
        {"unspecified", Value(), ""},
        {"reset", emptied(), ""},
    };
    for (const auto& c : cases) {
        Value result = convert(c.input, Tag::String);
        EXPECT_EQ(result.typeName, Tag::String) << c.what;
        EXPECT_EQ(result.text.str(), c.expected) << c.what;
        EXPECT_EQ(render(c.input), c.expected) << c.what;
        // The length must match what render() produces, counted in bytes; it is a 32-bit number,
        // hence the cast.
        EXPECT_EQ(renderedLength(c.input), static_cast<int32_t>(c.expected.size())) << c.what;
    }
}

TEST(Convert, ObjectsRenderAsTheirSnapshotText) {
    const Value instance = object();
    // The expected text comes from the snapshot writer, so this test holds the two to the same
    // form without fixing what that form is. Inside a list the object's text stands without
    // quotes, unlike a string.
    const std::string expected = writeClassSnapshot(instance.attrs);
    EXPECT_EQ(render(instance), expected);
    EXPECT_EQ(render(listOf({instance, stringValue("s")})), "[" + expected + ", \"s\"]");
    // The "func" form has no text for an object.
    EXPECT_EQ(convert(instance, Tag::Func).text.str(), "");
}

TEST(Convert, ToFuncIsTheProgrammersForm) {
    // The special form reaches one list level deep: elements are joined by " ," and strings lose
    // their quotes, while a nested list is rendered the ordinary way, as in [a ,[1, "b"]]. Six
    // decimals apply only to a float on its own; as an element, 1.5 stays 1.5.
    const TextCase cases[] = {
        {"float with six decimals", Value::floating(floatOf(1.5L)), "1.500000"},
        {"whole float", Value::floating(floatOf(2.0L)), "2.000000"},
        {"integer", Value::integer(-7), "-7"},
        {"string", stringValue("x y"), "x y"},
        {"list, blank before comma", listOf({Value::integer(1), Value::integer(2)}), "[1 ,2]"},
        {"strings unquoted, nested list rendered", listOf({stringValue("a"), listOf({Value::integer(1), stringValue("b")})}),
         "[a ,[1, \"b\"]]"},
        {"float element rendered, not fixed", listOf({Value::floating(floatOf(1.5L))}), "[1.5]"},
        {"empty list", Value::list(), "[]"},
        {"object", object(), ""},
        {"bytes", Value::bytes("xy"), ""},
        {"cfunc", cfunc(), ""},
        {"unspecified", Value(), ""},
        {"reset", emptied(), ""},
    };
    for (const auto& c : cases) {
        Value result = convert(c.input, Tag::Func);
        // The target is Func, yet the result is tagged String: these inputs become text, not
        // something to call.
        EXPECT_EQ(result.typeName, Tag::String) << c.what;
        EXPECT_EQ(result.text.str(), c.expected) << c.what;
    }
}

TEST(Convert, AFunctionStaysAFunction) {
    // A value that already has the target type comes back as it is.
    Value result = convert(Value::function("{ a }"), Tag::Func);
    EXPECT_EQ(result.typeName, Tag::Func);
    EXPECT_EQ(result.text.str(), "{ a }");
}

struct IntegerCase {
    const char* what;
    Value input;
    int64_t expected;
};

TEST(Convert, ToInteger) {
    // Text is read from the front, so 12abc gives 12. A float loses its fraction before the range
    // counts: 2147483647.9 still fits as 2147483647, while 2147483648.0 does not and gives
    // INT32_MIN, as do infinity and not-a-number. An integer input is passed through with its full
    // 64 bits.
    const IntegerCase cases[] = {
        {"integer unchanged", Value::integer(INT64_MIN), INT64_MIN},
        {"text with trailing letters", stringValue("12abc"), 12},
        {"negative text", stringValue(" -40"), -40},
        {"float truncates toward zero", Value::floating(floatOf(-3.9L)), -3},
        {"positive float", Value::floating(floatOf(3.9L)), 3},
        {"largest 32-bit float", Value::floating(floatOf(2147483647.9L)), 2147483647},
        {"smallest 32-bit float", Value::floating(floatOf(-2147483648.9L)), INT32_MIN},
        {"just past 32 bits", Value::floating(floatOf(2147483648.0L)), INT32_MIN},
        {"far past 32 bits", Value::floating(floatOf(1e12L)), INT32_MIN},
        {"far below 32 bits", Value::floating(floatOf(-1e12L)), INT32_MIN},
        {"infinity", Value::floating(floatOf(std::numeric_limits<long double>::infinity())), INT32_MIN},
        {"not a number", Value::floating(floatOf(std::numeric_limits<long double>::quiet_NaN())), INT32_MIN},
        {"list counts as 0", listOf({Value::integer(5)}), 0},
        {"function counts as 0", Value::function("{ 5 }"), 0},
        {"bytes count as 0", Value::bytes("5"), 0},
        {"unspecified counts as 0", Value(), 0},
        {"reset counts as 0", emptied(), 0},
        {"object counts as 0", object(), 0},
    };
    for (const auto& c : cases) {
        Value result = convert(c.input, Tag::Integer);
        EXPECT_EQ(result.typeName, Tag::Integer) << c.what;
        EXPECT_EQ(result.intValue, c.expected) << c.what;
        EXPECT_EQ(asInteger(c.input), c.expected) << c.what;
    }
}

TEST(Convert, ToIntegerFailsOnText) {
    EXPECT_THROW(convert(stringValue("abc"), Tag::Integer), std::invalid_argument);
    EXPECT_THROW(convert(stringValue(""), Tag::Integer), std::invalid_argument);
    // One more than the largest 32-bit integer. Text is held to that range although intValue is 64
    // bits wide, and it throws where a float of the same size gives INT32_MIN.
    EXPECT_THROW(convert(stringValue("2147483648"), Tag::Integer), std::out_of_range);
    try {
        asInteger(stringValue("x"));
        // Reached only when nothing was thrown; without it the test would then pass in silence.
        ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& error) {
        // sizeof counts the closing zero byte, so 7 - 1 leaves the 6 characters of the prefix. The
        // wording after the prefix is left open.
        EXPECT_EQ(std::string_view(error.what()).substr(0, sizeof "stoi: " - 1), "stoi: ");
    }
}

struct FloatCase {
    const char* what;
    Value input;
    long double expected;
};

TEST(Convert, ToFloat) {
    const FloatCase cases[] = {
        {"float unchanged", Value::floating(floatOf(-0.125L)), -0.125L},
        {"text with exponent", stringValue("2.5e3"), 2500.0L},
        {"integer text", stringValue("7"), 7.0L},
        {"integer", Value::integer(3), 3.0L},
        {"largest integer is exact", Value::integer(INT64_MAX), static_cast<long double>(INT64_MAX)},
        {"list counts as 0", listOf({Value::integer(5)}), 0.0L},
        {"unspecified counts as 0", Value(), 0.0L},
        {"bytes count as 0", Value::bytes("5"), 0.0L},
        {"function counts as 0", Value::function("{ 5 }"), 0.0L},
    };
    for (const auto& c : cases) {
        Value result = convert(c.input, Tag::Float);
        EXPECT_EQ(result.typeName, Tag::Float) << c.what;
        // Compared without a tolerance, so the expected value goes through floatOf just as the
        // float inputs do.
        EXPECT_EQ(result.floatValue, floatOf(c.expected)) << c.what;
        EXPECT_EQ(asFloat(c.input), floatOf(c.expected)) << c.what;
    }
    // The largest integer is 2^63 - 1: exactly representable only with the
    // 64-bit significand of the extended format.
    EXPECT_NE(asFloat(Value::integer(INT64_MAX)), asFloat(Value::integer(INT64_MAX - 1)));
}

TEST(Convert, ToFloatFailsOnText) {
    try {
        convert(stringValue("x"), Tag::Float);
        ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string_view(error.what()).substr(0, sizeof "stold: " - 1), "stold: ");
    }
    // This is a well-formed number, but it lies beyond the extended format, whose largest value is
    // near 1.19e4932. That makes it a range error and not an invalid argument.
    EXPECT_THROW(asFloat(stringValue("1e9999")), std::out_of_range);
}

TEST(Convert, ToBytesIsAlwaysEmpty) {
    // Nothing is encoded: whatever the input held, the result has empty byte data, and there is no
    // error to notice the loss by.
    for (const Value& input : {stringValue("abc"), Value::integer(5), listOf({Value::integer(1)}), Value()}) {
        Value result = convert(input, Tag::Bytes);
        EXPECT_EQ(result.typeName, Tag::Bytes);
        EXPECT_TRUE(result.byteData().get().empty());
        EXPECT_EQ(asBytes(input), "");
    }
    // Bytes stay bytes, content and all.
    EXPECT_EQ(convert(Value::bytes("xy"), Tag::Bytes).byteData().get(), "xy");
    EXPECT_EQ(asBytes(Value::bytes("xy")), "xy");
}

TEST(Convert, TargetsWithoutARuleChangeNothing) {
    // Neither an unknown name nor a type that nothing converts to is an error. The input comes
    // back with its own type, so a caller that depends on the target type has to look at typeName.
    for (const char* target : {"list", "scaffold", "cfunc", "unspecified", "", "String", "nonsense"}) {
        Value result = convert(stringValue("abc"), target);
        EXPECT_EQ(result.typeName, Tag::String) << "target: " << target;
        EXPECT_EQ(result.text.str(), "abc") << "target: " << target;
    }
    Value number = convert(Value::integer(4), Tag::List);
    EXPECT_EQ(number.typeName, Tag::Integer);
    EXPECT_EQ(number.intValue, 4);
    // A value that is no list gives no elements, rather than a list with that value in it.
    EXPECT_TRUE(asList(stringValue("abc")).empty());
}

TEST(Convert, TargetTextNamesTheSameConversion) {
    const Value input = stringValue("42");
    EXPECT_EQ(convert(input, "integer").intValue, 42);
    EXPECT_EQ(convert(input, "float").floatValue, floatOf(42.0L));
    // Six decimals show that the func rule was picked; the string rule would give 1.5.
    EXPECT_EQ(convert(Value::floating(floatOf(1.5L)), "func").text.str(), "1.500000");
    EXPECT_EQ(convert(Value::integer(3), "string").text.str(), "3");
    EXPECT_EQ(convert(input, "bytes").typeName, Tag::Bytes);
}

TEST(Convert, OtherFieldsAreCarriedOver) {
    // The stale payloads stay until the engine's trim; so do the fields a
    // conversion never looks at.
    Value source = listOf({Value::integer(1)});
    // The source is a list loaded with fields that a list does not need, so that each can be
    // looked for in the result.
    source.rare().argNames.mutate() = {"x"};
    source.rare().native = &builtinStub;
    source.isMethod = true;
    source.rare().primary = new ClassCache();
    Value result = convert(source, Tag::String);
    EXPECT_EQ(result.text.str(), "[1]");
    // Equal buffer addresses show that the elements are shared and not copied.
    EXPECT_EQ(result.items.buffer(), source.items.buffer());
    EXPECT_EQ(result.argNames().get(), std::vector<std::string>{"x"});
    EXPECT_EQ(result.native(), &builtinStub);
    EXPECT_TRUE(result.isMethod);
    // Both Values refer to the same cache object; the conversion does not make a second one.
    EXPECT_EQ(result.primary().get(), source.primary().get());

    // A string made from an object keeps the object's attributes.
    const Value instance = object();
    Value text = convert(instance, Tag::String);
    EXPECT_TRUE(text.attrs.sameStorageAs(instance.attrs));

    // A number made from text keeps the text.
    Value number = convert(stringValue("5"), Tag::Integer);
    // A filled text field therefore does not make a Value a string; typeName decides which payload
    // counts.
    EXPECT_EQ(number.text.str(), "5");
}

TEST(Convert, AsListSharesTheElements) {
    const Value list = listOf({Value::integer(1), Value::integer(2)});
    ItemList items = asList(list);
    // Must hold before the elements are indexed below.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], list.items[0]);
    EXPECT_EQ(items[1], list.items[1]);
}

TEST(Convert, DeepNestingRenders) {
    // This list is a level of its own, so 1000 rounds of wrapping give 1001 brackets on each side.
    Value nested = listOf({Value::integer(0)});
    for (int depth = 0; depth < 1000; ++depth)
        nested = listOf({nested});
    const std::string text = render(nested);
    EXPECT_EQ(text, std::string(1001, '[') + "0" + std::string(1001, ']'));
}

TEST(Convert, AListThatHoldsItselfFailsWithoutCrashing) {
    Ref<Value> list = Value::create();
    list->typeName = Tag::List;
    // The list now refers to itself, so following its elements would never come to an end; the
    // nesting has to be cut off with an error before the call stack runs out.
    list->items.mutate().push_back(list);
    EXPECT_THROW(render(*list), BrixError);
    // The Func form renders nested lists too, so it has to stop in the same way.
    EXPECT_THROW(convert(*list, Tag::Func), BrixError);
    // The failure leaves no nesting behind.
    EXPECT_EQ(render(listOf({listOf({Value::integer(1)})})), "[[1]]");
    // Breaks the cycle by hand. Otherwise the list's reference to itself would keep it alive after
    // the test.
    list->items.clear();
}

} // namespace
