/*
 * Fixes the results of the value operators for strings, integers, floats, lists and objects,
 * including wrapping, truncation, conversion order and failures. Most tests hand tables of
 * operands to expectCases, which applies the operator and compares the tag and payload of the
 * result as text. Operands that cannot be read as numbers must surface as exceptions, whose type
 * also reveals which operand was converted first. Two fixtures build objects whose attributes are
 * shared records, once to read them and once to compare objects by those records. The last tests
 * hold the integer shortcut to the results of the general operator.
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
#include "value/operators.h"

using namespace brix::value;
using namespace brix::testsupport;

namespace {

// What a result looks like in a failure message: its tag and payload.
std::string describe(const Value& value) {
    std::string tag(tagText(value.typeName));
    // The quotes keep an empty string and blanks at either end visible in the message.
    if (value.typeName == Tag::String)
        return tag + " \"" + value.text.str() + "\"";
    // Other tags are described without their payload, so expectCases cannot tell two functions
    // with different bodies apart. Tests that care about such contents must check the fields
    // themselves.
    if (value.typeName == Tag::Integer || value.typeName == Tag::Float || value.typeName == Tag::List)
        return tag + " " + render(value);
    return tag;
}

// One row of a table, written in the order of the expression: left operand, operator, right
// operand, result.
struct OperatorCase {
    Value left;
    const char* op;
    Value right;
    Value expected;
};

void expectCases(std::initializer_list<OperatorCase> cases) {
    for (const auto& c : cases) {
        const Value result = applyOperator(c.left, c.right, c.op);
        // Descriptions are compared because the language's own equality is too loose for a test:
        // it holds the string "2" equal to the integer 2. The tag in the description makes a
        // result of the wrong type fail.
        EXPECT_EQ(describe(result), describe(c.expected))
            << describe(c.left) << " " << c.op << " " << describe(c.right);
    }
}

// Shared by the comparison and equality tables, where it must be unequal to everything, itself
// included.
const Value nan = Value::floating(floatOf(std::numeric_limits<long double>::quiet_NaN()));

// Two strings are joined. In other mixes a string is read as a number, so "5" + 1 is 6, and one
// float operand makes the result a float. Integer sums wrap around in 64 bits instead of failing.
TEST(Operators, Addition) {
    expectCases({
        {stringValue("ab"), "+", stringValue("cd"), stringValue("abcd")},
        {stringValue(""), "+", stringValue(""), stringValue("")},
        {stringValue("5"), "+", Value::integer(1), Value::integer(6)},
        // Neither operand is a float, so both are read as integers.
        {stringValue("1.5"), "+", Value::integer(1), Value::integer(2)},
        {Value::floating(floatOf(1.5L)), "+", stringValue("2"), Value::floating(floatOf(3.5L))},
        {Value::integer(2), "+", Value::floating(floatOf(0.25L)), Value::floating(floatOf(2.25L))},
        {Value::integer(INT64_MAX), "+", Value::integer(1), Value::integer(INT64_MIN)},
        {Value::integer(INT64_MIN), "+", Value::integer(-1), Value::integer(INT64_MAX)},
        // Values without a number count as 0.
        {Value::list(), "+", Value::integer(3), Value::integer(3)},
        {Value(), "+", Value(), Value::integer(0)},
    });
}

// Only "+" joins text; with "-" two strings are read as numbers. Products keep their low 64 bits:
// INT64_MAX * 2 is 2^64 - 2, which reads as -2, and INT64_MIN * -1 is 2^63, which reads as
// INT64_MIN again.
TEST(Operators, SubtractionAndMultiplication) {
    expectCases({
        {Value::integer(5), "-", Value::integer(7), Value::integer(-2)},
        {Value::integer(INT64_MIN), "-", Value::integer(1), Value::integer(INT64_MAX)},
        {stringValue("10"), "-", stringValue("4"), Value::integer(6)},
        {Value::floating(floatOf(1.0L)), "-", Value::integer(3), Value::floating(floatOf(-2.0L))},
        {Value::integer(6), "*", Value::integer(7), Value::integer(42)},
        {Value::integer(INT64_MAX), "*", Value::integer(2), Value::integer(-2)},
        {Value::integer(INT64_MIN), "*", Value::integer(-1), Value::integer(INT64_MIN)},
        {Value::floating(floatOf(1.5L)), "*", Value::integer(2), Value::floating(floatOf(3.0L))},
        {stringValue("3"), "*", stringValue("4"), Value::integer(12)},
    });
}

// Repetition needs a string on the left and an integer on the right. A count that is zero or
// negative gives an empty string, not an error.
TEST(Operators, RepeatingText) {
    expectCases({
        {stringValue("ab"), "*", Value::integer(3), stringValue("ababab")},
        {stringValue("ab"), "*", Value::integer(0), stringValue("")},
        {stringValue("ab"), "*", Value::integer(-2), stringValue("")},
        {stringValue(""), "*", Value::integer(5), stringValue("")},
        // The count is the low 32 bits: 2^32 + 2 repeats twice, 2^32 not at all.
        {stringValue("xy"), "*", Value::integer((int64_t{1} << 32) + 2), stringValue("xyxy")},
        {stringValue("xy"), "*", Value::integer(int64_t{1} << 32), stringValue("")},
        // A string count is not a repeat: both sides are read as numbers.
        {stringValue("2"), "*", stringValue("3"), Value::integer(6)},
    });
    // Repetition does not work with the operands swapped: this is ordinary multiplication, and
    // "ab" has no number to read.
    EXPECT_THROW(applyOperator(Value::integer(3), stringValue("ab"), "*"), std::invalid_argument);
    // A float count is no repeat count either, even when it is a whole number like 2.0.
    EXPECT_THROW(applyOperator(stringValue("ab"), Value::floating(floatOf(2.0L)), "*"), std::invalid_argument);
}

// Integer quotients are cut toward zero, so -7 / 2 is -3 and not -4. Dividing by zero gives 0, for
// floats as well, and the result keeps the type that the operands call for.
TEST(Operators, Division) {
    expectCases({
        {Value::integer(7), "/", Value::integer(2), Value::integer(3)},
        {Value::integer(-7), "/", Value::integer(2), Value::integer(-3)},
        {Value::integer(7), "/", Value::integer(-2), Value::integer(-3)},
        {Value::integer(7), "/", Value::integer(0), Value::integer(0)},
        {Value::integer(0), "/", Value::integer(0), Value::integer(0)},
        {Value::integer(0), "/", Value::integer(5), Value::integer(0)},
        {Value::integer(7), "/", Value::integer(-1), Value::integer(-7)},
        // The one quotient that does not fit wraps to itself.
        {Value::integer(INT64_MIN), "/", Value::integer(-1), Value::integer(INT64_MIN)},
        {Value::floating(floatOf(7.0L)), "/", Value::integer(0), Value::floating(floatOf(0.0L))},
        {Value::integer(0), "/", Value::floating(floatOf(2.0L)), Value::floating(floatOf(0.0L))},
        {Value::integer(1), "/", Value::floating(floatOf(4.0L)), Value::floating(floatOf(0.25L))},
        {stringValue("9"), "/", stringValue("2"), Value::integer(4)},
    });
    // Dividing by one half doubles the largest float. Arithmetic that overflows gives infinity,
    // whereas text that is too large throws when it is read.
    const Value infinite = applyOperator(Value::floating(floatOf(std::numeric_limits<long double>::max())),
                                         Value::floating(floatOf(0.5L)), "/");
    EXPECT_TRUE(isInfinite(infinite.floatValue));
}

// Each comparison gives the integer 1 or 0. Operands are compared as extended floats, whose 64-bit
// significand holds an int64_t exactly; in a double, INT64_MAX and INT64_MAX - 1 would both round
// to 2^63 and seem equal.
TEST(Operators, Comparisons) {
    expectCases({
        {Value::integer(2), ">", Value::floating(floatOf(1.5L)), Value::integer(1)},
        // Numeric, not textual.
        {stringValue("10"), ">", stringValue("9"), Value::integer(1)},
        {Value::integer(1), ">", Value::integer(1), Value::integer(0)},
        {Value::integer(1), ">=", Value::integer(1), Value::integer(1)},
        {Value::integer(0), ">=", Value::integer(1), Value::integer(0)},
        {Value::integer(-1), "<", Value::integer(0), Value::integer(1)},
        {Value::integer(1), "<", Value::integer(1), Value::integer(0)},
        {Value::integer(1), "<=", Value::integer(1), Value::integer(1)},
        {Value::integer(2), "<=", Value::integer(1), Value::integer(0)},
        // Adjacent 64-bit integers stay apart in the extended format.
        {Value::integer(INT64_MAX), ">", Value::integer(INT64_MAX - 1), Value::integer(1)},
        // Nothing compares with a NaN.
        {nan, ">", Value::integer(0), Value::integer(0)},
        {nan, "<", Value::integer(0), Value::integer(0)},
        {nan, ">=", nan, Value::integer(0)},
        {nan, "<=", nan, Value::integer(0)},
    });
    EXPECT_THROW(applyOperator(stringValue("a"), Value::integer(1), "<"), std::invalid_argument);
}

// The result is 1 or 0 and never the operand itself: 1 and 5 gives 1, 0 or -3 gives 1. Operands
// are read as integers, and whatever is not zero counts as true.
TEST(Operators, LogicalOperatorsShortCircuit) {
    expectCases({
        {Value::integer(1), "and", Value::integer(5), Value::integer(1)},
        {Value::integer(1), "and", Value::integer(0), Value::integer(0)},
        {Value::integer(0), "and", Value::integer(1), Value::integer(0)},
        // The right operand is not even converted.
        {Value::integer(0), "and", stringValue("x"), Value::integer(0)},
        {Value::integer(2), "or", stringValue("x"), Value::integer(1)},
        {Value::integer(0), "or", Value::integer(0), Value::integer(0)},
        {Value::integer(0), "or", Value::integer(-3), Value::integer(1)},
        // A float is truncated first: 0.5 counts as false.
        {Value::floating(floatOf(0.5L)), "and", Value::integer(1), Value::integer(0)},
        {stringValue("7"), "or", Value::integer(0), Value::integer(1)},
    });
    // Here the left side does not decide the result, so the right side has to be converted and its
    // failure comes through.
    EXPECT_THROW(applyOperator(Value::integer(1), stringValue("x"), "and"), std::invalid_argument);
    EXPECT_THROW(applyOperator(Value::integer(0), stringValue("x"), "or"), std::invalid_argument);
}

TEST(Operators, Equality) {
    // Two lists built separately, so the match below rests on their contents and not on a shared
    // record.
    const Value oneTwo = listOf({Value::integer(1), Value::integer(2)});
    const Value otherOneTwo = listOf({Value::integer(1), Value::integer(2)});
    // A number on either side makes the comparison numeric, which is why " 2.0x" equals 2.
    // Otherwise the operands are compared by their text, so a list can equal the string it is
    // rendered as. "!=" is the plain opposite of "==", which makes it true for two NaNs.
    expectCases({
        {stringValue("y"), "==", stringValue("y"), Value::integer(1)},
        {stringValue("y"), "==", stringValue("z"), Value::integer(0)},
        {Value::integer(1), "==", Value::floating(floatOf(1.0L)), Value::integer(1)},
        {stringValue("2"), "==", Value::integer(2), Value::integer(1)},
        {stringValue(" 2.0x"), "==", Value::integer(2), Value::integer(1)},
        {oneTwo, "==", otherOneTwo, Value::integer(1)},
        {oneTwo, "==", stringValue("[1, 2]"), Value::integer(1)},
        {Value::function("{ a }"), "==", stringValue("{ a }"), Value::integer(1)},
        // Everything without text equals everything else without text.
        {Value::bytes("ab"), "==", Value(), Value::integer(1)},
        {Value(), "==", stringValue(""), Value::integer(1)},
        {nan, "==", nan, Value::integer(0)},
        {stringValue("y"), "!=", stringValue("z"), Value::integer(1)},
        {Value::integer(3), "!=", Value::floating(floatOf(3.0L)), Value::integer(0)},
        {nan, "!=", nan, Value::integer(1)},
    });
}

TEST(Operators, EqualityWithANumberReadsTheOtherSideAsANumber) {
    try {
        applyOperator(stringValue("y"), Value::integer(1), "==");
        ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& error) {
        // The "stold: " prefix shows that the string went through the float conversion, although
        // the other operand is an integer.
        EXPECT_EQ(std::string_view(error.what()).substr(0, sizeof "stold: " - 1), "stold: ");
    }
    // Even the extended format cannot hold this exponent. The number is on the left this time, so
    // either side can cause the numeric reading.
    EXPECT_THROW(applyOperator(Value::integer(1), stringValue("1e99999"), "!="), std::out_of_range);
    // With a number on neither side the operands compare as text.
    EXPECT_EQ(applyOperator(stringValue("1e99999"), stringValue("x"), "==").intValue, 0);
}

TEST(Operators, ArithmeticConvertsTheLeftOperandFirst) {
    // The two operands fail in different ways: "x" has no digits, and 99999999999 does not fit the
    // 32 bits that textToInteger allows. The type of the exception therefore tells which one was
    // read first.
    const Value noNumber = stringValue("x");
    const Value tooBig = stringValue("99999999999");
    EXPECT_THROW(applyOperator(noNumber, tooBig, "-"), std::invalid_argument);
    EXPECT_THROW(applyOperator(tooBig, noNumber, "-"), std::out_of_range);
    // Comparisons read floats, so the left side succeeds here and the failure comes from "x" on
    // the right.
    EXPECT_THROW(applyOperator(tooBig, noNumber, ">"), std::invalid_argument); // 99999999999 is a fine float
    // ":" reads its right operand first.
    EXPECT_THROW(applyOperator(noNumber, tooBig, ":"), std::out_of_range);
    EXPECT_THROW(applyOperator(tooBig, noNumber, ":"), std::invalid_argument);
}

// The start is included and the end is not, and a start at or past the end gives an empty list. An
// end of -1 is special: the start and -1 are put in first, followed by the usual elements. So 3 :
// -1 has just [3, -1], while -3 : -1 goes on with -3 and -2. A float end is truncated, 3.7 to 3.
TEST(Operators, Range) {
    expectCases({
        {Value::integer(2), ":", Value::integer(5), listOf({Value::integer(2), Value::integer(3), Value::integer(4)})},
        {Value::integer(5), ":", Value::integer(2), Value::list()},
        {Value::integer(2), ":", Value::integer(2), Value::list()},
        {Value::integer(3), ":", Value::integer(-1), listOf({Value::integer(3), Value::integer(-1)})},
        {Value::integer(-3), ":", Value::integer(-1),
         listOf({Value::integer(-3), Value::integer(-1), Value::integer(-3), Value::integer(-2)})},
        {stringValue("1"), ":", Value::floating(floatOf(3.7L)), listOf({Value::integer(1), Value::integer(2)})},
        // Both ends are the low 32 bits of the integers.
        {Value::integer((int64_t{1} << 32) + 1), ":", Value::integer((int64_t{1} << 32) + 3),
         listOf({Value::integer(1), Value::integer(2)})},
    });
}

TEST(Operators, RangeAtTheEndsOfThirtyTwoBits) {
    // Since the end is excluded, INT32_MAX itself can never be an element, and counting must stop
    // there without stepping past it.
    const Value top = rangeList(INT32_MAX - 1, INT32_MAX);
    // ASSERT because the next line indexes the list, which would be undefined if it were empty.
    ASSERT_EQ(top.items.size(), 1u);
    EXPECT_EQ(top.items[0]->intValue, INT32_MAX - 1);
    // The negative end INT32_MIN + 2 gets no extra elements, unlike an end of -1.
    const Value bottom = rangeList(INT32_MIN, INT32_MIN + 2);
    ASSERT_EQ(bottom.items.size(), 2u);
    EXPECT_EQ(bottom.items[1]->intValue, INT32_MIN + 1);
}

TEST(Operators, RangeElementsAreSeparateValues) {
    const Value range = rangeList(0, 3);
    ASSERT_EQ(range.items.size(), 3u);
    // Items are reached through references. If two of them led to one record, a change through one
    // would show up in the other.
    EXPECT_NE(range.items[0], range.items[1]);
    EXPECT_EQ(range.typeName, Tag::List);
}

// Provides an object with a bound method "run" and an integer "size". GoogleTest builds a new
// fixture for each test, so attributes that one test adds are not seen by the next.
class AttributeRead : public ::testing::Test {
protected:
    void SetUp() override {
        object.typeName = Tag::Scaffold;
        method = Value::createCopy(Value::function("{ end 1 }"));
        method->isMethod = true;
        owner = Value::create();
        // The owner is a record of its own, separate from the object, so the test can recognize it
        // by its address.
        method->rare().owner = owner;
        object.attrs.set(intern("run"), method);
        object.attrs.set(intern("size"), Value::createCopy(Value::integer(4)));
        object.rare().primary = new ClassCache();
    }
    Value object;
    Ref<Value> method;
    Ref<Value> owner;
};

TEST_F(AttributeRead, GivesACopyOfTheAttribute) {
    // The name is passed as an ordinary string operand on the right of "->".
    const Value size = applyOperator(object, stringValue("size"), "->");
    EXPECT_EQ(size.typeName, Tag::Integer);
    EXPECT_EQ(size.intValue, 4);
    // A method read this way stays bound to its object.
    const Value run = applyOperator(object, stringValue("run"), "->");
    EXPECT_EQ(run.typeName, Tag::Func);
    EXPECT_TRUE(run.isMethod);
    // Compares addresses: the copied method must refer to the same owner record, not to a copy of
    // it.
    EXPECT_EQ(run.owner().get(), owner.get());
    EXPECT_EQ(run.text.str(), "{ end 1 }");
    // A copy, not the record itself.
    EXPECT_NE(&run, method.get());
}

TEST_F(AttributeRead, TheNameIsRendered) {
    // The attribute is stored under the text "7" and then looked up with the integer 7, which has
    // to be turned into the same text first.
    object.attrs.set(intern("7"), Value::createCopy(stringValue("seven")));
    EXPECT_EQ(applyOperator(object, Value::integer(7), "->").text.str(), "seven");
}

TEST_F(AttributeRead, AMissingNameGivesAFreshValueAndCreatesNothing) {
    // The size is taken before the lookup because a find-or-insert lookup would return a fresh
    // value as well but leave an empty attribute behind.
    const size_t before = object.attrs.size();
    const Value missing = applyOperator(object, stringValue("nothing"), "->");
    EXPECT_EQ(missing.typeName, Tag::Unspecified);
    EXPECT_EQ(object.attrs.size(), before);
    EXPECT_FALSE(object.attrs.contains(intern("nothing")));
}

// Reading an attribute from a number, string, list or empty value is not an error; it gives the
// same unspecified value as a missing name.
TEST(Operators, AttributeOfAValueWithoutAttributes) {
    for (const Value& left : {Value::integer(1), stringValue("size"), Value::list(), Value()}) {
        const Value result = applyOperator(left, stringValue("size"), "->");
        EXPECT_EQ(result.typeName, Tag::Unspecified);
    }
}

TEST(Operators, AnUnknownOperatorGivesAFreshValue) {
    // Near misses of real operators: matching is exact, so upper case, a trailing blank or a mere
    // part such as "=" must not count. An unknown operator does not throw, so callers that want an
    // error have to ask isOperator.
    for (const char* op : {"", "=", "%", "AND", "=>", "**", "and "}) {
        const Value result = applyOperator(Value::integer(1), Value::integer(2), op);
        EXPECT_EQ(result.typeName, Tag::Unspecified) << "operator: " << op;
        EXPECT_FALSE(isOperator(op)) << "operator: " << op;
    }
}

// The position of a text in operatorSet must equal the numeric value of its enum member, starting
// from 0. Whoever adds or moves an operator has to change both in the same way, or the second loop
// fails.
TEST(Operators, EveryOperatorIsRecognised) {
    for (std::string_view op : operatorSet) {
        EXPECT_TRUE(isOperator(op)) << op;
        EXPECT_NE(operatorFromText(op), Operator::Unknown) << op;
    }
    // The text and the enum agree on the order.
    for (size_t index = 0; index < std::size(operatorSet); ++index)
        EXPECT_EQ(static_cast<size_t>(operatorFromText(operatorSet[index])), index) << operatorSet[index];
}

TEST(Operators, OperandsAreNotChanged) {
    const Value left = stringValue("12");
    const Value right = Value::floating(floatOf(0.5L));
    // The results do not matter here. With a float on the right, "+" reads "12" as a float, while
    // ":" reads both sides as integers; neither conversion may be written back into the operands.
    applyOperator(left, right, "+");
    applyOperator(left, right, ":");
    EXPECT_EQ(left.typeName, Tag::String);
    EXPECT_EQ(left.text.str(), "12");
    EXPECT_EQ(right.typeName, Tag::Float);
}

// Objects are equal when the same names lead to the same attribute records. What the records
// contain is not compared.
class ObjectEquality : public ::testing::Test {
protected:
    // An object with two attributes, each a record of its own.
    static Value makeObject() {
        Value object;
        object.typeName = Tag::Scaffold;
        // createCopy makes a new record on each call, so two objects built here have no record in
        // common.
        object.attrs.set(intern("a"), Value::createCopy(Value::integer(1)));
        object.attrs.set(intern("b"), Value::createCopy(stringValue("x")));
        return object;
    }
};

TEST_F(ObjectEquality, AnObjectEqualsItsCopies) {
    const Value object = makeObject();
    // Copying an object keeps its references to the attribute records, which is why a copy, and a
    // copy of that copy, still equal the original.
    const Value copy = object;
    const Value copyOfCopy = copy;
    EXPECT_TRUE(valuesEqual(object, copyOfCopy));
    EXPECT_EQ(applyOperator(object, copy, "==").intValue, 1);
    EXPECT_EQ(applyOperator(object, copy, "!=").intValue, 0);
}

TEST_F(ObjectEquality, EqualContentsInOtherRecordsAreNotEqual) {
    // Both objects hold 1 under "a" and "x" under "b", but in records of their own.
    EXPECT_FALSE(valuesEqual(makeObject(), makeObject()));
}

TEST_F(ObjectEquality, TheSameRecordsBuiltInAnotherOrderAreEqual) {
    const Value first = makeObject();
    Value second;
    second.typeName = Tag::Scaffold;
    // Wraps the record found in the first object in another reference, so both objects share it.
    // The names go in as "b", "a" instead of "a", "b", so comparing by position would fail.
    second.attrs.set(intern("b"), Ref<Value>(first.attrs.find(intern("b"))));
    second.attrs.set(intern("a"), Ref<Value>(first.attrs.find(intern("a"))));
    EXPECT_TRUE(valuesEqual(first, second));
    EXPECT_TRUE(valuesEqual(second, first));
}

TEST_F(ObjectEquality, NamesAndCountsMustAgree) {
    const Value object = makeObject();
    Value larger = object;
    // Each attribute of the smaller object is also in the larger one. Checking only the names of
    // the left side would call them equal in one direction, hence both orders and the need to
    // compare counts.
    larger.attrs.set(intern("c"), Value::createCopy(Value::integer(1)));
    EXPECT_FALSE(valuesEqual(object, larger));
    EXPECT_FALSE(valuesEqual(larger, object));

    // Same count and the same records under swapped names.
    Value swapped;
    // Names, count and set of records all agree here; only the pairing of name and record differs.
    swapped.typeName = Tag::Scaffold;
    swapped.attrs.set(intern("a"), Ref<Value>(object.attrs.find(intern("b"))));
    swapped.attrs.set(intern("b"), Ref<Value>(object.attrs.find(intern("a"))));
    EXPECT_FALSE(valuesEqual(object, swapped));

    // Replacing one attribute of a copy makes it another object.
    Value changed = object;
    // The new record again holds 1, yet the objects differ from now on. Setting an attribute on
    // the copy leaves the original with its old record.
    changed.attrs.set(intern("a"), Value::createCopy(Value::integer(1)));
    EXPECT_FALSE(valuesEqual(object, changed));
}

TEST_F(ObjectEquality, ObjectsWithoutAttributesAreEqual) {
    Value first;
    first.typeName = Tag::Scaffold;
    Value second;
    second.typeName = Tag::Scaffold;
    // With no attributes there is nothing to disagree on, although the objects were made
    // separately.
    EXPECT_TRUE(valuesEqual(first, second));
}

TEST(RepeatText, CountsOfZeroOrLessGiveNothing) {
    EXPECT_EQ(repeatText("ab", 3), "ababab");
    EXPECT_EQ(repeatText("ab", 1), "ab");
    EXPECT_EQ(repeatText("ab", 0), "");
    EXPECT_EQ(repeatText("ab", -1), "");
    // A negative count must be caught before it becomes an unsigned size, where it would turn into
    // a huge number.
    EXPECT_EQ(repeatText("ab", INT64_MIN), "");
    // Repeating nothing stays empty for the largest count too, and has to return without counting
    // up to it.
    EXPECT_EQ(repeatText("", INT64_MAX), "");
    // Two characters times INT64_MAX would be 2^64 - 2 bytes, more than a std::string can hold, so
    // this must end in length_error.
    EXPECT_THROW(repeatText("ab", INT64_MAX), std::length_error);
}

TEST(IntegerShortcut, GivesWhatTheGeneralOperatorGives) {
    // Values where a shortcut easily goes astray: 0 as a divisor, INT64_MIN with -1, the
    // neighbours of both ends for wrapping, and 2^53, beyond which a double no longer holds every
    // integer. All pairs with all twelve operators make 11 * 11 * 12 = 1452 combinations.
    const int64_t numbers[] = {0, 1, -1, 2, 7, -7, INT64_MAX, INT64_MIN, INT64_MAX - 1, INT64_MIN + 1, 1LL << 53};
    const Operator operators[] = {Operator::Add,     Operator::Subtract,  Operator::Multiply, Operator::Divide,
                                  Operator::Less,    Operator::LessEqual, Operator::Greater,
                                  Operator::GreaterEqual, Operator::Equal, Operator::NotEqual,
                                  Operator::And,     Operator::Or};
    for (int64_t a : numbers)
        for (int64_t b : numbers)
            for (Operator op : operators) {
                int64_t quick = 0;
                // A return of true promises that quick holds the result. ASSERT stops here
                // otherwise, because the comparison below would only see the initial 0.
                ASSERT_TRUE(applyIntegerOperator(Value::integer(a), Value::integer(b), op, quick));
                Value general = applyOperator(Value::integer(a), Value::integer(b), op);
                EXPECT_EQ(general.typeName, Tag::Integer);
                EXPECT_EQ(quick, general.intValue) << a << " op " << static_cast<int>(op) << " " << b;
            }
}

TEST(IntegerShortcut, StepsAsideForOtherOperandsAndOperators) {
    // A marker value: when the shortcut declines by returning false it must leave the output
    // untouched, which the last line checks after all five calls.
    int64_t quick = 42;
    EXPECT_FALSE(applyIntegerOperator(Value::integer(1), Value::floating(floatOf(1.5L)), Operator::Add, quick));
    // The general operator finds "1" and 1 equal, but only after reading the string as a number.
    // The shortcut takes part only when both operands are integers.
    EXPECT_FALSE(applyIntegerOperator(Value::string(std::string("1")), Value::integer(1), Operator::Equal, quick));
    // Integer division would give the right number, 2, but the result has to be a float.
    EXPECT_FALSE(applyIntegerOperator(Value::integer(6), Value::floating(floatOf(3.0L)), Operator::Divide, quick));
    // Both operands are integers here, but a range is a list and cannot be returned through an
    // int64_t.
    EXPECT_FALSE(applyIntegerOperator(Value::integer(1), Value::integer(0), Operator::Range, quick));
    EXPECT_FALSE(applyIntegerOperator(Value::integer(1), Value::integer(0), Operator::Attribute, quick));
    EXPECT_EQ(quick, 42);
}

} // namespace
