#include "value/extended.h"

#include "value/extended_round.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace brix::value {

namespace {

constexpr int exponentBias = 16383;
constexpr uint16_t exponentMask = 0x7fff;
constexpr uint16_t signBit = 0x8000;
constexpr uint64_t integerBit = uint64_t{1} << 63;
constexpr uint64_t quietBit = uint64_t{1} << 62;

// The NaN an invalid operation gives on x86 (inf - inf, 0 * inf, 0 / 0):
// negative, quiet, no payload. glibc prints it "-nan".
constexpr Extended defaultNan = Extended::fromBits(signBit | exponentMask, integerBit | quietBit);

Extended infinity(bool negative) {
    return Extended::fromBits(static_cast<uint16_t>((negative ? signBit : 0) | exponentMask), integerBit);
}
Extended zero(bool negative) { return Extended::fromBits(negative ? signBit : 0, 0); }

uint16_t exponentOf(Extended x) { return x.signExponent() & exponentMask; }

// NaNs, infinities and zeros take their own paths; the rest is finite.
enum class Kind { Zero, Finite, Infinite, Nan, Unsupported };

Kind kindOf(Extended x) {
    const uint16_t exponent = exponentOf(x);
    const uint64_t significand = x.significand();
    if (exponent == exponentMask) {
        if ((significand & integerBit) == 0)
            return Kind::Unsupported;
        return (significand << 1) == 0 ? Kind::Infinite : Kind::Nan;
    }
    if (exponent == 0)
        return significand == 0 ? Kind::Zero : Kind::Finite;
    return (significand & integerBit) != 0 ? Kind::Finite : Kind::Unsupported;
}

// A finite nonzero value as significand * 2^(exponent - 63) with the
// significand's top bit set.
struct Unpacked {
    bool negative;
    int64_t exponent;
    uint64_t significand;
};

Unpacked unpack(Extended x) {
    Unpacked result{x.isNegative(), 0, x.significand()};
    const int exponent = exponentOf(x);
    if (exponent == 0) {
        // Subnormal: the same scale as the smallest normal exponent.
        const int shift = std::countl_zero(result.significand);
        result.significand <<= shift;
        result.exponent = 1 - exponentBias - shift;
    } else {
        result.exponent = exponent - exponentBias;
    }
    return result;
}

// Shifts the 128-bit hi:lo right, keeping any bit shifted out as a one in
// the lowest bit so that rounding still sees it.
void shiftRightJam(uint64_t& hi, uint64_t& lo, int64_t shift) {
    if (shift <= 0)
        return;
    if (shift >= 128) {
        lo = (hi | lo) != 0 ? 1 : 0;
        hi = 0;
    } else if (shift >= 64) {
        const bool lost = lo != 0 || (shift > 64 && (hi << (128 - shift)) != 0);
        lo = (hi >> (shift - 64)) | (lost ? 1 : 0);
        hi = 0;
    } else {
        const bool lost = (lo << (64 - shift)) != 0;
        lo = (lo >> shift) | (hi << (64 - shift)) | (lost ? 1 : 0);
        hi >>= shift;
    }
}

} // namespace

Extended roundExtended(bool negative, int64_t exponent, uint64_t hi, uint64_t lo, bool* inexactTiny,
                       SubnormalRounding subnormalRounding) {
    int64_t biased = exponent + exponentBias;
    if (biased >= exponentMask)
        return infinity(negative);
    bool tiny = false;
    if (biased < 1) {
        // Tiny as x86 counts it: after rounding to the full 64 bits, as if
        // the exponent had no lower limit, the value is still below the
        // smallest normal.
        tiny = !(biased == 0 && hi == UINT64_MAX && (lo >> 63) != 0);
        if (subnormalRounding == SubnormalRounding::DropFirstBit)
            lo = (lo << 1) != 0 ? 1 : 0;
        shiftRightJam(hi, lo, 1 - biased);
        biased = 0;
    }
    if (inexactTiny)
        *inexactTiny = tiny && lo != 0;
    const bool half = (lo >> 63) != 0;
    const bool rest = (lo << 1) != 0;
    if (half && (rest || (hi & 1) != 0)) {
        ++hi;
        if (hi == 0) {
            hi = integerBit;
            if (++biased >= exponentMask)
                return infinity(negative);
        } else if (biased == 0 && (hi & integerBit) != 0) {
            biased = 1; // A subnormal rounded up to the smallest normal.
        }
    }
    return Extended::fromBits(static_cast<uint16_t>((negative ? signBit : 0) | biased), hi);
}

namespace {

Extended roundPack(bool negative, int64_t exponent, uint64_t hi, uint64_t lo) {
    return roundExtended(negative, exponent, hi, lo, nullptr, SubnormalRounding::Exact);
}

// The NaN an operation with a NaN operand gives on x86: the quiet one if
// only one is quiet, else the one with the larger significand, the positive
// one when both significands match; always made quiet.
Extended propagateNan(Extended a, Extended b) {
    const bool aNan = kindOf(a) == Kind::Nan;
    const bool bNan = kindOf(b) == Kind::Nan;
    Extended chosen;
    if (aNan && bNan) {
        const bool aQuiet = (a.significand() & quietBit) != 0;
        const bool bQuiet = (b.significand() & quietBit) != 0;
        if (aQuiet != bQuiet)
            chosen = aQuiet ? a : b;
        else if (a.significand() != b.significand())
            chosen = a.significand() > b.significand() ? a : b;
        else
            chosen = a.isNegative() ? b : a;
    } else {
        chosen = aNan ? a : b;
    }
    return Extended::fromBits(chosen.signExponent(), chosen.significand() | quietBit);
}

// Either operand NaN or an unsupported encoding: the result, else nothing.
bool specialNan(Extended a, Extended b, Extended& result) {
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    if (ka == Kind::Unsupported || kb == Kind::Unsupported) {
        result = defaultNan;
        return true;
    }
    if (ka == Kind::Nan || kb == Kind::Nan) {
        result = propagateNan(a, b);
        return true;
    }
    return false;
}

Extended addSigned(Extended a, Extended b, bool subtract) {
    Extended nan;
    if (specialNan(a, b, nan))
        return nan;
    if (subtract)
        b = -b;
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    if (ka == Kind::Infinite || kb == Kind::Infinite) {
        if (ka == Kind::Infinite && kb == Kind::Infinite)
            return a.isNegative() == b.isNegative() ? a : defaultNan;
        return ka == Kind::Infinite ? a : b;
    }
    if (ka == Kind::Zero && kb == Kind::Zero)
        return zero(a.isNegative() && b.isNegative());
    if (ka == Kind::Zero)
        return b;
    if (kb == Kind::Zero)
        return a;
    Unpacked x = unpack(a);
    Unpacked y = unpack(b);
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand))
        std::swap(x, y);
    uint64_t hi = x.significand;
    uint64_t lo = 0;
    uint64_t otherHi = y.significand;
    uint64_t otherLo = 0;
    shiftRightJam(otherHi, otherLo, x.exponent - y.exponent);
    int64_t exponent = x.exponent;
    if (x.negative == y.negative) {
        lo += otherLo;
        const uint64_t carry = lo < otherLo ? 1 : 0;
        const uint64_t before = hi;
        hi += otherHi + carry;
        if (hi < before || (carry && hi == before)) {
            // The sum reached 2^64: one bit more, the carry on top.
            shiftRightJam(hi, lo, 1);
            hi |= integerBit;
            ++exponent;
        }
    } else {
        const uint64_t borrow = lo < otherLo ? 1 : 0;
        lo -= otherLo;
        hi -= otherHi + borrow;
        if (hi == 0 && lo == 0)
            return zero(false); // x - x is +0 when rounding to nearest.
        const int shift = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(lo);
        if (shift >= 64) {
            hi = lo << (shift - 64);
            lo = 0;
        } else if (shift > 0) {
            hi = (hi << shift) | (lo >> (64 - shift));
            lo <<= shift;
        }
        exponent -= shift;
    }
    return roundPack(x.negative, exponent, hi, lo);
}

// The full 128-bit product of two 64-bit numbers, in 32-bit halves so that
// no wider integer type is needed.
void multiply128(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
    const uint64_t aLow = a & 0xffffffff, aHigh = a >> 32;
    const uint64_t bLow = b & 0xffffffff, bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow;
    const uint64_t lowHigh = aLow * bHigh;
    const uint64_t highLow = aHigh * bLow;
    const uint64_t highHigh = aHigh * bHigh;
    const uint64_t middle = (lowLow >> 32) + (lowHigh & 0xffffffff) + (highLow & 0xffffffff);
    lo = (lowLow & 0xffffffff) | (middle << 32);
    hi = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
}

// (high * 2^64 + low) / divisor for a divisor with its top bit set and
// high below it, so that the quotient fits 64 bits: two steps of long
// division by 32-bit digits, each guessed from the divisor's top half and
// corrected (Knuth's algorithm D), with no wider integer type.
uint64_t divide128(uint64_t high, uint64_t low, uint64_t divisor, uint64_t& remainder) {
    constexpr uint64_t base = uint64_t{1} << 32;
    const uint64_t divisorHigh = divisor >> 32;
    const uint64_t divisorLow = divisor & 0xffffffff;
    const uint64_t lowHigh = low >> 32;
    const uint64_t lowLow = low & 0xffffffff;
    uint64_t digitHigh = high / divisorHigh;
    uint64_t rest = high - digitHigh * divisorHigh;
    while (digitHigh >= base || digitHigh * divisorLow > base * rest + lowHigh) {
        --digitHigh;
        rest += divisorHigh;
        if (rest >= base)
            break;
    }
    // Exact in 64 bits: the true value is below the divisor.
    const uint64_t middle = high * base + lowHigh - digitHigh * divisor;
    uint64_t digitLow = middle / divisorHigh;
    rest = middle - digitLow * divisorHigh;
    while (digitLow >= base || digitLow * divisorLow > base * rest + lowLow) {
        --digitLow;
        rest += divisorHigh;
        if (rest >= base)
            break;
    }
    remainder = middle * base + lowLow - digitLow * divisor;
    return digitHigh * base + digitLow;
}

} // namespace

int64_t Extended::toInt64() const {
    const Kind kind = kindOf(*this);
    if (kind == Kind::Zero)
        return 0;
    if (kind != Kind::Finite)
        return INT64_MIN;
    const int64_t exponent = static_cast<int64_t>(exponentOf(*this)) - exponentBias;
    if (exponent < 0)
        return 0;
    if (exponent > 62)
        return INT64_MIN; // Also -2^63 itself, which is that very number.
    const uint64_t magnitude = significand_ >> (63 - exponent);
    return isNegative() ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

bool Extended::isNan() const {
    const Kind kind = kindOf(*this);
    return kind == Kind::Nan || kind == Kind::Unsupported;
}

bool Extended::isInfinite() const { return kindOf(*this) == Kind::Infinite; }

Extended operator+(Extended a, Extended b) { return addSigned(a, b, false); }

Extended operator-(Extended a, Extended b) { return addSigned(a, b, true); }

Extended operator*(Extended a, Extended b) {
    Extended nan;
    if (specialNan(a, b, nan))
        return nan;
    const bool negative = a.isNegative() != b.isNegative();
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    if (ka == Kind::Infinite || kb == Kind::Infinite)
        return ka == Kind::Zero || kb == Kind::Zero ? defaultNan : infinity(negative);
    if (ka == Kind::Zero || kb == Kind::Zero)
        return zero(negative);
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    uint64_t hi, lo;
    multiply128(x.significand, y.significand, hi, lo);
    int64_t exponent = x.exponent + y.exponent;
    if ((hi & integerBit) != 0) {
        ++exponent;
    } else {
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
    }
    return roundPack(negative, exponent, hi, lo);
}

Extended operator/(Extended a, Extended b) {
    Extended nan;
    if (specialNan(a, b, nan))
        return nan;
    const bool negative = a.isNegative() != b.isNegative();
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    if (ka == Kind::Infinite)
        return kb == Kind::Infinite ? defaultNan : infinity(negative);
    if (kb == Kind::Infinite)
        return zero(negative);
    if (kb == Kind::Zero)
        return ka == Kind::Zero ? defaultNan : infinity(negative);
    if (ka == Kind::Zero)
        return zero(negative);
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    // The quotient's 64 bits come from dividing A * 2^63 (or A * 2^64 when
    // A < B, so that the top bit is set either way) by B; its remainder
    // gives the rounding bit and whether anything is left below it.
    const uint64_t divisor = y.significand;
    int64_t exponent = x.exponent - y.exponent;
    uint64_t high = x.significand >> 1;
    uint64_t low = x.significand << 63;
    if (x.significand < divisor) {
        high = x.significand;
        low = 0;
        --exponent;
    }
    uint64_t remainder;
    const uint64_t quotient = divide128(high, low, divisor, remainder);
    // The remainder is below the divisor: compared with its other part it
    // says whether it is at least half of it without overflowing.
    uint64_t lo = 0;
    if (remainder >= divisor - remainder) {
        lo = integerBit;
        if (remainder != divisor - remainder)
            lo |= 1;
    } else if (remainder != 0) {
        lo = 1;
    }
    return roundPack(negative, exponent, quotient, lo);
}

bool operator==(Extended a, Extended b) {
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    if (ka == Kind::Nan || ka == Kind::Unsupported || kb == Kind::Nan || kb == Kind::Unsupported)
        return false;
    if (ka == Kind::Zero && kb == Kind::Zero)
        return true;
    return a.signExponent() == b.signExponent() && a.significand() == b.significand();
}

bool operator<(Extended a, Extended b) {
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    if (ka == Kind::Nan || ka == Kind::Unsupported || kb == Kind::Nan || kb == Kind::Unsupported)
        return false;
    if (ka == Kind::Zero && kb == Kind::Zero)
        return false;
    if (a.isNegative() != b.isNegative())
        return a.isNegative();
    // Same sign: the encodings order the magnitudes.
    const bool aSmaller = exponentOf(a) != exponentOf(b) ? exponentOf(a) < exponentOf(b)
                                                          : a.significand() < b.significand();
    const bool same = exponentOf(a) == exponentOf(b) && a.significand() == b.significand();
    if (same)
        return false;
    return a.isNegative() ? !aSmaller : aSmaller;
}

} // namespace brix::value
