#include "value/numbers.h"

#include <locale.h>

#include <cerrno>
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
std::string formatFloat(Float number) { return formatWith("%.20Lg", number); }

std::string formatFloatFixed(Float number) { return formatWith("%Lf", number); }
#endif

std::string formatInteger(int64_t number) {
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    (void)error; // 24 bytes hold every 64-bit number.
    return std::string(buffer, end);
}

} // namespace brix::value
