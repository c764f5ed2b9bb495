#pragma once

#include <string>
#include <string_view>

namespace brix::encode {

// The byte text of `bytes`: per byte its unsigned value 0 to 255 in decimal,
// padded with "0" to three digits, with nothing between the fields ("A" and
// NUL give "065000"). Exactly three characters per byte; empty gives "".
std::string encodeByteText(std::string_view bytes);

// The bytes of a byte `text`: one per field of three characters, the last
// field shorter when the length is no multiple of three. A field is read like
// an integer literal in conversions (leading blanks, an optional sign, digits
// up to the first non-digit) and its low eight bits are kept, so "300" gives
// 44 and "-56" gives 200. A field without a digit fails with "stoi".
std::string decodeByteText(std::string_view text);

} // namespace brix::encode
