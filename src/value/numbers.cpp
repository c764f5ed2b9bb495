#include "value/numbers.h"

#include <locale.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "value/float_type.h"

namespace brix::value {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

#if !BRIX_SOFT_FLOAT
// The "C" locale, made once: numbers in BRIX always use "." as the decimal
// point, whatever locale the process was started in.
locale_t cLocale() {
    static const locale_t instance = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return instance;
}

// printf of one long double in the "C" locale, into a string. Fixed notation
// of a huge number needs thousands of digits, so a short stack buffer is only
// the first try.
std::string formatWith(const char* format, Float number) {
    locale_t previous = uselocale(cLocale());
    char small[64];
    int length = std::snprintf(small, sizeof small, format, number);
    std::string result;
    if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
        result.assign(small, static_cast<size_t>(length));
    } else if (length > 0) {
        result.resize(static_cast<size_t>(length));
        std::snprintf(result.data(), result.size() + 1, format, number);
    }
    uselocale(previous);
    return result;
}

// OPTIMIZATION: a float that is an odd integer over 2^k (an integer, 2.5,
// 1234.375) has a finite decimal expansion. When that has at most 20
// significant digits and "%.20Lg" would not choose an exponent for it,
// printf writes exactly those digits, which integer arithmetic finds far
// faster. False, with nothing written, for every other float.
bool formatShortFraction(Float number, std::string& out) {
    if (number == 0 || !std::isfinite(number))
        return false;
    const bool negative = std::signbit(number);
    int exponent = 0;
    const Float fraction = std::frexp(negative ? -number : number, &exponent); // in [0.5, 1)
    // The 64-bit significand as an integer: the number is odd * 2^power.
    const uint64_t significand = static_cast<uint64_t>(std::ldexp(fraction, 64));
    const int zeros = std::countr_zero(significand);
    const uint64_t odd = significand >> zeros;
    const int power = exponent - 64 + zeros;
    char digits[24];
    char* end;
    int decimals; // how many of the digits come after the decimal point
    if (power >= 0) {
        if (std::bit_width(odd) + power > 64)
            return false;
        // An integer below 2^64: at most 20 digits, written as they are.
        end = std::to_chars(digits, digits + sizeof digits, odd << power).ptr;
        decimals = 0;
    } else {
        // odd / 2^k is odd * 5^k / 10^k, whose last digit is 5: every one
        // of its digits is significant.
        constexpr int mostDecimals = 27; // 5^27 < 2^63
        const int k = -power;
        if (k > mostDecimals)
            return false;
        unsigned __int128 scaled = odd;
        for (int i = 0; i < k; ++i)
            scaled *= 5;
        constexpr uint64_t tenTo19 = 10'000'000'000'000'000'000ULL;
        if (scaled >= static_cast<unsigned __int128>(tenTo19) * 10)
            return false; // more than 20 digits
        const uint64_t high = static_cast<uint64_t>(scaled / tenTo19);
        const uint64_t low = static_cast<uint64_t>(scaled % tenTo19);
        if (high != 0) {
            // One leading digit, then all 19 of the rest, zeros included.
            digits[0] = static_cast<char>('0' + high);
            end = digits + 20;
            uint64_t rest = low;
            for (char* at = end; at != digits + 1; rest /= 10)
                *--at = static_cast<char>('0' + rest % 10);
        } else {
            end = std::to_chars(digits, digits + sizeof digits, low).ptr;
        }
        decimals = k;
    }
    const int count = static_cast<int>(end - digits);
    // The decimal exponent of the first digit: below -4, "%g" writes an exponent.
    if (count - 1 - decimals < -4)
        return false;
    if (negative)
        out += '-';
    if (count > decimals) {
        out.append(digits, static_cast<size_t>(count - decimals));
        if (decimals > 0) {
            out += '.';
            out.append(end - decimals, static_cast<size_t>(decimals));
        }
    } else {
        out += "0.";
        out.append(static_cast<size_t>(decimals - count), '0');
        out.append(digits, static_cast<size_t>(count));
    }
    return true;
}

// OPTIMIZATION: a text that is nothing but a decimal number without an
// exponent, of at most 19 digits ("1234.5", "-0.25"), is N / 10^d for
// integers N < 2^64 and 10^d that a Float holds exactly; one division of
// them rounds as strtold rounds the text. False for every other text.
bool readShortDecimal(std::string_view text, Float& number) {
    size_t index = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        index = 1;
    uint64_t whole = 0;
    int digitCount = 0;
    int decimals = 0;
    bool point = false;
    for (; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!isDigit(c) || ++digitCount > 19)
            return false;
        whole = whole * 10 + static_cast<uint64_t>(c - '0');
        if (point)
            ++decimals;
    }
    if (digitCount == 0)
        return false;
    Float scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const Float magnitude = decimals == 0 ? static_cast<Float>(whole) : static_cast<Float>(whole) / scale;
    number = negative ? -magnitude : magnitude;
    return true;
}
#endif

} // namespace

std::string explainNumberError(std::string_view message, std::string_view text, NumberProblem problem) {
    // The text as the program wrote it, shortened and with its line breaks
    // shown, so that the error stays on one line.
    constexpr size_t longest = 40;
    std::string shown = "\"";
    for (size_t index = 0; index < text.size(); ++index) {
        if (index == longest) {
            shown += "...";
            break;
        }
        const char c = text[index];
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else
            shown.push_back(c);
    }
    shown += "\"";
    std::string result(message);
    const bool whole = message == "stoi";
    if (problem == NumberProblem::NoNumber)
        result += ": " + shown + (whole ? " is not a whole number" : " is not a number");
    else
        result += ": " + shown +
                  (whole ? " is out of range: whole numbers go from -2147483648 to 2147483647"
                         : " is out of range for a float");
    return result;
}

int32_t textToInteger(std::string_view text) {
    bool negative;
    size_t index = numberStart(text, negative);
    if (index == text.size() || !isDigit(text[index]))
        throw std::invalid_argument(explainNumberError("stoi", text, NumberProblem::NoNumber));
    // The magnitude saturates just past the 32-bit range, so no digit count
    // can overflow it; the range check below then rejects it.
    constexpr int64_t limit = int64_t{1} << 32;
    int64_t magnitude = 0;
    for (; index < text.size() && isDigit(text[index]); ++index) {
        magnitude = magnitude * 10 + (text[index] - '0');
        if (magnitude > limit)
            magnitude = limit;
    }
    const int64_t number = negative ? -magnitude : magnitude;
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        throw std::out_of_range(explainNumberError("stoi", text, NumberProblem::OutOfRange));
    return static_cast<int32_t>(number);
}

Float textToFloat(std::string_view text) {
#if BRIX_SOFT_FLOAT
    const ParsedExtended parsed = parseExtended(text);
    if (parsed.length == 0)
        throw std::invalid_argument(explainNumberError("stold", text, NumberProblem::NoNumber));
    if (parsed.outOfRange)
        throw std::out_of_range(explainNumberError("stold", text, NumberProblem::OutOfRange));
    return parsed.value;
#else
    Float quick;
    if (readShortDecimal(text, quick))
        return quick;
    // strtold wants a terminated string; a string_view need not be one.
    // OPTIMIZATION: the usual short number is terminated on the stack.
    char small[64];
    std::string large;
    const char* start;
    if (text.size() < sizeof small) {
        text.copy(small, text.size());
        small[text.size()] = '\0';
        start = small;
    } else {
        large.assign(text);
        start = large.c_str();
    }
    char* end = nullptr;
    const int savedErrno = errno;
    errno = 0;
    const Float number = strtold_l(start, &end, cLocale());
    const int status = errno;
    errno = savedErrno;
    if (end == start)
        throw std::invalid_argument(explainNumberError("stold", text, NumberProblem::NoNumber));
    if (status == ERANGE)
        throw std::out_of_range(explainNumberError("stold", text, NumberProblem::OutOfRange));
    return number;
#endif
}

bool isIntegerText(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (char c : text)
        if (!isDigit(c))
            return false;
    return true;
}

#if BRIX_SOFT_FLOAT
std::string formatFloat(Float number) { return formatExtendedGeneral(number, 20); }

std::string formatFloatFixed(Float number) { return formatExtendedFixed(number, 6); }
#else
std::string formatFloat(Float number) {
    std::string quick;
    if (formatShortFraction(number, quick))
        return quick;
    return formatWith("%.20Lg", number);
}

std::string formatFloatFixed(Float number) { return formatWith("%Lf", number); }
#endif

std::string formatInteger(int64_t number) {
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    (void)error; // 24 bytes hold every 64-bit number.
    return std::string(buffer, end);
}

} // namespace brix::value
