// The software extended float against the machine's own on x86, where long
// double is that very format: every operation, reading and printing must
// agree bit for bit and byte for byte.

#include <cfloat>

#if LDBL_MANT_DIG == 64

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "value/extended.h"

namespace brix::value {
namespace {

Extended toExtended(long double number) {
    uint64_t significand;
    uint16_t signExponent;
    std::memcpy(&significand, &number, 8);
    std::memcpy(&signExponent, reinterpret_cast<const char*>(&number) + 8, 2);
    return Extended::fromBits(signExponent, significand);
}

// Inverse of toExtended. Copying bytes instead of computing the number keeps NaN payloads and
// encodings that arithmetic could not produce.
long double toNative(Extended number) {
    long double result = 0;
    const uint64_t significand = number.significand();
    const uint16_t signExponent = number.signExponent();
    std::memcpy(&result, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&result) + 8, &signExponent, 2);
    return result;
}

// Comparing this text is stricter than comparing numbers: 0.0 and -0.0 differ, and a NaN equals
// itself only with the same sign and payload. 1.0 reads "3fff:8000000000000000".
std::string bits(Extended number) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04x:%016llx", number.signExponent(),
                  static_cast<unsigned long long>(number.significand()));
    return buffer;
}
std::string bits(long double number) { return bits(toExtended(number)); }

// The first call only measures, because %Lf of the largest values runs to thousands of characters.
// The second may write size() + 1 bytes since its terminator lands on the string's own. The format
// must take an int precision and then a long double.
std::string printed(const char* format, int precision, long double number) {
    const int length = std::snprintf(nullptr, 0, format, precision, number);
    std::string result(static_cast<size_t>(length), '\0');
    std::snprintf(result.data(), result.size() + 1, format, precision, number);
    return result;
}

// The values where formats and operations have their edges.
std::vector<long double> edgeValues() {
    using limits = std::numeric_limits<long double>;
    // These values are also combined pairwise, so the work grows with the square of the list.
    // limits::min() - denorm_min() is the largest subnormal; 1 + epsilon and 1 - epsilon / 2 are
    // the direct neighbours of 1.
    std::vector<long double> values = {
        0.0L, -0.0L, 1.0L, -1.0L, 2.0L, 0.5L, 1.5L, 2.5L, 3.0L, 1.0L / 3.0L, -2.0L / 3.0L, 0.1L, 0.2L, 0.3L,
        1e19L, 1e20L, 99999999999999999999.5L, 0.0001L, 0.00001L, 123456.789L, 1e-5L, 1e-4L, 0.0078125L,
        1250000000000000000.25L, 1e4000L, -1e-4000L, limits::max(), -limits::max(), limits::min(), -limits::min(),
        limits::denorm_min(), -limits::denorm_min(), limits::denorm_min() * 3, limits::min() - limits::denorm_min(),
        limits::min() / 2, limits::epsilon(), 1.0L + limits::epsilon(), 1.0L - limits::epsilon() / 2,
        2147483647.0L, -2147483648.0L, 2147483648.0L, -2147483649.0L, 2147483647.5L, -2147483648.5L,
        9223372036854775807.0L, -9223372036854775808.0L, 18446744073709551615.0L, 4294967296.0L,
        limits::infinity(), -limits::infinity(), limits::quiet_NaN(), -limits::quiet_NaN(),
        limits::infinity() - limits::infinity(), std::nanl("123"), -std::nanl("0x3fff"),
    };
    return values;
}

// A random value of any exponent, zeros, infinities and NaNs included.
long double randomValue(std::mt19937_64& random, int exponentLow = 0, int exponentHigh = 0x7fff) {
    // The bounds are biased exponents and both inclusive: 0x3fff stands for values from 1 up to 2,
    // 0 for zero and subnormals, 0x7fff for infinities and NaNs.
    uint16_t exponent = static_cast<uint16_t>(std::uniform_int_distribution<int>(exponentLow, exponentHigh)(random));
    uint64_t significand = random();
    switch (random() % 16) {
    case 0: significand &= ~uint64_t{0} << (random() % 64); break; // few bits set: ties
    case 1: significand |= ~uint64_t{0} >> (random() % 64); break; // many bits set: carries
    // With the integer bit set below this becomes an exact power of two, or zero when the exponent
    // is 0.
    case 2: significand = 0; break;
    default: break;
    }
    // Keeps the encoding valid for x87: the integer bit is clear for zero and subnormals and set
    // for any other exponent. A clear bit there would be an invalid operand, which the NaN test
    // covers on its own.
    if (exponent == 0)
        significand &= ~(uint64_t{1} << 63);
    else
        significand |= uint64_t{1} << 63;
    // Without this a full exponent would nearly always mean a NaN, as infinity needs the low 63
    // bits to be zero.
    if (exponent == 0x7fff && random() % 2 == 0)
        significand = uint64_t{1} << 63; // infinity
    const uint16_t sign = random() % 2 ? 0x8000 : 0;
    return toNative(Extended::fromBits(static_cast<uint16_t>(sign | exponent), significand));
}

void expectSameArithmetic(long double a, long double b) {
    const Extended x = toExtended(a);
    const Extended y = toExtended(b);
    // volatile forces the operations to happen at run time; otherwise the compiler could fold them
    // and the test would compare against the compiler's arithmetic instead of the processor's.
    const volatile long double left = a;
    const volatile long double right = b;
    const std::string operands = bits(a) + " " + bits(b);
    EXPECT_EQ(bits(x + y), bits(left + right)) << operands << " +";
    EXPECT_EQ(bits(x - y), bits(left - right)) << operands << " -";
    EXPECT_EQ(bits(x * y), bits(left * right)) << operands << " *";
    EXPECT_EQ(bits(x / y), bits(left / right)) << operands << " /";
    // The six comparisons are checked separately because NaN breaks the usual shortcuts: with a
    // NaN operand both < and >= are false, and only != is true.
    EXPECT_EQ(x == y, left == right) << operands << " ==";
    EXPECT_EQ(x != y, left != right) << operands << " !=";
    EXPECT_EQ(x < y, left < right) << operands << " <";
    EXPECT_EQ(x <= y, left <= right) << operands << " <=";
    EXPECT_EQ(x > y, left > right) << operands << " >";
    EXPECT_EQ(x >= y, left >= right) << operands << " >=";
}

// precision counts significant digits for %Lg, while decimals counts places after the point for
// %Lf.
void expectSamePrinting(long double number, int precision = 20, int decimals = 6) {
    const Extended x = toExtended(number);
    EXPECT_EQ(formatExtendedGeneral(x, precision), printed("%.*Lg", precision, number)) << bits(number);
    EXPECT_EQ(formatExtendedFixed(x, decimals), printed("%.*Lf", decimals, number)) << bits(number);
}

void expectSameReading(const std::string& text) {
    char* end = nullptr;
    // strtold leaves errno alone on success, so a leftover ERANGE would otherwise be taken for a
    // result of this text.
    errno = 0;
    const long double expected = strtold(text.c_str(), &end);
    const bool range = errno == ERANGE;
    const ParsedExtended parsed = parseExtended(text);
    const std::string shown = text.size() > 80 ? text.substr(0, 80) + "..." : text;
    // The length is what strtold consumed, leading whitespace included: 3 for "1e5x", and 0 when
    // no number was found.
    EXPECT_EQ(parsed.length, static_cast<size_t>(end - text.c_str())) << shown;
    EXPECT_EQ(parsed.outOfRange, range) << shown;
    // With nothing consumed there is no number to compare; the length and the range flag are still
    // checked above.
    if (end != text.c_str()) {
        EXPECT_EQ(bits(parsed.value), bits(expected)) << shown;
    }
}

TEST(ExtendedTest, IntegersConvertExactlyBothWays) {
    // A 64-bit significand holds each of these exactly. 2^62 + 1 needs 63 bits, so a detour
    // through double would lose its last one.
    const int64_t integers[] = {0, 1, -1, 7, 1000, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN, INT64_MAX - 1,
                                INT64_MIN + 1, int64_t{1} << 53, (int64_t{1} << 62) + 1};
    for (int64_t integer : integers) {
        EXPECT_EQ(bits(Extended(integer)), bits(static_cast<long double>(integer))) << integer;
        EXPECT_EQ(Extended(integer).toInt64(), integer);
    }
    // Conversion cuts toward zero: 1.999 gives 1 and -1.999 gives -1. The last two are the limits
    // that still fit.
    const long double fractions[] = {0.5L, -0.5L, 1.999L, -1.999L, 2147483647.9L, -2147483648.9L, 1e-4000L, -0.0L,
                                     9223372036854775807.0L, -9223372036854775808.0L};
    for (long double fraction : fractions)
        EXPECT_EQ(toExtended(fraction).toInt64(), static_cast<int64_t>(fraction)) << bits(fraction);
    // Out of range the x86 conversion gives the smallest integer.
    EXPECT_EQ(toExtended(1e19L).toInt64(), INT64_MIN);
    // The expected result is written out because a native cast of such a value is undefined in
    // C++.
    EXPECT_EQ(toExtended(std::numeric_limits<long double>::quiet_NaN()).toInt64(), INT64_MIN);
    EXPECT_EQ(toExtended(-std::numeric_limits<long double>::infinity()).toInt64(), INT64_MIN);
}

TEST(ExtendedTest, EdgeValuesOperateAsTheHardwareDoes) {
    // Both orders of each pair are tried, as well as each value with itself, since subtraction,
    // division and the choice between two NaNs can depend on the order.
    const std::vector<long double> values = edgeValues();
    for (long double a : values)
        for (long double b : values)
            expectSameArithmetic(a, b);
    for (long double a : values) {
        const volatile long double native = a;
        // Comparing bits demands that negation flips the sign of zeros and NaNs too.
        EXPECT_EQ(bits(-toExtended(a)), bits(-native));
        EXPECT_EQ(toExtended(a).isNan(), std::isnan(a));
        EXPECT_EQ(toExtended(a).isInfinite(), std::isinf(a));
    }
}

TEST(ExtendedTest, NansPropagateAsTheHardwareChoosesThem) {
    // Quiet against quiet, signalling against quiet, equal payloads of both
    // signs: x86 picks by quietness, then by payload, then the positive one.
    const Extended nans[] = {
        Extended::fromBits(0x7fff, 0xc000000000000005), Extended::fromBits(0xffff, 0xc000000000000005),
        Extended::fromBits(0x7fff, 0xc000000000000009), Extended::fromBits(0xffff, 0x8000000000000009),
        Extended::fromBits(0x7fff, 0x8000000000000001), Extended::fromBits(0xffff, 0xc000000000000000),
    };
    // Bit 62 of the significand marks a quiet NaN: 0xc000000000000005 is quiet with payload 5,
    // 0x8000000000000001 signalling with payload 1.
    for (Extended a : nans) {
        for (Extended b : nans)
            expectSameArithmetic(toNative(a), toNative(b));
        // With a single NaN operand, on either side, that NaN must come through, made quiet if it
        // was signalling.
        expectSameArithmetic(toNative(a), 1.0L);
        expectSameArithmetic(-0.0L, toNative(a));
    }
    // An encoding without its integer bit is invalid to the hardware.
    expectSameArithmetic(toNative(Extended::fromBits(0x4000, 0x4000000000000000)), 1.0L);
}

TEST(ExtendedTest, RandomOperandsOperateAsTheHardwareDoes) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 random(20261216);
    for (int round = 0; round < 100000; ++round) {
        // Two exponents drawn from the full range usually lie thousands apart, where a sum is just
        // the larger operand. A distance of up to 70 exceeds the 64 significand bits slightly, so
        // it covers cancellation, rounding and the point where the smaller operand stops
        // mattering. Clamping keeps the range valid at both ends.
        const long double a = randomValue(random);
        // Half of the pairs have near exponents, where sums cancel and round.
        const int exponent = toExtended(a).signExponent() & 0x7fff;
        const long double b = round % 2 == 0 ? randomValue(random)
                                             : randomValue(random, std::max(exponent - 70, 0),
                                                           std::min(exponent + 70, 0x7fff));
        expectSameArithmetic(a, b);
        // Stops at the first bad round, since a single defect could otherwise report thousands of
        // times.
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(ExtendedTest, EdgeValuesPrintAsPrintfDoes) {
    for (long double value : edgeValues()) {
        expectSamePrinting(value);
        // Precision 0 counts as 1 for %Lg but means no decimals for %Lf; 21 digits identify any
        // value of this format, and 40 ask for digits beyond that.
        for (int precision : {0, 1, 2, 5, 17, 21, 25, 40})
            expectSamePrinting(value, precision, precision);
    }
    // Exact ties: the even neighbour wins.
    for (long double tie : {0.5L, 1.5L, 2.5L, 0.125L, 0.375L, 2.0000005L, 1234567.5L})
        for (int precision : {0, 1, 2, 3, 6, 7})
            expectSamePrinting(tie, precision, precision);
}

TEST(ExtendedTest, RandomValuesPrintAsPrintfDoes) {
    std::mt19937_64 random(7);
    // Most values in the range programs use, some anywhere: the far ends
    // need thousands of digits.
    for (int round = 0; round < 30000; ++round) {
        // Roughly 1e-45 to 1e45 in magnitude, where printing is cheap enough for many rounds.
        expectSamePrinting(randomValue(random, 0x3fff - 150, 0x3fff + 150));
        if (::testing::Test::HasFailure())
            return;
    }
    for (int round = 0; round < 1000; ++round) {
        expectSamePrinting(randomValue(random), static_cast<int>(random() % 30), static_cast<int>(random() % 12));
        if (::testing::Test::HasFailure())
            return;
    }
    // Halves at the last printed place: m / 4 with 19 integer digits has 21
    // significant digits ending in 5.
    for (int round = 0; round < 2000; ++round) {
        // An odd number from 2^62 up to 2^63, which the 64-bit significand holds exactly. Divided
        // by 4 it ends in .25 or .75, so the default 20 significant digits cut exactly at a tie.
        const uint64_t odd = (random() % (uint64_t{1} << 63)) | 1 | (uint64_t{1} << 62);
        expectSamePrinting(static_cast<long double>(odd) / 4);
        // Leaves 23 bits, so the quotient lies between 32768 and 65536. When the shifted number is
        // odd it has seven decimals ending in 5, a tie at six.
        expectSamePrinting(static_cast<long double>(odd >> 40) / 128, 10, 6);
    }
}

TEST(ExtendedTest, TextsReadAsStrtoldReadsThem) {
    // strtold supplies the expected result, so a case can be added by its text alone. Many entries
    // test where reading stops: "1e+" is just "1", "0x" just "0", and "infinit" just "inf". The
    // later ones sit on either side of the smallest subnormal, the smallest normal and the largest
    // finite value.
    const char* texts[] = {
        "", " ", "+", "-", ".", "-.", "1.", ".5", "-.5e1", "1e", "1e+", "1e-x", "1e5x", "1E+05", "  \t\n\v\f\r12",
        "007", "0", "-0", "0.000", "0e99999999999", "-0e-99999", "0x", "0x.", "0x.8", "0X1P-3", "0x1p", "0x1.8p3",
        "0xABCdef.8p-2", "-0x0p9999", "0x1g", "inf", "-INFINITY", "infinit", "InFiNiTy!", "in", "nan", "-nan",
        "NaN(123)", "nan(0x1f)", "nan(0X1F)", "nan(", "nan(abc)", "nan(0x)", "nan(08)", "nan(017)", "nan()",
        "nan(_)", "nan(1 )", "nan(0xffffffffffffffff)", "nan(99999999999999999999)", "nan(99999999999999999999x)",
        "nan(0x1ffffffffffffffffg)", "1e-4951", "1e-4950",
        "3.6451995318824746025e-4951", "1.8225997659412373012e-4951", "1.8225997659412373013e-4951",
        "0x1p-16445", "0x1p-16446", "0x1.8p-16445", "0x1.0000000000000001p-16382", "0x1p-16382", "0x0.ffffffffffffffff8p-16382", "0x0.ffffffffffffffff7fp-16382",
        "0x0.fffffffffffffffe8p-16382", "0x0.fffffffffffffffd8p-16382", "0x0.ffffffffffffffff4p-16382", "3.3621031431120935063e-4932",
        "3.3621031431120935062e-4932", "1e4932", "1.18973149535723176502e4932", "1.18973149535723176508e4932",
        "1.2e4932", "0x1.fffffffffffffffep16383", "0x1.ffffffffffffffffp16383", "0x1p16384", "1e99999999999999999999",
        "1e-99999999999999999999", "0.1", "0.2", "0.3", "1.0000000000000000000542101086242752217", "1e19", "1e20",
        "123456789012345678901234567890", "9223372036854775807", "9223372036854775808", "18446744073709551615.5",
        "4.9406564584124654e-324", "2.2250738585072014e-308", "1.7976931348623157e308",
    };
    for (const char* text : texts)
        expectSameReading(text);
    // Long digit strings: the last digit far away still decides.
    expectSameReading("1." + std::string(5000, '0') + "1");
    // Just under 2e-4941, a subnormal, with far more digits than can influence a short prefix.
    expectSameReading("0." + std::string(4940, '0') + "1" + std::string(20000, '9'));
    // Just under 1e4932 and still finite, as the largest value is about 1.19e4932; one more nine
    // overflows.
    expectSameReading(std::string(4932, '9'));
    expectSameReading(std::string(4933, '9'));
    // The value is 0.1: neither the 100000 zeros nor the exponent may be judged out of range
    // before the two are combined.
    expectSameReading("." + std::string(100000, '0') + "1e100000");
}

// The exact decimal sum of two nonnegative fixed-notation texts with the
// same number of decimals.
std::string addDecimal(const std::string& a, const std::string& b) {
    std::string x = a, y = b;
    // Padding on the left lines up the points only because both texts have the same number of
    // decimals. For example 9.50 + 0.75 pads nothing, carries out of the top digit and gives
    // 10.25.
    const size_t width = std::max(x.size(), y.size());
    x.insert(0, width - x.size(), '0');
    y.insert(0, width - y.size(), '0');
    std::string sum(width, '0');
    int carry = 0;
    for (size_t index = width; index-- > 0;) {
        // The carry is left untouched here, so it moves from the first decimal to the units.
        if (x[index] == '.') {
            sum[index] = '.';
            continue;
        }
        const int digit = (x[index] - '0') + (y[index] - '0') + carry;
        sum[index] = static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    return carry ? "1" + sum : sum;
}

TEST(ExtendedTest, RandomTextsReadAsStrtoldReadsThem) {
    std::mt19937_64 random(11);
    const char digits[] = "0123456789";
    for (int round = 0; round < 40000; ++round) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const size_t count = 1 + random() % 30;
        // Where the point equals count, no point is written. With three digits, 0 gives ".ddd" and
        // 2 gives "dd.d".
        const size_t point = random() % (count + 1);
        for (size_t index = 0; index < count; ++index) {
            if (index == point)
                text += '.';
            text += digits[random() % 10];
        }
        if (random() % 2)
            text += "e" + std::to_string(static_cast<int>(random() % 80) - 40);
        expectSameReading(text);
        if (::testing::Test::HasFailure())
            return;
    }
    // What printf writes reads back, anywhere in the range.
    for (int round = 0; round < 2000; ++round) {
        // Infinities and NaNs are included, so their printed names are read back as well. Low
        // precisions can round the largest values past the range, where both readers must report
        // the overflow alike.
        const long double value = randomValue(random);
        expectSameReading(printed("%.*Le", static_cast<int>(random() % 25), value));
        expectSameReading(printed("%.*La", static_cast<int>(random() % 18), value));
        if (::testing::Test::HasFailure())
            return;
    }
    // Subnormals written with more digits than they have, where strtold's
    // own rounding has its quirk.
    for (int round = 0; round < 1000; ++round) {
        // Biased exponents 0 to 2 cover the subnormals and the lowest normals, so rounding can
        // also cross the border between them.
        const long double value = randomValue(random, 0, 2);
        expectSameReading(printed("%.*Le", 18 + static_cast<int>(random() % 8), value));
        std::string hex = printed("%.*La", 16, value);
        const size_t exponent = hex.find('p');
        // Sixteen hex digits already write the value exactly, so the digit added before the
        // exponent lies beyond them. An 8 followed by 1 is slightly more than a plain 8, which
        // tests that trailing digits are not dropped. The exponent range excludes infinity and
        // NaN, so a 'p' is present.
        hex.insert(exponent, std::string(1, "0123456789abcdef"[random() % 16]) + (random() % 2 ? "" : "1"));
        expectSameReading(hex);
        if (::testing::Test::HasFailure())
            return;
    }
    // Exactly halfway between two neighbours, and a hair either side.
    for (int round = 0; round < 3000; ++round) {
        // The sign is dropped because addDecimal handles nonnegative texts only.
        const long double value = std::fabs(randomValue(random, 0x3fff - 60, 0x3fff + 60));
        int exponent = 0;
        std::frexp(value, &exponent);
        // frexp puts value in [2^(exponent-1), 2^exponent), so its last bit is worth
        // 2^(exponent-64) and half of that is 2^(exponent-65). For 1.0 the exponent is 1 and half
        // is 2^-64.
        const long double half = std::ldexp(1.0L, exponent - 65);
        // The sum needs one bit more than a long double has, hence the addition as text. In this
        // range 200 decimals write both parts exactly; the smallest half, 2^-124, needs 124.
        const std::string middle = addDecimal(printed("%.*Lf", 200, value), printed("%.*Lf", 200, half));
        expectSameReading(middle);
        // The digits come after the 200 decimals and lift the number just above the midpoint, so
        // it must round up, where the plain midpoint goes to the even neighbour. The next text
        // lies just below it and must round down.
        expectSameReading(middle + "0000000000001");
        expectSameReading(addDecimal(printed("%.*Lf", 200, value), printed("%.*Lf", 200, half * 0.999999L)));
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
} // namespace brix::value

#endif
