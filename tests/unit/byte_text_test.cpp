/*
 * Checks the text form that writes each byte as three decimal digits, in both directions. Decoding
 * is looser than encoding: it also takes signs, blanks, short fields and numbers beyond a byte,
 * and fails only on a field with no number to read.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "encode/byte_text.h"

using brix::encode::decodeByteText;
using brix::encode::encodeByteText;

// The leading zeros matter: with no separator between bytes, the decoder can only split the text
// by width.
TEST(ByteText, EncodesThreeDigitsPerByte) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},        {"ABC", "065066067"}, {std::string("\0\xff", 2), "000255"}, {"\x07\x63", "007099"},
        {"\x80", "128"}, // bytes are unsigned, although char may be signed
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(encodeByteText(bytes), text) << text;
}

// Numbers too large for a byte wrap modulo 256: 300 - 256 = 44, a comma, and 999 - 768 = 231,
// which is 0xe7.
TEST(ByteText, DecodesFieldsLikeIntegerText) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"065066067", "ABC"},
        {"000255", std::string("\0\xff", 2)},
        {"0650", std::string("A\0", 2)}, // a short last field of its own
        {"-56", "\xc8"},                 // low eight bits of -56
        {"999", "\xe7"},
        {"300", ","},
        {"06x", "\x06"}, // reading stops at the first non-digit
        {" 7", "\x07"},  // leading blanks are skipped
        {"+65", "A"},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(decodeByteText(text), bytes) << text;
}

TEST(ByteText, RoundTripsEveryByte) {
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.push_back(static_cast<char>(byte));
    EXPECT_EQ(decodeByteText(encodeByteText(everyByte)), everyByte);
}

TEST(ByteText, FieldWithoutDigitsFailsAsConversion) {
    // In the last three texts the first field is good, yet the bad second field ("x65", "-" or a
    // blank) fails the whole decoding.
    for (const char* text : {"abc", "065x65", "065-", "065 "}) {
        try {
            decodeByteText(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const std::invalid_argument& error) {
            // Only the first six characters are compared; sizeof counts the closing NUL, hence the
            // - 1.
            EXPECT_EQ(std::string_view(error.what()).substr(0, sizeof "stoi: " - 1), "stoi: ") << text;
        }
    }
}
