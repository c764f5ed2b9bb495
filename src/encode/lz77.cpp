#include "encode/lz77.h"

#include <algorithm>
#include <limits>

#include "value/error.h"

namespace brix::encode {

namespace {

constexpr std::string_view malformedMessage = "malformed LZ77 stream";

// The match search. Instead of comparing every window position with the
// current one, it keeps every window position in chains by the bytes it
// starts with, oldest first, in three tiers: the first byte, the first two
// bytes, and a hash of the first three bytes.
//
// The wanted match is the oldest window position with the greatest length.
// A match of 3 or more bytes lies in the chain of the current position's
// three-byte hash, so walking that chain oldest first and keeping the first
// strictly longer match finds it; the walk stops early at the longest length
// possible, since every later candidate in the chain is younger. When
// the chain yields nothing of 3 bytes, the best length is 2 or 1 and the
// answer is simply the oldest position with the same two bytes, or else with
// the same first byte: the heads of the two exact chains.
class MatchFinder {
  public:
    explicit MatchFinder(std::string_view bytes)
        : bytes_(bytes), length_(static_cast<uint32_t>(bytes.size())), singles_(256), pairs_(1u << 16),
          triples_(1u << tripleHashBits) {}

    // Makes the window the positions from max(0, position - 4096) up to
    // position - 1. Positions only ever move forward.
    void moveTo(uint32_t position) {
        const uint32_t windowStart = position > lz77Window ? position - lz77Window : 0;
        for (; evicted_ < windowStart; ++evicted_)
            forEachChain(evicted_, [&](Chains& chains, uint32_t key) { chains.evict(key, evicted_); });
        for (; inserted_ < position; ++inserted_)
            forEachChain(inserted_, [&](Chains& chains, uint32_t key) { chains.append(key, inserted_); });
    }

    // The token at `position` once the window has been moved there.
    Lz77Token tokenAt(uint32_t position) const {
        const uint32_t longest = std::min<uint32_t>(lz77LongestMatch, length_ - 1 - position);
        uint32_t best = 0;
        uint32_t bestLength = 0;
        if (longest >= 3) {
            const uint32_t key = tripleKey(position);
            for (uint32_t candidate = triples_.first(key); candidate != none;
                 candidate = triples_.after(key, candidate)) {
                // OPTIMIZATION: a candidate that differs at the best length
                // so far cannot be strictly longer; one byte tells.
                if (bytes_[candidate + bestLength] != bytes_[position + bestLength])
                    continue;
                const uint32_t matched = matchLength(candidate, position, longest);
                if (matched > bestLength) {
                    best = candidate;
                    bestLength = matched;
                    if (matched == longest)
                        break;
                }
            }
        }
        if (bestLength < 3) {
            // The hash chain may have offered a short match of another prefix;
            // the exact chains know the oldest short match.
            bestLength = 0;
            if (longest >= 2 && pairs_.first(pairKey(position)) != none) {
                best = pairs_.first(pairKey(position));
                bestLength = 2;
            } else if (longest >= 1 && singles_.first(byte(position)) != none) {
                best = singles_.first(byte(position));
                bestLength = 1;
            }
        }
        if (bestLength == 0)
            return {0, 0, bytes_[position]};
        return {static_cast<int32_t>(position - best), static_cast<int32_t>(bestLength),
                bytes_[position + bestLength]};
    }

  private:
    static constexpr uint32_t none = std::numeric_limits<uint32_t>::max();
    static constexpr unsigned tripleHashBits = 16;
    // Live positions span at most the window, so a ring of twice its size
    // holds every link that can still be followed.
    static constexpr uint32_t ringMask = 2 * lz77Window - 1;

    // Chains of window positions by key, each in ascending position order:
    // the ends of each chain side by side (one cache line serves both), and
    // the link from a position to the next of its key in a ring indexed by
    // position.
    struct Chains {
        struct Ends {
            uint32_t first = none;
            uint32_t last = none;
        };

        explicit Chains(size_t keys) : ends(keys), next(ringMask + 1, none) {}

        uint32_t first(uint32_t key) const { return ends[key].first; }
        void append(uint32_t key, uint32_t position) {
            Ends& chain = ends[key];
            if (chain.first == none)
                chain.first = position;
            else
                next[chain.last & ringMask] = position;
            chain.last = position;
        }
        // Positions leave in ascending order, so a leaving position is the
        // first of its chain.
        void evict(uint32_t key, uint32_t position) {
            Ends& chain = ends[key];
            if (chain.first == position)
                chain.first = chain.last == position ? none : next[position & ringMask];
        }
        uint32_t after(uint32_t key, uint32_t position) const {
            return position == ends[key].last ? none : next[position & ringMask];
        }

        std::vector<Ends> ends;
        std::vector<uint32_t> next;
    };

    uint32_t byte(uint32_t position) const { return static_cast<unsigned char>(bytes_[position]); }
    uint32_t pairKey(uint32_t position) const { return byte(position) << 8 | byte(position + 1); }
    uint32_t tripleKey(uint32_t position) const {
        const uint32_t triple = byte(position) << 16 | byte(position + 1) << 8 | byte(position + 2);
        return (triple * 2654435761u) >> (32 - tripleHashBits);
    }

    // Calls `visit` for every tier a position belongs to; a position too
    // close to the end for two or three bytes stays out of those tiers.
    template <class F> void forEachChain(uint32_t position, F&& visit) {
        visit(singles_, byte(position));
        if (position + 1 < length_)
            visit(pairs_, pairKey(position));
        if (position + 2 < length_)
            visit(triples_, tripleKey(position));
    }

    uint32_t matchLength(uint32_t candidate, uint32_t position, uint32_t longest) const {
        uint32_t matched = 0;
        while (matched < longest && bytes_[candidate + matched] == bytes_[position + matched])
            ++matched;
        return matched;
    }

    std::string_view bytes_;
    uint32_t length_;
    Chains singles_;
    Chains pairs_;
    Chains triples_;
    uint32_t inserted_ = 0;
    uint32_t evicted_ = 0;
};

void writeInteger(std::string& out, uint64_t number, size_t width) {
    for (size_t index = 0; index < width; ++index)
        out.push_back(static_cast<char>((number >> (8 * index)) & 0xFF));
}

uint64_t readInteger(std::string_view in, size_t position, size_t width) {
    uint64_t number = 0;
    for (size_t index = 0; index < width; ++index)
        number |= static_cast<uint64_t>(static_cast<unsigned char>(in[position + index])) << (8 * index);
    return number;
}

[[noreturn]] void malformed() {
    throw value::BrixError(std::string(malformedMessage));
}

} // namespace

std::vector<Lz77Token> compress(std::string_view bytes) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw value::BrixError("LZ77 input of " + std::to_string(bytes.size()) + " bytes is too long");
    std::vector<Lz77Token> tokens;
    if (bytes.empty())
        return tokens;
    MatchFinder finder(bytes);
    const auto length = static_cast<uint32_t>(bytes.size());
    for (uint32_t position = 0; position < length;) {
        finder.moveTo(position);
        const Lz77Token token = finder.tokenAt(position);
        tokens.push_back(token);
        position += static_cast<uint32_t>(token.length) + 1;
    }
    return tokens;
}

std::string writeTokens(const std::vector<Lz77Token>& tokens) {
    std::string stream;
    stream.reserve(lz77CountSize + lz77TokenSize * tokens.size());
    writeInteger(stream, tokens.size(), lz77CountSize);
    for (const Lz77Token& token : tokens) {
        writeInteger(stream, static_cast<uint32_t>(token.offset), 4);
        writeInteger(stream, static_cast<uint32_t>(token.length), 4);
        stream.push_back(token.next);
    }
    return stream;
}

std::vector<Lz77Token> readTokens(std::string_view stream) {
    if (stream.size() < lz77CountSize)
        malformed();
    const uint64_t count = readInteger(stream, 0, lz77CountSize);
    if (count > (stream.size() - lz77CountSize) / lz77TokenSize)
        malformed();
    std::vector<Lz77Token> tokens(static_cast<size_t>(count));
    size_t position = lz77CountSize;
    for (Lz77Token& token : tokens) {
        token.offset = static_cast<int32_t>(static_cast<uint32_t>(readInteger(stream, position, 4)));
        token.length = static_cast<int32_t>(static_cast<uint32_t>(readInteger(stream, position + 4, 4)));
        token.next = stream[position + 8];
        position += lz77TokenSize;
    }
    return tokens;
}

std::string expand(const std::vector<Lz77Token>& tokens) {
    // Check every token first, so the output is sized once and never read
    // outside what has been produced.
    size_t total = 0;
    for (const Lz77Token& token : tokens) {
        if (token.length < 0 || token.length > lz77LongestMatch)
            malformed();
        if (token.length > 0 && (token.offset < 1 || static_cast<size_t>(token.offset) > total))
            malformed();
        total += static_cast<size_t>(token.length) + 1;
    }
    std::string output;
    output.reserve(total);
    for (const Lz77Token& token : tokens) {
        if (token.length > 0) {
            // Byte by byte: a match may copy bytes it has itself just appended.
            const size_t start = output.size() - static_cast<size_t>(token.offset);
            for (size_t index = 0; index < static_cast<size_t>(token.length); ++index)
                output.push_back(output[start + index]);
        }
        output.push_back(token.next);
    }
    return output;
}

} // namespace brix::encode
