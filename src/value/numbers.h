#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brix::value {

// Reads a decimal integer the way strtol does, with a 32-bit result: leading
// white space, an optional sign, digits up to the first non-digit; the rest
// is ignored ("12abc" gives 12). No digit at all throws std::invalid_argument
// and a value outside the 32-bit range std::out_of_range, both with the
// message "stoi".
int32_t textToInteger(std::string_view text);

// Reads an extended-precision float the way strtold does (hexadecimal forms,
// "inf" and "nan" included); the rest of the text is ignored. No number at all
// throws std::invalid_argument, a result out of range std::out_of_range, both
// with the message "stold".
long double textToFloat(std::string_view text);

// True when the text is an optional "-" followed by one or more digits and
// nothing else: the form of an integer literal.
bool isIntegerText(std::string_view text);

// A float in the form users see: like printf's "%.20Lg".
std::string formatFloat(long double number);
// A float in fixed notation with six decimals, like printf's "%Lf" (the
// "func" conversion).
std::string formatFloatFixed(long double number);
// An integer in decimal with a leading "-" when negative.
std::string formatInteger(int64_t number);

} // namespace brix::value
