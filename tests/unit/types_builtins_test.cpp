/*
 * Calls the type builtins directly, with arguments bound in a Scope, and checks the tag, content
 * or error text that comes back. The conversion tests hold the named builtins and turn to the same
 * results, since a program can reach a conversion by either way. Where tag and rendering must both
 * match, results are compared through describe; elsewhere the stored field is read. Failures come
 * in two kinds: a BrixError for a missing argument, and a standard invalid_argument or
 * out_of_range for text that does not convert to a number.
 */
#include <gtest/gtest.h>

#include "support/float_literal.h"

#include "support/builtin_calls.h"

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "builtins/types.h"
#include "value/convert.h"
#include "value/error.h"

using namespace brix::value;
using namespace brix::builtins;
using namespace brix::testsupport;

namespace {

// Supplies the native function pointer for the cfunc value in the typeof test.
Value builtinStub(Scope) { return Value(); }

// A result as a failure message shows it: tag and text.
std::string describe(const Value& value) {
    return std::string(tagText(value.typeName)) + " [" + render(value) + "]";
}

// Sends each input through each conversion by three routes: the named builtin, turn with the
// target as "arg1", and convert itself, which serves as the reference. The number targets are
// tested apart, because text that does not start with a number makes them throw.
TEST(TypeBuiltins, ConversionsMatchTurn) {
    const Value inputs[] = {
        Value::integer(-5),     Value::floating(floatOf(1.5L)),   stringValue("42"), stringValue("abc"),
        listOf({stringValue("a"), Value::integer(1)}), Value::function("{ end 1 }"), Value::bytes("xy"), Value(),
    };
    const struct {
        BuiltinFn builtin;
        const char* target;
    } conversions[] = {
        {builtinStr, "string"}, {builtinFunc, "func"}, {builtinList, "list"}, {builtinBytes, "bytes"},
    };
    for (const Value& input : inputs)
        for (const auto& conversion : conversions) {
            const Value direct = conversion.builtin(callWith({input}));
            const Value turned = builtinTurn(callWith({input, stringValue(conversion.target)}));
            const Value expected = convert(input, conversion.target);
            // Comparing descriptions checks the tag along with the text, so the right text under a
            // wrong tag still fails.
            EXPECT_EQ(describe(direct), describe(expected)) << conversion.target << " of " << describe(input);
            EXPECT_EQ(describe(turned), describe(expected)) << conversion.target << " of " << describe(input);
        }
}

TEST(TypeBuiltins, NumberConversions) {
    // One input can give different numbers by target: "2.5e3" is 2 as an integer, because reading
    // stops at the point, but 2500 as a float, where the exponent counts. The float -3.9 becomes
    // -3, cut towards zero rather than rounded down to -4. A list gives 0 even when it holds a 1.
    const struct {
        Value input;
        int64_t integer;
        long double floating;
    } cases[] = {
        {stringValue("12abc"), 12, 12.0L},
        {stringValue("2.5e3"), 2, 2500.0L},
        {Value::floating(floatOf(-3.9L)), -3, -3.9L},
        {Value::integer(7), 7, 7.0L},
        {listOf({Value::integer(1)}), 0, 0.0L},
    };
    for (const auto& c : cases) {
        const Value integer = builtinInt(callWith({c.input}));
        EXPECT_EQ(integer.typeName, Tag::Integer) << describe(c.input);
        EXPECT_EQ(integer.intValue, c.integer) << describe(c.input);
        EXPECT_EQ(builtinTurn(callWith({c.input, stringValue("integer")})).intValue, c.integer) << describe(c.input);
        const Value floating = builtinFloat(callWith({c.input}));
        EXPECT_EQ(floating.typeName, Tag::Float) << describe(c.input);
        // Exact equality works even for -3.9, which has no exact binary form, because the input
        // and the expected number both go through floatOf.
        EXPECT_EQ(floating.floatValue, floatOf(c.floating)) << describe(c.input);
        EXPECT_EQ(builtinTurn(callWith({c.input, stringValue("float")})).floatValue, floatOf(c.floating))
            << describe(c.input);
    }
    // Text may have a tail after its number, as "12abc" does, but it must start with one.
    EXPECT_THROW(builtinInt(callWith({stringValue("x")})), std::invalid_argument);
    EXPECT_THROW(builtinFloat(callWith({stringValue("x")})), std::invalid_argument);
}

// Converting a float or a list to func gives a value tagged as a string, not as a function, and a
// float is written with six decimals.
TEST(TypeBuiltins, TheFuncFormIsAString) {
    const Value result = builtinFunc(callWith({Value::floating(floatOf(1.5L))}));
    EXPECT_EQ(result.typeName, Tag::String);
    EXPECT_EQ(result.text.str(), "1.500000");
    // The blank stands before the comma here, whereas render writes "[3, 2, 1]", so the two list
    // forms are not interchangeable.
    EXPECT_EQ(builtinFunc(callWith({listOf({Value::integer(1), Value::integer(2)})})).text.str(), "[1 ,2]");
}

TEST(TypeBuiltins, TurnTakesTheTargetAsText) {
    // A target no conversion covers gives the value back.
    for (const char* target : {"scaffold", "cfunc", "nonsense", ""}) {
        const Value result = builtinTurn(callWith({stringValue("abc"), stringValue(target)}));
        EXPECT_EQ(result.typeName, Tag::String) << target;
        EXPECT_EQ(result.text.str(), "abc") << target;
    }
    // The target is the rendering of "arg1", whatever its type.
    const Value listTarget = builtinTurn(callWith({Value::integer(3), listOf({})}));
    // The rendering of an empty list matches no conversion, so the 3 comes back as an integer and
    // nothing is thrown.
    EXPECT_EQ(listTarget.typeName, Tag::Integer);
}

TEST(TypeBuiltins, TheArgumentIsNotChanged) {
    // "12" reads as a number, so int, float and chr run through instead of throwing. One scope
    // serves every call, so a change made by one builtin would show in the checks that follow.
    Scope arguments = callWith({stringValue("12")});
    const Value* argument = arguments.find(names::arg0);
    for (BuiltinFn builtin : {builtinInt, builtinFloat, builtinFunc, builtinBytes, builtinStr, builtinSize,
                              builtinChr, builtinTypeof, builtinLinvert}) {
        builtin(arguments);
        EXPECT_EQ(argument->typeName, Tag::String);
        EXPECT_EQ(argument->text.str(), "12");
    }
    // The pointer found for "arg0" is read again below, so adding "arg1" must not move or replace
    // that value.
    arguments.set(names::arg1, Value::createCopy(stringValue("integer")));
    builtinTurn(arguments);
    EXPECT_EQ(argument->typeName, Tag::String);
}

TEST(TypeBuiltins, Size) {
    // The tag says integer while the value still holds two elements, a state that size has to cope
    // with.
    Value staleItems = Value::integer(3);
    staleItems.items = listOf({Value::integer(1), Value::integer(2)}).items;
    Value stringWithItems = stringValue("abcd");
    stringWithItems.items = staleItems.items;
    // Lengths are in bytes, not letters, so one accented letter counts 2, and a zero byte does not
    // end the count. A bytes value is no string and has no elements, so it gives 0 whatever its
    // content.
    const struct {
        const char* what;
        Value input;
        int64_t expected;
    } cases[] = {
        {"string", stringValue("abc"), 3},
        {"empty string", stringValue(""), 0},
        {"two-byte letter", stringValue("\xc3\xa9"), 2},
        {"string with a zero byte", stringValue(std::string("a\0b", 3)), 3},
        {"list", listOf({Value::integer(1), Value::integer(2), Value::integer(3)}), 3},
        {"empty list", Value::list(), 0},
        {"integer", Value::integer(5), 0},
        {"function", Value::function("{ abc }"), 0},
        {"bytes", Value::bytes("abc"), 0},
        // Only a string counts bytes; everything else counts its elements,
        // stale ones too until the next trim.
        {"integer with a stale list", staleItems, 2},
        {"string with a stale list", stringWithItems, 4},
    };
    for (const auto& c : cases) {
        const Value result = builtinSize(callWith({c.input}));
        EXPECT_EQ(result.typeName, Tag::Integer) << c.what;
        EXPECT_EQ(result.intValue, c.expected) << c.what;
    }
}

TEST(TypeBuiltins, TypeofGivesTheTagAsStored) {
    Value cfunc;
    // Tag and native pointer are set by hand to build the cfunc value.
    cfunc.typeName = Tag::Cfunc;
    cfunc.rare().native = &builtinStub;
    Value object;
    object.typeName = Tag::Scaffold;
    // After reset the tag's text is empty, unlike that of a default-made Value, which reports
    // "unspecified".
    Value deleted = Value::integer(1);
    deleted.reset();
    const struct {
        Value input;
        const char* expected;
    } cases[] = {
        {Value::integer(5), "integer"},
        {stringValue("5"), "string"},
        {Value::floating(floatOf(5.0L)), "float"},
        {Value::list(), "list"},
        {Value::function("{ }"), "func"},
        {object, "scaffold"},
        {Value::bytes("x"), "bytes"},
        {cfunc, "cfunc"},
        {Value(), "unspecified"},
        {deleted, ""},
    };
    for (const auto& c : cases) {
        const Value result = builtinTypeof(callWith({c.input}));
        EXPECT_EQ(result.typeName, Tag::String);
        EXPECT_EQ(result.text.str(), c.expected);
    }
}

// Only the low eight bits of the number count, so -1 and 255 give the same byte. INT64_MIN is a
// multiple of 256, so adding 66 leaves 66, which is "B". Text is read as a number first, so "66"
// also gives "B", and 67.9 is cut to 67. Zero gives a string of one zero byte, not an empty one.
TEST(TypeBuiltins, ChrMakesOneByte) {
    const struct {
        Value input;
        std::string expected;
    } cases[] = {
        {Value::integer(65), "A"},
        {Value::integer(321), "A"}, // 256 + 65
        {Value::integer(0), std::string(1, '\0')},
        {Value::integer(-1), "\xff"},
        {Value::integer(255), "\xff"},
        {Value::integer(INT64_MIN + 66), "B"},
        {stringValue("66"), "B"},
        {Value::floating(floatOf(67.9L)), "C"},
    };
    for (const auto& c : cases) {
        const Value result = builtinChr(callWith({c.input}));
        EXPECT_EQ(result.typeName, Tag::String);
        EXPECT_EQ(result.text.str(), c.expected) << describe(c.input);
    }
    // A letter is not turned into its code; text has to start with a number here as well.
    EXPECT_THROW(builtinChr(callWith({stringValue("A")})), std::invalid_argument);
}

TEST(TypeBuiltins, LinvertReversesACopy) {
    const Scope arguments = callWith({listOf({Value::integer(1), Value::integer(2), Value::integer(3)})});
    // Points at the value held in the scope, so the checks after the call see whether the passed
    // list was touched.
    const Value* source = arguments.find(names::arg0);
    const Value result = builtinLinvert(arguments);
    EXPECT_EQ(result.typeName, Tag::List);
    EXPECT_EQ(render(result), "[3, 2, 1]");
    // The list passed in keeps its order; the elements are shared.
    EXPECT_EQ(render(*source), "[1, 2, 3]");
    EXPECT_EQ(result.items[0], source->items[2]);
    EXPECT_EQ(result.items[2], source->items[0]);
}

// Text is not reversed: "abc" comes back as "abc", and an integer comes back as it was. A list of
// one element reads the same both ways.
TEST(TypeBuiltins, LinvertOfValuesWithoutElements) {
    for (const Value& input : {Value::list(), stringValue("abc"), Value::integer(4), listOf({Value::integer(9)})}) {
        const Value result = builtinLinvert(callWith({input}));
        EXPECT_EQ(describe(result), describe(input));
    }
}

// Each builtin gets an empty scope. For turn the message names "arg1", which shows that the target
// is looked up before the value.
TEST(TypeBuiltins, AMissingArgumentNamesTheBuiltin) {
    const struct {
        BuiltinFn builtin;
        const char* message;
    } cases[] = {
        {builtinStr, "missing argument arg0 of str"},
        {builtinInt, "missing argument arg0 of int"},
        {builtinFloat, "missing argument arg0 of float"},
        {builtinFunc, "missing argument arg0 of func"},
        {builtinList, "missing argument arg0 of list"},
        {builtinBytes, "missing argument arg0 of bytes"},
        {builtinSize, "missing argument arg0 of size"},
        {builtinTypeof, "missing argument arg0 of typeof"},
        {builtinChr, "missing argument arg0 of chr"},
        {builtinLinvert, "missing argument arg0 of linvert"},
        {builtinTurn, "missing argument arg1 of turn"},
    };
    for (const auto& c : cases) {
        try {
            c.builtin(Scope());
            // Without this line a builtin that threw nothing would pass unnoticed.
            ADD_FAILURE() << "no failure: " << c.message;
        } catch (const BrixError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // With the target present, the lookup gets as far as "arg0", so the message now names that
    // one.
    Scope onlyTarget;
    onlyTarget.set(names::arg1, Value::createCopy(stringValue("string")));
    try {
        builtinTurn(onlyTarget);
        ADD_FAILURE() << "no failure for turn without arg0";
    } catch (const BrixError& error) {
        EXPECT_EQ(std::string(error.what()), "missing argument arg0 of turn");
    }
}


// A conversion of text that is no number keeps the bare message at the start
// and names the text and what is wrong with it; every builtin that converts
// says the same.
TEST(TypeBuiltins, FailedConversionsExplainTheText) {
    // The limits for whole numbers read from text are those of 32 bits, although an integer value
    // holds 64, so 99999999999 is refused. A line feed in the text appears in the message as a
    // backslash and an n. Of fifty letters the first forty are kept, followed by three dots.
    const struct {
        BuiltinFn builtin;
        const char* target; // for turn
        std::string text;
        std::string message;
        bool outOfRange;
    } cases[] = {
        {builtinInt, "integer", "ten", "stoi: \"ten\" is not a whole number", false},
        {builtinInt, "integer", "", "stoi: \"\" is not a whole number", false},
        {builtinInt, "integer", "99999999999",
         "stoi: \"99999999999\" is out of range: whole numbers go from -2147483648 to 2147483647", true},
        {builtinFloat, "float", "x", "stold: \"x\" is not a number", false},
        {builtinFloat, "float", "1e99999", "stold: \"1e99999\" is out of range for a float", true},
        // Line breaks are shown, long texts shortened: the error stays one line.
        {builtinInt, "integer", "a\nb\r", "stoi: \"a\\nb\\r\" is not a whole number", false},
        {builtinInt, "integer", std::string(50, 'z'),
         "stoi: \"" + std::string(40, 'z') + "...\" is not a whole number", false},
    };
    for (const auto& c : cases) {
        // The first pass calls the named builtin, the second goes through turn; both must give the
        // same message, without a mention of turn.
        for (int viaTurn = 0; viaTurn < 2; ++viaTurn) {
            try {
                if (viaTurn)
                    builtinTurn(callWith({stringValue(c.text), stringValue(c.target)}));
                else
                    c.builtin(callWith({stringValue(c.text)}));
                ADD_FAILURE() << "no error for " << c.text;
            } catch (const std::out_of_range& error) {
                // The two exception types are siblings, so the handler that runs tells which kind
                // was thrown, and outOfRange says which one was due.
                EXPECT_TRUE(c.outOfRange) << c.text;
                // The expected message is a std::string, so this compares the characters and not
                // two pointers.
                EXPECT_EQ(error.what(), c.message);
            } catch (const std::invalid_argument& error) {
                EXPECT_FALSE(c.outOfRange) << c.text;
                EXPECT_EQ(error.what(), c.message);
            }
        }
    }
}

// Values that are not text convert without a message of their own.
TEST(TypeBuiltins, ConversionsOfNonTextAreUnchanged) {
    EXPECT_EQ(builtinInt(callWith({Value::floating(floatOf(2.5L))})).intValue, 2);
    // An unknown target is not an error for a number either: the 7 comes back as it was.
    EXPECT_EQ(builtinTurn(callWith({Value::integer(7), stringValue("nosuchtype")})).intValue, 7);
}

} // namespace
