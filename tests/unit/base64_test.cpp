/*
 * Checks the base64 encoder and decoder against each other and against fixed texts: known vectors,
 * the whole alphabet, random and binary bytes, and malformed input. Rejections are compared by
 * their complete message, through a helper that turns the thrown error into a string. The
 * malformed cases also fix which complaint wins when a text earns several.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "encode/base64.h"
#include "value/error.h"

using brix::encode::decodeBase64;
using brix::encode::encodeBase64;
using brix::value::BrixError;

namespace {

struct Vector {
    std::string bytes;
    std::string text;
};

// The test vectors of RFC 4648: every length of final group.
const Vector rfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

const std::string sizeMessage = "Invalid base64 encoded data - Size not divisible by 4";
const std::string paddingMessage = "Invalid base64 encoded data - Found more than 2 padding signs";
const std::string characterMessage = "Invalid base64 encoded data - Invalid character";

// When decoding succeeds, the result is a text equal to none of the expected messages, so a
// missing error fails the comparison. An exception of another type passes through and fails the
// test.
std::string decodeFailure(const std::string& text) {
    try {
        decodeBase64(text);
    } catch (const BrixError& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace

TEST(Base64, EncodesTheRfcVectors) {
    for (const auto& [bytes, text] : rfcVectors)
        EXPECT_EQ(encodeBase64(bytes), text) << bytes;
}

TEST(Base64, DecodesTheRfcVectors) {
    for (const auto& [bytes, text] : rfcVectors)
        EXPECT_EQ(decodeBase64(text), bytes) << text;
}

TEST(Base64, UsesTheWholeStandardAlphabet) {
    // Bytes 0x00 0x10 0x83 0x10 0x51 0x87 ... spell out every 6-bit value in
    // order, so this one text exercises each alphabet entry and its table.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // 64 characters of 6 bits make 384 bits, which is 48 bytes with no padding.
    const std::string bytes = decodeBase64(alphabet);
    EXPECT_EQ(bytes.size(), 48u);
    EXPECT_EQ(encodeBase64(bytes), alphabet);
}

TEST(Base64, RoundTripsEveryByteAndEveryLength) {
    // The fixed seed gives the same bytes on every run, so a failing length can be reproduced.
    // Lengths 0 to 69 cover each remainder modulo 3, and so each form of padding.
    std::mt19937 random(7);
    for (size_t length = 0; length < 70; ++length) {
        std::string bytes(length, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        EXPECT_EQ(decodeBase64(encodeBase64(bytes)), bytes) << "length " << length;
    }
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.push_back(static_cast<char>(byte));
    EXPECT_EQ(decodeBase64(encodeBase64(everyByte)), everyByte);
    // The explicit length keeps the NUL bytes; without it the string would end at the first one.
    EXPECT_EQ(decodeBase64(encodeBase64(std::string("a\0b\0", 4))), std::string("a\0b\0", 4));
}

TEST(Base64, IgnoresSpareBitsOfTheLastCharacter) {
    // "Zh==" and "Zm9=" carry bits that no byte uses.
    EXPECT_EQ(decodeBase64("Zh=="), "f");
    // The character 9 stands for 61, binary 111101: its first four bits finish the "o" and the
    // last two, 01, are dropped. The encoder writes 8 (111100) there.
    EXPECT_EQ(decodeBase64("Zm9="), "fo");
}

// Size outranks padding count, which outranks characters. "Zm9v\nZm9v" holds a bad character but
// is 9 long, so it gets the size message; "=Z==" has a misplaced "=" but three in all, so it gets
// the padding message.
TEST(Base64, RejectsMalformedTexts) {
    const struct {
        std::string text;
        const std::string& message;
    } cases[] = {
        {"Zm9vY", sizeMessage},
        {"Zm9", sizeMessage},
        {"Zm9v\nZm9v", sizeMessage},
        {"Z===", paddingMessage},
        {"====", paddingMessage},
        {"=Z==", paddingMessage},
        {"Zm9v Zm9", characterMessage},
        {"Zm9v\nZm9", characterMessage},
        {"Zm-v", characterMessage},
        {"Zm_v", characterMessage},
        {"Zm9vZ=9v", characterMessage}, // "=" before the last group
        {"Z=9vZm9v", characterMessage},
        {"Zm=v", characterMessage}, // one "=", not at the end
        {"=Zm9", characterMessage},
        {"Z=m=", characterMessage}, // two "=", not at the end
        {std::string("Zm9\0", 4), characterMessage},
        {"Zm9v\xc3\xa4Zm", characterMessage},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(decodeFailure(text), message) << text;
}
