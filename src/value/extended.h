#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace brix::value {

// The x87 80-bit extended float done in software, for machines whose long
// double is something else: BRIX floats must compute and print the same
// everywhere. The layout is the hardware's: a 64-bit significand with an
// explicit integer bit and a sign-and-exponent word (sign in bit 15, a
// 15-bit exponent biased by 16383). Every operation rounds to nearest even,
// keeps subnormals, infinities, signed zeros, and gives the NaN an x86
// processor gives, down to its sign and payload.
class Extended {
public:
    // Positive zero.
    constexpr Extended() = default;
    // Exact: every 64-bit integer fits the 64-bit significand.
    constexpr explicit Extended(int64_t number) {
        if (number == 0)
            return;
        const bool negative = number < 0;
        const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
        const int shift = std::countl_zero(magnitude);
        significand_ = magnitude << shift;
        signExponent_ = static_cast<uint16_t>((negative ? 0x8000 : 0) | (16383 + 63 - shift));
    }

    // A value from its two parts as stored in memory.
    static constexpr Extended fromBits(uint16_t signExponent, uint64_t significand) {
        Extended result;
        result.significand_ = significand;
        result.signExponent_ = signExponent;
        return result;
    }
    constexpr uint16_t signExponent() const { return signExponent_; }
    constexpr uint64_t significand() const { return significand_; }

    // The value cut toward zero. Outside the 64-bit range (NaN included) the
    // result is the smallest 64-bit integer, as the x86 conversion gives.
    int64_t toInt64() const;
    explicit operator int64_t() const { return toInt64(); }
    // The same into 32 bits: outside their range the smallest 32-bit integer.
    explicit operator int32_t() const {
        const int64_t number = toInt64();
        return number < INT32_MIN || number > INT32_MAX ? INT32_MIN : static_cast<int32_t>(number);
    }

    constexpr bool isNegative() const { return (signExponent_ & 0x8000) != 0; }
    // Exponent all ones with a fraction: a NaN. Encodings the hardware calls
    // unsupported (no integer bit) count as NaN too, since every operation
    // turns them into one.
    bool isNan() const;
    bool isInfinite() const;

    Extended operator-() const { return fromBits(signExponent_ ^ 0x8000, significand_); }

    friend Extended operator+(Extended a, Extended b);
    friend Extended operator-(Extended a, Extended b);
    friend Extended operator*(Extended a, Extended b);
    friend Extended operator/(Extended a, Extended b);

    // IEEE comparisons: a NaN on either side makes all of them false but !=;
    // the two zeros are equal.
    friend bool operator==(Extended a, Extended b);
    friend bool operator<(Extended a, Extended b);
    friend bool operator!=(Extended a, Extended b) { return !(a == b); }
    friend bool operator>(Extended a, Extended b) { return b < a; }
    friend bool operator<=(Extended a, Extended b) { return a < b || a == b; }
    friend bool operator>=(Extended a, Extended b) { return b < a || a == b; }

private:
    uint64_t significand_ = 0;
    uint16_t signExponent_ = 0;
};

// A value as small and plain as the long double it stands in for: Value
// keeps one inline and copies it with memcpy-like moves.
static_assert(sizeof(Extended) <= 16 && std::is_trivially_copyable_v<Extended>);

// What parseExtended read. `length` is the number of bytes that make up the
// number (0: no number at all); `outOfRange` says the text overflowed, or
// was so small that it lost bits in the subnormal range, as strtold's
// ERANGE does.
struct ParsedExtended {
    Extended value;
    size_t length = 0;
    bool outOfRange = false;
};

// Reads a number the way glibc's strtold does in the "C" locale: leading
// white space, a sign, decimal digits with a point and an exponent, or a
// hexadecimal float ("0x1.8p3"), or "inf", "infinity", "nan" and "nan(...)"
// in any case. The result is correctly rounded however long the digits.
ParsedExtended parseExtended(std::string_view text);

// printf's "%.<precision>Lg" of the value (precision 0 counts as 1): the
// exact value rounded to nearest even, trailing zeros dropped.
std::string formatExtendedGeneral(Extended number, int precision);
// printf's "%.<decimals>Lf": every integer digit, then the decimals.
std::string formatExtendedFixed(Extended number, int decimals);

} // namespace brix::value
