/*
 * Pins down how text becomes numbers and how numbers become text again. Fixed tables give chosen
 * inputs with their exact results, and two randomized tests with constant seeds compare the float
 * conversions with the C library's snprintf and strtold. Unreadable text must raise
 * std::invalid_argument and a value that does not fit std::out_of_range, with a message that
 * begins with "stoi: " or "stold: ". Expected floats are written as long double and go through
 * floatOf before they are compared. Several of them need a long double with a 64-bit significand
 * and a range far beyond double.
 */
#include <gtest/gtest.h>

#include "support/float_literal.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <limits>
#include <stdexcept>
#include <string>

#include "value/numbers.h"

using namespace brix::value;
using namespace brix::testsupport;

namespace {

struct IntegerCase {
    std::string text;
    int32_t expected;
};

TEST(TextToInteger, ReadsLikeStrtol) {
    const IntegerCase cases[] = {
        {"0", 0},
        {"42", 42},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"12abc", 12},              // the rest is ignored
        {"  \t\n\v\f\r9", 9},       // leading white space is skipped
        {"3.9", 3},                 // stops at the point
        {"-0", 0},
        {"2147483647", 2147483647}, // the 32-bit edges
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"00000000000000000000000123", 123}, // many leading zeros stay in range
        {"5 6", 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textToInteger(c.text), c.expected) << "text: " << c.text;
}

TEST(TextToInteger, NoDigitsIsInvalidArgument) {
    // The literal "\xff" "1" is split because a hexadecimal escape takes in all hex digits that
    // follow; written as one piece it would be the single escape \xff1, which does not fit a char.
    for (const std::string text : {"", "abc", "-", "+", " ", "- 5", "+-5", "x12", "\xff" "1", ".5"}) {
        try {
            textToInteger(text);
            // Reached only when nothing was thrown; without it a call that wrongly succeeds would
            // pass unnoticed. An exception of another type is not caught here and fails the test
            // through GoogleTest.
            ADD_FAILURE() << "no failure for: " << text;
        } catch (const std::invalid_argument& error) {
            // sizeof counts the terminating zero, so subtracting 1 leaves 6 characters. Only this
            // prefix is fixed; the rest of the message may change freely.
            EXPECT_EQ(std::string_view(error.what()).substr(0, sizeof "stoi: " - 1), "stoi: ") << "text: " << text;
        }
    }
}

// The first two texts lie one step outside the 32-bit edges. The longest ones do not even fit 64
// bits, so range checking only after summing up in an int64_t would not be enough.
TEST(TextToInteger, OutsideThirtyTwoBitsIsOutOfRange) {
    for (const std::string text :
         {"2147483648", "-2147483649", "9999999999", "99999999999999999999999999999", "-99999999999999999999999"}) {
        try {
            textToInteger(text);
            ADD_FAILURE() << "no failure for: " << text;
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(std::string_view(error.what()).substr(0, sizeof "stoi: " - 1), "stoi: ") << "text: " << text;
        }
    }
}

TEST(TextToInteger, StopsAtTheEndOfTheView) {
    // A view into a longer text must not read past its end.
    const std::string whole = "123456";
    // A view has no terminating zero at its end. A reader that looks for one would run on into
    // "456" and return 123456.
    EXPECT_EQ(textToInteger(std::string_view(whole).substr(0, 3)), 123);
}

struct FloatCase {
    std::string text;
    long double expected;
};

TEST(TextToFloat, ReadsLikeStrtold) {
    const FloatCase cases[] = {
        {"2.5e3", 2500.0L},
        {"1.5", 1.5L},
        {"-0.25", -0.25L},
        {"  7", 7.0L},
        {"3abc", 3.0L},
        {".5", 0.5L},
        {"5.", 5.0L},
        {"1e2x", 100.0L},
        {"0x1p3", 8.0L}, // hexadecimal floats
        {"1e4000", 1e4000L}, // beyond double, within the extended format
    };
    for (const auto& c : cases)
        EXPECT_EQ(textToFloat(c.text), floatOf(c.expected)) << "text: " << c.text;
}

TEST(TextToFloat, InfinityAndNan) {
    // Infinity that is spelled out is a valid value, unlike the overflow of "1e5000", which must
    // throw.
    EXPECT_EQ(textToFloat("inf"), floatOf(std::numeric_limits<long double>::infinity()));
    EXPECT_EQ(textToFloat("-Infinity"), floatOf(-std::numeric_limits<long double>::infinity()));
    // A NaN is unequal even to itself, so this needs a predicate instead of EXPECT_EQ.
    EXPECT_TRUE(isNan(textToFloat("nan")));
}

TEST(TextToFloat, LongTextIsRead) {
    // Past the short stack buffer.
    const std::string text = std::string(100, ' ') + "1" + std::string(100, '0');
    // The text has 201 characters: 100 blanks, the 1 and 100 zeros. Cutting it short would lose
    // the digit or some of the zeros and so change the power of ten.
    EXPECT_EQ(textToFloat(text), floatOf(1e100L));
}

TEST(TextToFloat, StopsAtTheEndOfTheView) {
    const std::string whole = "1.5e3";
    // Only "1.5" is in view; reading on through the exponent would give 1500.
    EXPECT_EQ(textToFloat(std::string_view(whole).substr(0, 3)), floatOf(1.5L));
}

TEST(TextToFloat, NoNumberIsInvalidArgument) {
    for (const std::string text : {"", "x", "-", ".", "e5", " ", "+-1"}) {
        try {
            textToFloat(text);
            ADD_FAILURE() << "no failure for: " << text;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string_view(error.what()).substr(0, sizeof "stold: " - 1), "stold: ") << "text: " << text;
        }
    }
}

// The extended format ends near 1.19e4932, and its smallest positive number is near 3.6e-4951. A
// result too small to represent is therefore an error too and does not quietly become 0.
TEST(TextToFloat, OverflowAndUnderflowAreOutOfRange) {
    for (const std::string text : {"1e5000", "-1e5000", "1e-5000"}) {
        try {
            textToFloat(text);
            ADD_FAILURE() << "no failure for: " << text;
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(std::string_view(error.what()).substr(0, sizeof "stold: " - 1), "stold: ") << "text: " << text;
        }
    }
}

TEST(TextToFloat, LeavesErrnoAlone) {
    // strtold reports a range error by setting errno to ERANGE. Starting from the different value
    // EDOM shows whether the caller's errno survives, even on the path that throws.
    errno = EDOM;
    EXPECT_THROW(textToFloat("1e5000"), std::out_of_range);
    EXPECT_EQ(errno, EDOM);
}

// Stricter than textToInteger, which also reads "+5", " 7" and "1.0". Only the form counts, not
// the range: the long row of nines is accepted here although textToInteger would throw for it.
TEST(IsIntegerText, AcceptsOnlyAnOptionalMinusAndDigits) {
    const struct {
        std::string text;
        bool expected;
    } cases[] = {
        {"0", true}, {"-12", true}, {"007", true}, {"99999999999999999999", true},
        {"", false}, {"-", false},  {"+5", false}, {"1.0", false}, {" 7", false},
        {"7 ", false}, {"--1", false}, {"1-", false}, {"abc", false}, {"1e5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isIntegerText(c.text), c.expected) << "text: " << c.text;
}

TEST(FormatFloat, GeneralNotationWithTwentyDigits) {
    const struct {
        long double number;
        std::string expected;
    } cases[] = {
        {2.0L, "2"},
        {1.5L, "1.5"},
        {100.0L, "100"},
        {0.5L, "0.5"},
        {-3.25L, "-3.25"},
        {1.0L / 3.0L, "0.33333333333333333334"},
        {1e19L, "10000000000000000000"},
        {1e20L, "1e+20"}, // exponent form from 20 on
        {1e25L, "1e+25"},
        {0.0001L, "0.0001"},
        {1e-5L, "9.9999999999999999999e-06"}, // and below -4
        {0.0L, "0"},
        {-0.0L, "-0"},
        {std::numeric_limits<long double>::infinity(), "inf"},
        {-std::numeric_limits<long double>::infinity(), "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFloat(floatOf(c.number)), c.expected) << "expected: " << c.expected;
    EXPECT_EQ(formatFloat(floatOf(std::numeric_limits<long double>::quiet_NaN())), "nan");
}

// Integers over a power of two and short decimal texts have fast paths of
// their own; they must agree with printf and strtold to the last digit.
std::string printfGeneral(long double number) {
    // The longest output has 28 characters: sign, 20 digits, point, "e", exponent sign and four
    // exponent digits. 64 bytes leave ample room.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.20Lg", number);
    return buffer;
}

TEST(FormatFloat, BinaryFractionsAsPrintfWritesThem) {
    std::mt19937_64 random(20261218);
    for (int round = 0; round < 200000; ++round) {
        // Drawing the width first, from 0 to 64 bits, makes small integers as frequent as large
        // ones.
        const int width = static_cast<int>(random() % 65);
        // Shifting a 64-bit value by 64 is undefined, so the full width takes the random word
        // unmasked. A width of 3 gives the mask 7.
        const uint64_t bits = width == 64 ? random() : random() & ((uint64_t{1} << width) - 1);
        const int shift = static_cast<int>(random() % 80) - 40;
        // The shift runs from -40 to 39. Scaling by a power of two is exact, so bits 5 with shift
        // -2 is exactly 1.25.
        long double number = std::ldexp(static_cast<long double>(bits), shift);
        if (random() % 2)
            number = -number;
        // ASSERT ends the test at the first mismatch instead of reporting up to 200000 of them.
        ASSERT_EQ(formatFloat(floatOf(number)), printfGeneral(number)) << "bits " << bits << " shift " << shift;
    }
    // Edges around the 64-bit significand: 2^64 - 1 still fits it, while 99999999999999999999 is
    // rounded to 1e20 and so takes the exponent form.
    for (long double number : {0.0625L, 0.03125L, 1.0L / 1024, 18446744073709551615.0L, 18446744073709551616.0L,
                               9223372036854775808.5L, 99999999999999999999.0L, 0.00048828125L, 1e-4L})
        EXPECT_EQ(formatFloat(floatOf(number)), printfGeneral(number)) << static_cast<double>(number);
}

TEST(TextToFloat, ShortDecimalsAsStrtoldReadsThem) {
    std::mt19937_64 random(18122026);
    for (int round = 0; round < 200000; ++round) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const int whole = static_cast<int>(random() % 12);
        // Together with the whole part this gives up to 22 digits, more than a 64-bit integer can
        // hold.
        const int decimals = static_cast<int>(random() % 12);
        for (int i = 0; i < whole; ++i)
            text += static_cast<char>('0' + random() % 10);
        // The point is required before decimals and optional without them, so both "12" and "12."
        // occur.
        if (decimals > 0 || random() % 2)
            text += '.';
        for (int i = 0; i < decimals; ++i)
            text += static_cast<char>('0' + random() % 10);
        // A lone sign or point has no digits, and textToFloat would throw for it.
        if (whole + decimals == 0)
            continue;
        ASSERT_EQ(textToFloat(text), floatOf(std::strtold(text.c_str(), nullptr))) << "text: " << text;
    }
    for (const char* text : {"9999999999999999999", "0.9999999999999999999", "1234567890.123456789", "-0", "-0.0",
                             "0.1", "0.3", "2.675", ".5", "5.", "0000000000000000000001.5"})
        EXPECT_EQ(textToFloat(text), floatOf(std::strtold(text, nullptr))) << "text: " << text;
}

TEST(FormatFloatFixed, SixDecimals) {
    const struct {
        long double number;
        std::string expected;
    } cases[] = {
        {1.5L, "1.500000"},
        {2.0L, "2.000000"},
        {-0.25L, "-0.250000"},
        {1.0L / 3.0L, "0.333333"},
        {0.0000004L, "0.000000"},
        {1e25L, "10000000000000000000000000.000000"},
    };
    // 0.0000004 is below half of the last decimal and rounds to zero. 1e25 is exact in the
    // extended format, so its zeros are true digits.
    for (const auto& c : cases)
        EXPECT_EQ(formatFloatFixed(floatOf(c.number)), c.expected) << "expected: " << c.expected;
}

TEST(FormatFloatFixed, HugeNumbersAreWrittenInFull) {
    // Thousands of digits: more than any fixed buffer would hold.
    const std::string text = formatFloatFixed(floatOf(std::numeric_limits<long double>::max()));
    // The largest value has 4933 digits before the point, and the point with six decimals adds 7,
    // which makes 4940 characters.
    EXPECT_GT(text.size(), 4900u);
    EXPECT_EQ(text.substr(0, 5), "11897");
    EXPECT_EQ(text.substr(text.size() - 7), ".000000");
}

TEST(FormatInteger, DecimalWithMinus) {
    EXPECT_EQ(formatInteger(0), "0");
    EXPECT_EQ(formatInteger(-5), "-5");
    EXPECT_EQ(formatInteger(1234567890123LL), "1234567890123");
    EXPECT_EQ(formatInteger(std::numeric_limits<int64_t>::max()), "9223372036854775807");
    // The smallest value has no positive counterpart in 64 bits, so negating it as an int64_t
    // before writing the digits would overflow.
    EXPECT_EQ(formatInteger(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

} // namespace
