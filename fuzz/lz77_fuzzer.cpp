// Reads every input as an LZ77 stream and expands it (what _lz77decompress
// does); then, for one input in sixteen (by a hash of it), compresses a
// prefix of the input and checks that the stream round-trips. Compression
// sets up match tables of a megabyte or so on every call, which would
// otherwise cost most of the time here, and only a prefix is compressed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "encode/lz77.h"
#include "orderly.h"

namespace {
constexpr size_t longestCompressed = 256;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brix;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::runOrderly([&] {
        std::vector<encode::Lz77Token> tokens = encode::readTokens(input);
        std::string expanded = encode::expand(tokens);
        if (expanded.size() > tokens.size() * (encode::lz77LongestMatch + 1))
            fuzz::unexpectedOutcome("lz77", "expanded more bytes than the tokens stand for");
        if (encode::readTokens(encode::writeTokens(tokens)) != tokens)
            fuzz::unexpectedOutcome("lz77", "tokens changed through a stream");
    });
    if (std::hash<std::string_view>{}(input) % 16 != 0)
        return 0;
    std::string_view prefix = input.substr(0, std::min(input.size(), longestCompressed));
    fuzz::runOrderly([&] {
        std::string stream = encode::writeTokens(encode::compress(prefix));
        if (encode::expand(encode::readTokens(stream)) != prefix)
            fuzz::unexpectedOutcome("lz77", "round trip changed the bytes");
    });
    return 0;
}
