// Reading and printing the software extended float: exact, with arbitrary
// precision integers, so that every digit agrees with glibc's strtold and
// printf on an x86 machine.

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "value/extended.h"
#include "value/extended_round.h"
#include "value/numbers.h"

namespace brix::value {

namespace {

// The format stores its integer bit, so normal numbers carry it in the significand, and infinity
// is this bit alone under an exponent of all ones.
constexpr uint64_t integerBit = uint64_t{1} << 63;
constexpr uint64_t quietBit = uint64_t{1} << 62;
constexpr int exponentBias = 16383;

// A nonnegative integer of any size in 32-bit limbs, lowest first, with no
// zero limb on top. Only what reading and printing floats needs.
class BigInteger {
public:
    // Zero gets no limbs at all, which keeps the rule that the top limb is nonzero; `isZero` and
    // `bitLength` rely on it.
    explicit BigInteger(uint64_t number) {
        while (number != 0) {
            limbs_.push_back(static_cast<uint32_t>(number));
            number >>= 32;
        }
    }

    bool isZero() const { return limbs_.empty(); }
    bool isOdd() const { return !limbs_.empty() && (limbs_[0] & 1) != 0; }

    int64_t bitLength() const {
        if (limbs_.empty())
            return 0;
        // Exact only because the top limb is nonzero. Two limbs with 1 on top give 64 - 31 = 33
        // bits.
        return static_cast<int64_t>(limbs_.size()) * 32 - std::countl_zero(limbs_.back());
    }

    // this = this * factor + addend
    void multiplyAdd(uint32_t factor, uint32_t addend) {
        // Limb times factor plus carry is at most (2^32 - 1) * 2^32, so it fits 64 bits. The
        // factor must not be 0: that would leave zero limbs on top, and nothing trims them here.
        // On an empty number the addend becomes the first limb, which is how the readers build a
        // number up from zero.
        uint64_t carry = addend;
        for (uint32_t& limb : limbs_) {
            const uint64_t product = static_cast<uint64_t>(limb) * factor + carry;
            limb = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0)
            limbs_.push_back(static_cast<uint32_t>(carry));
    }

    // this = this / divisor; gives the remainder.
    uint32_t divide(uint32_t divisor) {
        // Long division from the top limb down. The remainder stays below the divisor, so each
        // partial quotient fits 32 bits. The top limb can become zero, hence the trim.
        uint64_t remainder = 0;
        for (size_t index = limbs_.size(); index-- > 0;) {
            const uint64_t current = (remainder << 32) | limbs_[index];
            limbs_[index] = static_cast<uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        trim();
        return static_cast<uint32_t>(remainder);
    }

    void multiplyPowerOfFive(int64_t count) {
        // 5^13 = 1220703125 is the largest power of five that fits a 32-bit factor. The last step
        // handles the 0 to 12 fives left; with none left it multiplies by 1.
        for (; count >= 13; count -= 13)
            multiplyAdd(1220703125, 0);
        multiplyAdd(powerOfFive(count), 0);
    }

    // Divides by 5^count, rounding down; true when something was lost.
    bool dividePowerOfFive(int64_t count) {
        // Rounding down at each step gives the same quotient as one division by the whole power,
        // and the result is exact only if every remainder was zero. If the number runs out early,
        // the quotient is zero and the loss has already been noted.
        bool lost = false;
        for (; count >= 13 && !limbs_.empty(); count -= 13)
            lost |= divide(1220703125) != 0;
        if (!limbs_.empty() && count > 0 && count < 13)
            lost |= divide(powerOfFive(count)) != 0;
        return lost;
    }

    void shiftLeft(int64_t count) {
        // A count of zero or less does nothing, here and in `shiftRight`. Callers use this by
        // passing `shift` to one and `-shift` to the other, so that at most one of them acts.
        if (limbs_.empty() || count <= 0)
            return;
        const auto whole = static_cast<size_t>(count / 32);
        const int part = static_cast<int>(count % 32);
        // A shift by 35 is one whole limb and 3 bits. With no odd bits this step must be skipped,
        // since `limb >> 32` is undefined for a 32-bit limb.
        if (part != 0) {
            uint32_t carry = 0;
            for (uint32_t& limb : limbs_) {
                const uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0)
                limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), whole, 0);
    }

    // Shifts right, rounding down; true when a one bit was dropped.
    bool shiftRight(int64_t count) {
        if (limbs_.empty() || count <= 0)
            return false;
        const auto whole = static_cast<size_t>(count / 32);
        const int part = static_cast<int>(count % 32);
        // Every limb goes. The number was not zero, so a one bit was certainly dropped.
        if (whole >= limbs_.size()) {
            limbs_.clear();
            return true;
        }
        bool lost = false;
        for (size_t index = 0; index < whole; ++index)
            lost |= limbs_[index] != 0;
        limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
        if (part != 0) {
            // `whole` is below the limb count here, so at least one limb is left to read after the
            // erase.
            lost |= (limbs_[0] & ((uint32_t{1} << part) - 1)) != 0;
            for (size_t index = 0; index < limbs_.size(); ++index) {
                const uint32_t high = index + 1 < limbs_.size() ? limbs_[index + 1] << (32 - part) : 0;
                limbs_[index] = (limbs_[index] >> part) | high;
            }
        }
        trim();
        return lost;
    }

    // Works on zero too: the addend is carried into a new limb.
    void increment() { multiplyAdd(1, 1); }

    // The lowest 64 bits.
    uint64_t low64() const {
        uint64_t result = 0;
        if (!limbs_.empty())
            result = limbs_[0];
        if (limbs_.size() > 1)
            result |= static_cast<uint64_t>(limbs_[1]) << 32;
        return result;
    }

    // Bits [from, from + 64) as one number.
    uint64_t bitsFrom(int64_t from) const {
        // Shifts a copy, so the number itself stays as it was; bits from `from` + 64 up are cut
        // off by `low64`.
        BigInteger copy = *this;
        copy.shiftRight(from);
        return copy.low64();
    }

    // The decimal digits, "0" for zero. Nine digits come off per pass over
    // the limbs.
    std::string toDecimal() const {
        if (limbs_.empty())
            return "0";
        BigInteger rest = *this;
        std::vector<uint32_t> groups;
        // The groups come out lowest first, each below 10^9.
        while (!rest.isZero())
            groups.push_back(rest.divide(1000000000));
        std::string result = std::to_string(groups.back());
        // Only the top group prints without padding; the others need their leading zeros.
        // 1000000005 splits into 5 and 1 and gives "1" followed by "000000005".
        for (size_t index = groups.size() - 1; index-- > 0;) {
            const std::string group = std::to_string(groups[index]);
            result.append(9 - group.size(), '0');
            result += group;
        }
        return result;
    }

private:
    // The count must be at most 13, or the result overflows 32 bits.
    static uint32_t powerOfFive(int64_t count) {
        uint32_t result = 1;
        for (int64_t index = 0; index < count; ++index)
            result *= 5;
        return result;
    }

    // Restores the rule of no zero limb on top after an operation that can shrink the number.
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }

    std::vector<uint32_t> limbs_;
};

// ---- Reading --------------------------------------------------------------

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Gives -1 for anything that is not a hexadecimal digit, so callers can test for a digit and read
// it in one call.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
// Changes ASCII letters only, so the result does not depend on the process's locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` must be in lower case, as only the text is folded. `at` must not be past the end of the
// text, or the unsigned subtraction wraps.
bool startsWithWord(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size())
        return false;
    for (size_t index = 0; index < word.size(); ++index)
        if (lower(text[at + index]) != word[index])
            return false;
    return true;
}

// Decimal digits past this many cannot change the rounding (no halfway
// point between two extended values has more significant digits), so only
// whether any of them is nonzero counts.
constexpr size_t keptDigits = 12000;
// Exponents are held to this size: anything beyond is out of range anyway.
constexpr int64_t exponentLimit = 1000000000;

// The exponent digits at `at` ("e" or "p" already passed): the length they
// take, 0 if there are none (then the letter is not part of the number).
size_t readExponent(std::string_view text, size_t at, int64_t& exponent) {
    size_t index = at;
    bool negative = false;
    if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
        negative = text[index] == '-';
        ++index;
    }
    // `exponent` is left untouched here, so the caller's 0 stands. "1e+" therefore reads as "1",
    // with the letter and the sign outside the number.
    if (index == text.size() || !isDigit(text[index]))
        return 0;
    int64_t value = 0;
    // Held to the limit at each digit, the value never overflows, yet the loop still passes over
    // every digit so that the length covers them all.
    for (; index < text.size() && isDigit(text[index]); ++index)
        value = std::min(value * 10 + (text[index] - '0'), exponentLimit);
    exponent = negative ? -value : value;
    return index - at;
}

// The value N * 2^scale, plus a sliver more when `lost`, rounded to the
// extended format.
ParsedExtended finishBinary(bool negative, BigInteger number, int64_t scale, bool lost) {
    ParsedExtended result;
    // The number must not be zero. It is brought to exactly 128 bits, so that `hi` has the top bit
    // set that `roundExtended` requires, and `scale` moves the other way to keep the value. For N
    // = 1 and scale 0 the shift is 127, the scale becomes -127 and the exponent passed on is 0,
    // which is 1.0.
    const int64_t bits = number.bitLength();
    if (bits < 128) {
        number.shiftLeft(128 - bits);
    } else if (bits > 128) {
        lost |= number.shiftRight(bits - 128);
    }
    scale += bits - 128;
    const uint64_t hi = number.bitsFrom(64);
    // Everything dropped so far, by the caller or by the shift above, survives as one low bit, so
    // a value just above a halfway point is not taken for a tie.
    const uint64_t lo = number.low64() | (lost ? 1 : 0);
    bool inexactTiny = false;
    result.value = roundExtended(negative, scale + 127, hi, lo, &inexactTiny, SubnormalRounding::DropFirstBit);
    // The input is finite, so an infinite result can only mean overflow.
    result.outOfRange = inexactTiny || result.value.isInfinite();
    return result;
}

ParsedExtended outOfRange(bool negative, bool huge) {
    ParsedExtended result;
    result.value = huge ? Extended::fromBits(negative ? 0xffff : 0x7fff, integerBit)
                        : Extended::fromBits(negative ? 0x8000 : 0, 0);
    result.outOfRange = true;
    return result;
}

// "nan(...)": the characters in the parentheses read as strtoull reads them
// with base 0; only when all of them are digits do they become the payload.
// Digits that overflow 64 bits make the whole text out of range, as
// strtoull's ERANGE reaches strtold's caller, even when other characters
// follow them.
void readNanPayload(std::string_view sequence, ParsedExtended& result) {
    size_t index = 0;
    int base = 10;
    // The prefix counts as hexadecimal only if a digit follows or the text ends there. "0xz" takes
    // the octal path instead, reads the "0" and stops at the "x".
    if (sequence.size() >= 2 && sequence[0] == '0' && lower(sequence[1]) == 'x' &&
        (sequence.size() == 2 || hexValue(sequence[2]) >= 0)) {
        base = 16;
        index = 2;
    } else if (!sequence.empty() && sequence[0] == '0') {
        base = 8;
    }
    uint64_t payload = 0;
    bool overflow = false;
    for (; index < sequence.size(); ++index) {
        const int digit = hexValue(sequence[index]);
        // A digit too large for the base ends the number: "09" is octal, stops at the 9, and so
        // gives no payload.
        if (digit < 0 || digit >= base)
            break;
        // Tested before multiplying, since the product would wrap unnoticed. After an overflow the
        // wrapped payload no longer matters; it is replaced below.
        if (payload > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
            overflow = true;
        payload = payload * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    if (overflow) {
        payload = UINT64_MAX;
        result.outOfRange = true;
    }
    // Only a sequence read to its end is a payload; "0x" alone reads only
    // the "0".
    if (index < sequence.size() || (base == 16 && sequence.size() == 2))
        return;
    const uint16_t signExponent = result.value.signExponent();
    // The mask keeps the low 62 bits, so a payload cannot disturb the integer and quiet bits; the
    // sign set by the caller is kept.
    result.value = Extended::fromBits(signExponent, integerBit | quietBit | (payload & (quietBit - 1)));
}

ParsedExtended parseHex(std::string_view text, size_t at, bool negative) {
    // `at` is past "0x"; there is at least one hexadecimal digit.
    BigInteger number(0);
    // Counts the significant digits stored. The value is number * 2^scale throughout: "0x1.8p3"
    // stores 24 with scale -4, the exponent makes that -1, and the result is 12.
    size_t kept = 0;
    bool lost = false;
    int64_t scale = 0;
    bool seenPoint = false;
    size_t index = at;
    for (; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        const int digit = hexValue(c);
        if (digit < 0)
            break;
        // Leading zeros use up none of the 40 digits, but those after the point still lower the
        // scale.
        if (kept == 0 && digit == 0) {
            if (seenPoint)
                scale -= 4;
        } else if (kept < 40) {
            number.multiplyAdd(16, static_cast<uint32_t>(digit));
            ++kept;
            if (seenPoint)
                scale -= 4;
        } else {
            lost |= digit != 0;
            if (!seenPoint)
                scale += 4;
        }
        scale = std::max(scale, -4 * exponentLimit);
    }
    int64_t exponent = 0;
    if (index < text.size() && lower(text[index]) == 'p')
        if (const size_t length = readExponent(text, index + 1, exponent))
            index += 1 + length;
    ParsedExtended result;
    if (number.isZero()) {
        result.value = Extended::fromBits(negative ? 0x8000 : 0, 0);
    } else {
        scale += exponent;
        // The value lies between 2^(top - 1) and 2^top. The largest finite value is below 2^16384
        // and the smallest subnormal is 2^-16445, so beyond these bounds the outcome is certain
        // without rounding.
        const int64_t top = number.bitLength() + scale;
        if (top > 16384 + 1)
            result = outOfRange(negative, true);
        else if (top < -16445 - 2)
            result = outOfRange(negative, false);
        else
            result = finishBinary(negative, number, scale, lost);
    }
    // Set last, because the results assigned above replace the whole struct and carry a length of
    // 0.
    result.length = index;
    return result;
}

ParsedExtended parseDecimal(std::string_view text, size_t at, bool negative) {
    std::string digits;
    bool lost = false;
    int64_t scale = 0;
    bool seenDigit = false;
    bool seenPoint = false;
    size_t index = at;
    for (; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!isDigit(c))
            break;
        seenDigit = true;
        // The value is digits * 10^scale throughout. Leading zeros are not stored but count in the
        // scale once past the point: "0.0012" gives "12" with scale -4.
        if (digits.empty() && c == '0') {
            if (seenPoint)
                --scale;
        } else if (digits.size() < keptDigits) {
            digits.push_back(c);
            if (seenPoint)
                --scale;
        } else {
            lost |= c != '0';
            if (!seenPoint)
                ++scale;
        }
        scale = std::clamp(scale, -exponentLimit, exponentLimit);
    }
    ParsedExtended result;
    // Without a digit, as in "" or ".", the length stays 0 even if white space or a sign came
    // before.
    if (!seenDigit)
        return result;
    int64_t exponent = 0;
    if (index < text.size() && lower(text[index]) == 'e')
        if (const size_t length = readExponent(text, index + 1, exponent))
            index += 1 + length;
    // Zero stays zero and in range whatever its exponent says, and it keeps its sign.
    if (digits.empty()) {
        result.value = Extended::fromBits(negative ? 0x8000 : 0, 0);
    } else {
        if (lost) {
            // A one past the kept digits stands for the nonzero ones dropped.
            digits.push_back('1');
            --scale;
        }
        scale += exponent;
        const auto count = static_cast<int64_t>(digits.size());
        // The value is at least 10^(count + scale - 1) and below 10^(count + scale). The format
        // ends near 1.19 * 10^4932 at the top and 3.6 * 10^-4951 at the bottom, so these cases are
        // certain. Settling them here also keeps the powers of five below to a manageable size.
        if (count + scale - 1 > 4933) {
            result = outOfRange(negative, true);
        } else if (count + scale < -4951) {
            result = outOfRange(negative, false);
        } else {
            BigInteger number(0);
            size_t position = 0;
            // The first group takes the odd digits so that the rest hold nine each: 20 digits are
            // read as 2, 9 and 9. Nine is the most whose factor, 10^9, fits 32 bits.
            const size_t first = digits.size() % 9 == 0 ? 9 : digits.size() % 9;
            for (size_t take = first; position < digits.size(); position += take, take = 9) {
                uint32_t group = 0;
                uint32_t factor = 1;
                for (size_t offset = 0; offset < take; ++offset) {
                    group = group * 10 + static_cast<uint32_t>(digits[position + offset] - '0');
                    factor *= 10;
                }
                number.multiplyAdd(factor, group);
            }
            // number * 10^scale = number * 5^scale * 2^scale; the binary
            // scale is chosen so that the quotient keeps about 70 bits.
            const auto binaryScale =
                static_cast<int64_t>(std::floor(static_cast<double>(number.bitLength()) +
                                                static_cast<double>(scale) * 3.321928094887362)) -
                72;
            bool inexact = false;
            if (scale > 0)
                number.multiplyPowerOfFive(scale);
            // The left shift must come before the division, or the quotient would lack bits; the
            // right shift comes after it, and both losses are joined. For "0.1" the number is 1,
            // scale is -1 and binaryScale is -75, so 2^74 is divided by 5, leaving a 72-bit
            // quotient and a remainder.
            const int64_t shift = scale - binaryScale;
            number.shiftLeft(shift);
            if (scale < 0)
                inexact |= number.dividePowerOfFive(-scale);
            inexact |= number.shiftRight(-shift);
            result = finishBinary(negative, number, binaryScale, inexact);
        }
    }
    result.length = index;
    return result;
}

// ---- Printing -------------------------------------------------------------

// The decimal digits of m * 2^binaryExponent / 10^decimalScale rounded to
// an integer, ties to even.
std::string roundedDigits(uint64_t significand, int64_t binaryExponent, int64_t decimalScale) {
    // Twice the quotient, rounded down, keeps the half bit at the bottom.
    BigInteger number(significand);
    if (decimalScale < 0)
        number.multiplyPowerOfFive(-decimalScale);
    // Dividing by 10^decimalScale is dividing by 5^decimalScale and lowering the power of two by
    // decimalScale; the extra 1 doubles the quotient.
    const int64_t shift = binaryExponent + 1 - decimalScale;
    number.shiftLeft(shift);
    bool rest = false;
    if (decimalScale > 0)
        rest |= number.dividePowerOfFive(decimalScale);
    rest |= number.shiftRight(-shift);
    const bool half = number.isOdd();
    number.shiftRight(1);
    // Once the half bit is shifted out, `isOdd` tests the integer itself. 2.5 arrives doubled as
    // 5: the half is set, 2 is even and nothing is left, so it stays 2. 3.5 arrives as 7 and goes
    // from 3 to 4.
    if (half && (rest || number.isOdd()))
        number.increment();
    return number.toDecimal();
}

// "inf", "-nan" and the like, or nothing for a finite number.
bool specialText(Extended number, std::string& out) {
    // `isNan` also catches encodings without their integer bit, whose exponent need not be all
    // ones. The callers can then take the significand as it stands.
    if ((number.signExponent() & 0x7fff) != 0x7fff && !number.isNan())
        return false;
    out = number.isNegative() ? "-" : "";
    out += number.isInfinite() ? "inf" : "nan";
    return true;
}

} // namespace

ParsedExtended parseExtended(std::string_view text) {
    bool negative;
    // The index counts from the start of the text, so the lengths set below include whatever was
    // skipped before the number.
    size_t index = numberStart(text, negative);
    ParsedExtended result;
    if (startsWithWord(text, index, "inf")) {
        result.value = Extended::fromBits(negative ? 0xffff : 0x7fff, integerBit);
        // "infinity" also begins with "inf"; a partial word such as "infin" reads as its first
        // three letters.
        result.length = index + (startsWithWord(text, index, "infinity") ? 8 : 3);
        return result;
    }
    if (startsWithWord(text, index, "nan")) {
        result.value = Extended::fromBits(negative ? 0xffff : 0x7fff, integerBit | quietBit);
        index += 3;
        if (index < text.size() && text[index] == '(') {
            size_t end = index + 1;
            while (end < text.size() && (isDigit(text[end]) || (lower(text[end]) >= 'a' && lower(text[end]) <= 'z') ||
                                         text[end] == '_'))
                ++end;
            // Without a closing parenthesis right after the allowed characters, only "nan" is
            // read: "nan(1-2)" has length 3 and keeps the plain NaN set above.
            if (end < text.size() && text[end] == ')') {
                readNanPayload(text.substr(index + 1, end - index - 1), result);
                index = end + 1;
            }
        }
        result.length = index;
        return result;
    }
    // At least three characters are needed for `text[digits]` to exist. With no digit after the
    // prefix, as in "0xz", the decimal reader takes over and reads just the "0".
    if (text.size() - index >= 3 && text[index] == '0' && lower(text[index + 1]) == 'x') {
        const size_t digits = index + 2;
        const bool hasDigit = hexValue(text[digits]) >= 0 ||
                              (text[digits] == '.' && digits + 1 < text.size() && hexValue(text[digits + 1]) >= 0);
        if (hasDigit)
            return parseHex(text, digits, negative);
    }
    return parseDecimal(text, index, negative);
}

std::string formatExtendedGeneral(Extended number, int precision) {
    std::string out;
    if (specialText(number, out))
        return out;
    const int64_t kept = std::max(precision, 1);
    const std::string sign = number.isNegative() ? "-" : "";
    if (number.significand() == 0)
        return sign + "0";
    // m * 2^(exponent - 63) with m's top bit set.
    uint64_t significand = number.significand();
    int64_t exponent = number.signExponent() & 0x7fff;
    if (exponent == 0) {
        // A subnormal is normalized so that the estimate below sees its true magnitude. The
        // significand is nonzero here, so the shift is at most 63.
        const int shift = std::countl_zero(significand);
        significand <<= shift;
        exponent = 1 - shift;
    }
    exponent -= exponentBias;
    // The decimal exponent of the leading digit, estimated from the binary
    // one and corrected when the rounded digits come out one too many or few.
    auto decimalExponent = static_cast<int64_t>(std::floor(static_cast<double>(exponent) * 0.30102999566398120));
    std::string digits;
    // Each pass rounds again from the exact value, never from digits already rounded. With
    // precision 6, 9.9999995 starts at exponent 0 and rounds to "1000000", seven digits; at
    // exponent 1 it gives "100000", which prints as "10".
    for (;;) {
        digits = roundedDigits(significand, exponent - 63, decimalExponent - (kept - 1));
        if (static_cast<int64_t>(digits.size()) > kept)
            ++decimalExponent;
        else if (static_cast<int64_t>(digits.size()) < kept)
            --decimalExponent;
        else
            break;
    }
    // printf's rule for %g: plain notation for exponents from -4 up to below the precision. With
    // precision 6, 0.0001 stays plain, while 1000000 becomes "1e+06".
    if (decimalExponent < kept && decimalExponent >= -4) {
        std::string whole, fraction;
        if (decimalExponent >= 0) {
            whole = digits.substr(0, static_cast<size_t>(decimalExponent + 1));
            fraction = digits.substr(static_cast<size_t>(decimalExponent + 1));
        } else {
            whole = "0";
            // The zeros between the point and the first digit: 0.00123 has exponent -3, so two
            // zeros come first.
            fraction = std::string(static_cast<size_t>(-decimalExponent - 1), '0') + digits;
        }
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        out = sign + whole;
        if (!fraction.empty())
            out += "." + fraction;
        return out;
    }
    std::string fraction = digits.substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    out = sign + digits.substr(0, 1);
    if (!fraction.empty())
        out += "." + fraction;
    out += decimalExponent < 0 ? "e-" : "e+";
    const std::string power = std::to_string(decimalExponent < 0 ? -decimalExponent : decimalExponent);
    // printf writes at least two exponent digits.
    if (power.size() < 2)
        out += "0";
    out += power;
    return out;
}

std::string formatExtendedFixed(Extended number, int decimals) {
    std::string out;
    if (specialText(number, out))
        return out;
    const auto places = static_cast<size_t>(std::max(decimals, 0));
    uint64_t significand = number.significand();
    int64_t exponent = number.signExponent() & 0x7fff;
    // No normalizing is needed, since `roundedDigits` takes any significand. Subnormals share the
    // scale of stored exponent 1.
    exponent = (exponent == 0 ? 1 : exponent) - exponentBias - 63;
    std::string digits = significand == 0 ? "0" : roundedDigits(significand, exponent, -static_cast<int64_t>(places));
    // Pads so that at least one digit is left before the point: 0.05 with two decimals gives "5",
    // then "005", and prints as "0.05".
    if (digits.size() < places + 1)
        digits.insert(0, places + 1 - digits.size(), '0');
    // The sign comes from the number, not from the rounded digits, so -0.001 with two decimals
    // prints as "-0.00".
    out = number.isNegative() ? "-" : "";
    out.append(digits, 0, digits.size() - places);
    if (places > 0) {
        out += '.';
        out.append(digits, digits.size() - places, places);
    }
    return out;
}

} // namespace brix::value
