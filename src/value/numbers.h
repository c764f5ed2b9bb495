#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "value/float_type.h"

namespace brix::value {

// Reads a decimal integer the way strtol does, with a 32-bit result: leading
// white space, an optional sign, digits up to the first non-digit; the rest
// is ignored ("12abc" gives 12). No digit at all throws std::invalid_argument
// and a value outside the 32-bit range std::out_of_range, both with a message
// that starts with "stoi" and says what is wrong (explainNumberError).
int32_t textToInteger(std::string_view text);

// Reads an extended-precision float the way strtold does (hexadecimal forms,
// "inf" and "nan" included); the rest of the text is ignored. No number at all
// throws std::invalid_argument, a result out of range std::out_of_range, both
// with a message that starts with "stold" and says what is wrong.
Float textToFloat(std::string_view text);

// What is wrong with a text that a conversion could not read.
enum class NumberProblem { NoNumber, OutOfRange };

// The message of a failed conversion with the detail a user needs after it:
// `message` ("stoi" or "stold") stays at the start, then the text (quoted,
// shortened to 40 bytes, line breaks shown as \n) and what is wrong with it,
// as in: stoi: "ten" is not a whole number.
std::string explainNumberError(std::string_view message, std::string_view text, NumberProblem problem);

// Where a number starts in `text`, as strtol and strtold find it: past the
// white space of the "C" locale and an optional sign ("-" sets `negative`).
inline size_t numberStart(std::string_view text, bool& negative) {
    size_t index = 0;
    while (index < text.size() && (text[index] == ' ' || (text[index] >= '\t' && text[index] <= '\r')))
        ++index;
    negative = false;
    if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
        negative = text[index] == '-';
        ++index;
    }
    return index;
}

// True when the text is an optional "-" followed by one or more digits and
// nothing else: the form of an integer literal.
bool isIntegerText(std::string_view text);

// A float in the form users see: like printf's "%.20Lg".
std::string formatFloat(Float number);
// A float in fixed notation with six decimals, like printf's "%Lf" (the
// "func" conversion).
std::string formatFloatFixed(Float number);
// An integer in decimal with a leading "-" when negative.
std::string formatInteger(int64_t number);

} // namespace brix::value
