/*
 * Checks an LZ77 coder whose tokens each stand for a back-reference (offset and length) followed
 * by one literal byte. Input goes through compress to tokens, through writeTokens to a byte
 * stream, and back through readTokens and expand. Fixed token lists and bytes pin the format down.
 * A shared set of generated inputs then compares the search with a plain direct scan and checks
 * the way there and back. Damaged streams must all fail with one and the same error.
 */
#include <gtest/gtest.h>

#include "support/sample_text.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "encode/lz77.h"
#include "encode/lz77_reference.h"
#include "value/error.h"

using brix::encode::compress;
using brix::encode::compressByDirectScan;
using brix::encode::expand;
using brix::encode::Lz77Token;
using brix::encode::readTokens;
using brix::encode::writeTokens;
using brix::value::BrixError;

namespace brix::encode {
// Lets gtest print tokens in failure messages.
void PrintTo(const Lz77Token& token, std::ostream* out) {
    *out << "(" << token.offset << ", " << token.length << ", " << static_cast<int>(token.next) << ")";
}
} // namespace brix::encode

using brix::testsupport::textLike;

namespace {

// Takes ints so that zero bytes can be listed; a string built from a plain literal would end at
// the first of them.
std::string bytesOf(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The generator's raw output is reduced by hand because the standard fixes mt19937's sequence but
// not that of its distributions, so a seed gives the same bytes with any library. An alphabet of
// 256 uses all byte values; smaller ones count up from 'a'.
std::string randomBytes(size_t length, unsigned alphabet, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes)
        c = static_cast<char>(alphabet == 256 ? random() & 0xFF : 'a' + random() % alphabet);
    return bytes;
}

// Every input the fast search must agree with the direct scan on.
std::vector<std::pair<std::string, std::string>> comparisonInputs() {
    std::vector<std::pair<std::string, std::string>> inputs;
    // Lengths up to 44 pass several token boundaries: a run of 39 is one literal and two full
    // tokens of 18 + 1 bytes, and 40 to 44 leave a short rest.
    for (size_t length = 0; length < 45; ++length) {
        inputs.push_back({"run of " + std::to_string(length), std::string(length, 'q')});
        inputs.push_back({"pairs " + std::to_string(length), randomBytes(length, 2, 11 + length)});
    }
    inputs.push_back({"random bytes", randomBytes(20000, 256, 1)});
    inputs.push_back({"random over two letters", randomBytes(20000, 2, 2)});
    inputs.push_back({"random over four letters", randomBytes(20000, 4, 3)});
    inputs.push_back({"random over sixteen letters", randomBytes(20000, 16, 4)});
    inputs.push_back({"text", textLike(30000, 5)});
    inputs.push_back({"zeros", std::string(10000, '\0')});
    // A random block repeated at a period just inside, at and just beyond
    // the window: the only long match lies at that distance or out of reach.
    for (size_t period : {4094u, 4095u, 4096u, 4097u, 4098u, 5000u}) {
        const std::string block = randomBytes(period, 256, static_cast<unsigned>(period));
        inputs.push_back({"period " + std::to_string(period), block + block + block.substr(0, 100)});
    }
    // Ends inside a repeated pattern, and ends just after a long match.
    inputs.push_back({"ends inside a pattern", std::string(5000, 'x') + "abcabcabcab"});
    inputs.push_back({"ends after a match", textLike(6000, 6) + textLike(30, 6)});
    // Many equally long matches at different distances.
    std::string ties;
    // The three-byte units repeat after 20 letters, that is every 60 bytes, so a window of 4096
    // offers up to 68 starts for the same longest match. Both searches must pick the same one.
    for (int index = 0; index < 3000; ++index)
        ties += "ab" + std::string(1, static_cast<char>('c' + index % 20));
    inputs.push_back({"ties", ties});
    return inputs;
}

std::string decompress(const std::string& stream) {
    return expand(readTokens(stream));
}

// Catches BrixError alone: another exception type leaves the helper and fails the test, and a
// stream that is accepted shows up as "(no error)".
std::string decompressFailure(const std::string& stream) {
    try {
        decompress(stream);
    } catch (const BrixError& error) {
        return error.what();
    }
    return "(no error)";
}

// Overwrites the eight count bytes, lowest byte first, and leaves the tokens as written, so the
// count can contradict the bytes that follow.
std::string streamOf(uint64_t count, const std::vector<Lz77Token>& tokens) {
    std::string stream = writeTokens(tokens);
    for (size_t index = 0; index < 8; ++index)
        stream[index] = static_cast<char>(count >> (8 * index));
    return stream;
}

} // namespace

// The second token copies two bytes from distance 1, reaching into its own output, and the fourth
// 'a' is its next byte. The stream is an 8-byte count, then 4 bytes of offset, 4 of length and 1
// of next per token: 8 + 2 * 9 = 26 bytes.
TEST(Lz77, FourEqualBytesGiveTheKnownStream) {
    const std::vector<Lz77Token> tokens = compress("aaaa");
    EXPECT_EQ(tokens, (std::vector<Lz77Token>{{0, 0, 'a'}, {1, 2, 'a'}}));
    EXPECT_EQ(writeTokens(tokens),
              bytesOf({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x61, 1, 0, 0, 0, 2, 0, 0, 0, 0x61}));
}

TEST(Lz77, CompressesKnownInputsToKnownTokens) {
    const struct {
        std::string input;
        std::vector<Lz77Token> tokens;
    } cases[] = {
        {"", {}},
        {"x", {{0, 0, 'x'}}},
        {"abcabcabc", {{0, 0, 'a'}, {0, 0, 'b'}, {0, 0, 'c'}, {3, 5, 'c'}}},
        {std::string(20, 'b'), {{0, 0, 'b'}, {1, 18, 'b'}}},
        {std::string(21, 'b'), {{0, 0, 'b'}, {1, 18, 'b'}, {0, 0, 'b'}}},
        // "ab" stands at distance 6 and 3; equally long, the farther wins.
        {"abcabdabZ", {{0, 0, 'a'}, {0, 0, 'b'}, {0, 0, 'c'}, {3, 2, 'd'}, {6, 2, 'Z'}}},
        // A match stops before the last byte, which is always a next byte.
        {"abab", {{0, 0, 'a'}, {0, 0, 'b'}, {2, 1, 'b'}}},
    };
    for (const auto& [input, tokens] : cases)
        EXPECT_EQ(compress(input), tokens) << input;
}

TEST(Lz77, EmptyAndSingleByteStreams) {
    EXPECT_EQ(writeTokens(compress("")), std::string(8, '\0'));
    EXPECT_EQ(decompress(std::string(8, '\0')), "");
    EXPECT_EQ(writeTokens(compress("x")), bytesOf({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'x'}));
}

TEST(Lz77, MatchesReachExactlyTheWindow) {
    // After a random block of 4096 bytes its repetition is found 4096 back;
    // after a block of 4097 bytes that start is out of reach.
    const std::string inside = randomBytes(4096, 256, 21);
    const std::vector<Lz77Token> near = compress(inside + inside);
    // A match of the full 18 bytes is practically impossible by chance in random bytes, so the
    // first one marks the repetition.
    const auto atRepeat =
        std::find_if(near.begin(), near.end(), [](const Lz77Token& t) { return t.length == 18; });
    ASSERT_NE(atRepeat, near.end());
    EXPECT_EQ(atRepeat->offset, 4096);

    const std::string outside = randomBytes(4097, 256, 22);
    for (const Lz77Token& token : compress(outside + outside))
        EXPECT_LE(token.offset, 4096);
}

TEST(Lz77, AgreesWithTheDirectScan) {
    for (const auto& [name, input] : comparisonInputs()) {
        const std::vector<Lz77Token> tokens = compress(input);
        // Compares tokens, not expanded text: a different choice among equally long matches would
        // still expand correctly.
        ASSERT_EQ(tokens, compressByDirectScan(input)) << name;
        // Empty input gives no tokens, and back() needs at least one.
        if (!input.empty()) {
            EXPECT_EQ(tokens.back().next, input.back()) << name;
        }
    }
}

TEST(Lz77, RoundTripsThroughTheStream) {
    for (const auto& [name, input] : comparisonInputs()) {
        const std::vector<Lz77Token> tokens = compress(input);
        const std::string stream = writeTokens(tokens);
        EXPECT_EQ(stream.size(), 8 + 9 * tokens.size()) << name;
        EXPECT_EQ(readTokens(stream), tokens) << name;
        EXPECT_EQ(decompress(stream), input) << name;
    }
}

TEST(Lz77, ExpandsOverlappingMatchesByteByByte) {
    // Seven bytes from distance 2 are more than the "ab" written so far, so the copy must read
    // bytes it has just produced.
    EXPECT_EQ(expand({{0, 0, 'a'}, {0, 0, 'b'}, {2, 7, '!'}}), "ababababa!");
    // A literal's offset is not looked at.
    EXPECT_EQ(expand({{9, 0, 'a'}, {-3, 0, 'b'}}), "ab");
    // Bytes after the counted tokens are ignored.
    EXPECT_EQ(decompress(writeTokens({{0, 0, 'z'}}) + "trailing"), "z");
}

// writeTokens stores offsets and lengths as given, which lets these cases build tokens that
// compress would not produce, such as length 19, one past the longest match.
TEST(Lz77, RejectsMalformedStreams) {
    const std::string malformed = "malformed LZ77 stream";
    const struct {
        const char* name;
        std::string stream;
    } cases[] = {
        {"empty", ""},
        {"shorter than the count", std::string(7, '\0')},
        {"count beyond the bytes", streamOf(2, {{0, 0, 'a'}})},
        {"count one byte short", writeTokens({{0, 0, 'a'}, {1, 1, 'a'}}).substr(0, 25)},
        {"huge count", streamOf(~0ull, {{0, 0, 'a'}})},
        {"count times nine overflows", streamOf(0x2000000000000000ull, {{0, 0, 'a'}})},
        {"match at offset 0", writeTokens({{0, 0, 'a'}, {0, 1, 'b'}})},
        {"match before the start", writeTokens({{0, 0, 'a'}, {2, 1, 'b'}})},
        {"match into an empty output", writeTokens({{1, 1, 'b'}})},
        {"negative offset", writeTokens({{0, 0, 'a'}, {-1, 1, 'b'}})},
        {"negative length", writeTokens({{0, 0, 'a'}, {1, -1, 'b'}})},
        {"length beyond the longest match", writeTokens({{0, 0, 'a'}, {1, 19, 'b'}})},
        {"huge length", writeTokens({{0, 0, 'a'}, {1, 0x7fffffff, 'b'}})},
    };
    for (const auto& [name, stream] : cases)
        EXPECT_EQ(decompressFailure(stream), malformed) << name;
}
