#include "encode/base64.h"

#include <array>
#include <cstdint>

#include "value/error.h"

namespace brix::encode {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Marks a character outside the alphabet. It lies above the 24 bits a group
// of four characters fills, so it survives the OR of a whole group and one
// comparison finds any invalid character among the four.
constexpr uint32_t invalidMark = 1u << 24;

// One table per position in a group of four: each maps a character to its
// 6-bit value already shifted into place within the 24-bit group.
using DecodeTable = std::array<uint32_t, 256>;

constexpr DecodeTable makeDecodeTable(unsigned shift) {
    DecodeTable table{};
    for (auto& entry : table)
        entry = invalidMark;
    for (size_t index = 0; index < alphabet.size(); ++index)
        table[static_cast<unsigned char>(alphabet[index])] = static_cast<uint32_t>(index) << shift;
    return table;
}

constexpr std::array<DecodeTable, 4> decodeTables = {makeDecodeTable(18), makeDecodeTable(12),
                                                     makeDecodeTable(6), makeDecodeTable(0)};

constexpr std::string_view sizeMessage = "Invalid base64 encoded data - Size not divisible by 4";
constexpr std::string_view paddingMessage = "Invalid base64 encoded data - Found more than 2 padding signs";
constexpr std::string_view characterMessage = "Invalid base64 encoded data - Invalid character";

uint32_t byteAt(std::string_view bytes, size_t index) {
    return static_cast<unsigned char>(bytes[index]);
}

// The 24-bit group of the first `count` characters at `position` (the rest
// count as zero bits); raises the invalid-character error when one of them is
// outside the alphabet.
uint32_t decodeGroup(std::string_view text, size_t position, size_t count) {
    uint32_t group = 0;
    for (size_t index = 0; index < count; ++index)
        group |= decodeTables[index][byteAt(text, position + index)];
    if (group >= invalidMark)
        throw value::BrixError(std::string(characterMessage));
    return group;
}

} // namespace

std::string encodeBase64(std::string_view bytes) {
    const size_t length = bytes.size();
    std::string result(4 * ((length + 2) / 3), '=');
    size_t in = 0;
    size_t out = 0;
    for (; in + 3 <= length; in += 3, out += 4) {
        const uint32_t group = byteAt(bytes, in) << 16 | byteAt(bytes, in + 1) << 8 | byteAt(bytes, in + 2);
        result[out] = alphabet[group >> 18];
        result[out + 1] = alphabet[(group >> 12) & 63];
        result[out + 2] = alphabet[(group >> 6) & 63];
        result[out + 3] = alphabet[group & 63];
    }
    // The "=" of a short last group are already in place.
    if (length - in == 1) {
        const uint32_t group = byteAt(bytes, in) << 16;
        result[out] = alphabet[group >> 18];
        result[out + 1] = alphabet[(group >> 12) & 63];
    } else if (length - in == 2) {
        const uint32_t group = byteAt(bytes, in) << 16 | byteAt(bytes, in + 1) << 8;
        result[out] = alphabet[group >> 18];
        result[out + 1] = alphabet[(group >> 12) & 63];
        result[out + 2] = alphabet[(group >> 6) & 63];
    }
    return result;
}

std::string decodeBase64(std::string_view text) {
    const size_t length = text.size();
    if (length == 0)
        return std::string();
    if (length % 4 != 0)
        throw value::BrixError(std::string(sizeMessage));

    // The padding is counted wherever it stands among the last four
    // characters; a misplaced "=" then fails as an invalid character below.
    size_t padding = 0;
    for (size_t index = length - 4; index < length; ++index)
        padding += text[index] == '=';
    if (padding > 2)
        throw value::BrixError(std::string(paddingMessage));

    std::string result(length / 4 * 3 - padding, '\0');
    const size_t fullGroups = length / 4 - (padding != 0 ? 1 : 0);
    size_t out = 0;
    for (size_t group = 0; group < fullGroups; ++group, out += 3) {
        const uint32_t bits = decodeGroup(text, group * 4, 4);
        result[out] = static_cast<char>(bits >> 16);
        result[out + 1] = static_cast<char>(bits >> 8);
        result[out + 2] = static_cast<char>(bits);
    }
    // A padded last group: only the characters before the padding positions
    // are looked at, and their spare low bits are dropped.
    if (padding == 1) {
        const uint32_t bits = decodeGroup(text, length - 4, 3);
        result[out] = static_cast<char>(bits >> 16);
        result[out + 1] = static_cast<char>(bits >> 8);
    } else if (padding == 2) {
        const uint32_t bits = decodeGroup(text, length - 4, 2);
        result[out] = static_cast<char>(bits >> 16);
    }
    return result;
}

} // namespace brix::encode
