/*
 * Stores bytes as decimal text of a fixed width and reads them back. The writer fills three digits
 * per byte and the reader steps by the same width, so the two stay aligned without separators.
 */
#include "encode/byte_text.h"

#include "value/numbers.h"

namespace brix::encode {

namespace {

constexpr size_t fieldWidth = 3;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string encodeByteText(std::string_view bytes) {
    std::string text(bytes.size() * fieldWidth, '0');
    size_t out = 0;
    for (char c : bytes) {
        const unsigned number = static_cast<unsigned char>(c);
        // Byte 65 gives 65 / 100 = 0, 65 / 10 % 10 = 6 and 65 % 10 = 5, so "065".
        text[out] = static_cast<char>('0' + number / 100);
        text[out + 1] = static_cast<char>('0' + number / 10 % 10);
        text[out + 2] = static_cast<char>('0' + number % 10);
        out += fieldWidth;
    }
    return text;
}

std::string decodeByteText(std::string_view text) {
    std::string bytes;
    // Rounded up so a short last field has room too: 7 characters reserve 3 bytes.
    bytes.reserve((text.size() + fieldWidth - 1) / fieldWidth);
    for (size_t start = 0; start < text.size(); start += fieldWidth) {
        const std::string_view field = text.substr(start, fieldWidth);
        int32_t number;
        // OPTIMIZATION: three digits, the only form encodeByteText writes,
        // are read directly; anything else goes through the integer reader.
        if (field.size() == fieldWidth && isDigit(field[0]) && isDigit(field[1]) && isDigit(field[2]))
            number = (field[0] - '0') * 100 + (field[1] - '0') * 10 + (field[2] - '0');
        else
            number = value::textToInteger(field);
        // Values above 255 wrap: "999" is 0x3E7 and leaves 0xE7, byte 231.
        bytes.push_back(static_cast<char>(static_cast<uint32_t>(number) & 0xFF));
    }
    return bytes;
}

} // namespace brix::encode
