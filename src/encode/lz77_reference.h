#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "encode/lz77.h"

namespace brix::encode {

// The LZ77 token search done the plain way: every window position, oldest
// first, compared byte by byte. Not part of the interpreter: the unit tests
// hold `compress` to exactly these tokens, and the benchmarks measure
// `compress` against it.
inline std::vector<Lz77Token> compressByDirectScan(std::string_view bytes) {
    std::vector<Lz77Token> tokens;
    const size_t length = bytes.size();
    for (size_t position = 0; position < length;) {
        const size_t windowStart = position > static_cast<size_t>(lz77Window) ? position - lz77Window : 0;
        // A match stops one byte short of the end, so a next byte remains.
        const size_t longest = std::min<size_t>(lz77LongestMatch, length - 1 - position);
        size_t best = 0;
        size_t bestLength = 0;
        for (size_t candidate = windowStart; candidate < position; ++candidate) {
            size_t matched = 0;
            while (matched < longest && bytes[candidate + matched] == bytes[position + matched])
                ++matched;
            if (matched > bestLength) {
                best = candidate;
                bestLength = matched;
            }
        }
        if (bestLength == 0)
            tokens.push_back({0, 0, bytes[position]});
        else
            tokens.push_back({static_cast<int32_t>(position - best), static_cast<int32_t>(bestLength),
                              bytes[position + bestLength]});
        position += bestLength + 1;
    }
    return tokens;
}

} // namespace brix::encode
