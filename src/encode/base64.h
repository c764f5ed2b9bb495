#pragma once

#include <string>
#include <string_view>

namespace brix::encode {

// The base64 text of any bytes, in the standard alphabet (A-Z, a-z, 0-9, "+",
// "/") with "=" padding and no line breaks. `bytes` may hold any byte, NUL
// included. The result has exactly 4 characters per started group of three
// bytes; empty input gives "".
std::string encodeBase64(std::string_view bytes);

// The bytes a base64 `text` stands for. Nothing is skipped: a line break or a
// blank is an invalid character. Bits left over in the last character are
// ignored, so a non-canonical final character is accepted. Raises BrixError
// with one of three messages: the size is not a multiple of 4, the last group
// holds more than two "=", or a character outside the alphabet (an "=" before
// the padding included). Nothing partial is returned.
std::string decodeBase64(std::string_view text);

} // namespace brix::encode
