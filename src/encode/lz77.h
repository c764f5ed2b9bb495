#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brix::encode {

// How far back a match may start, in bytes.
inline constexpr int32_t lz77Window = 4096;
// The longest match a token copies, in bytes.
inline constexpr int32_t lz77LongestMatch = 18;
// The size of the token count that opens a stream, and of one token in it.
inline constexpr size_t lz77CountSize = 8;
inline constexpr size_t lz77TokenSize = 9;

// One unit of the compressed form. A literal (offset 0, length 0) stands for
// its `next` byte alone; a match (offset 1 to 4096, length 1 to 18) stands for
// `length` bytes copied from `offset` bytes back in the output produced so
// far, followed by `next`.
struct Lz77Token {
    int32_t offset = 0;
    int32_t length = 0;
    char next = 0;
    bool operator==(const Lz77Token&) const = default;
};

// The tokens of `bytes`. At every position the token takes the longest match
// that starts within the window, the oldest (farthest) one among equally long
// matches; a match may overlap the bytes it encodes but never covers the last
// input byte. BRIX programs see these tokens, so any faster search must give
// exactly these. Raises BrixError for inputs of 2^31 bytes or more, which
// offsets and lengths of 32 bits cannot address.
std::vector<Lz77Token> compress(std::string_view bytes);

// The stream of `tokens`: an unsigned 64-bit count, then per token its offset
// and length (signed 32-bit) and its next byte, all little-endian. Exactly
// 8 + 9 * count bytes.
std::string writeTokens(const std::vector<Lz77Token>& tokens);

// The tokens of a `stream` made by writeTokens; bytes after the last counted
// token are ignored. Raises BrixError("malformed LZ77 stream") when the stream
// is shorter than its count, or when its count promises more tokens than its
// bytes hold (nothing is allocated from the count before that check).
std::vector<Lz77Token> readTokens(std::string_view stream);

// The bytes `tokens` stand for. Checks every token before producing output:
// a match whose offset is 0 or reaches before the start of the output, or a
// length outside 0 to 18, raises BrixError("malformed LZ77 stream"). A
// literal's offset is not looked at.
std::string expand(const std::vector<Lz77Token>& tokens);

} // namespace brix::encode
