// Decodes every input as base64 text (what _base64decode does); encodes it
// as bytes and checks the round trip; and a text that decoded must encode to
// a text that decodes to the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encode/base64.h"
#include "orderly.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brix;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::runOrderly([&] {
        std::string decoded = encode::decodeBase64(input);
        if (decoded.size() > input.size())
            fuzz::unexpectedOutcome("base64", "decoded more bytes than the text has characters");
        if (encode::decodeBase64(encode::encodeBase64(decoded)) != decoded)
            fuzz::unexpectedOutcome("base64", "re-encoded text decodes differently");
    });
    std::string encoded = encode::encodeBase64(input);
    if (encoded.size() != (input.size() + 2) / 3 * 4)
        fuzz::unexpectedOutcome("base64", "encoded text of the wrong length");
    fuzz::runOrderly([&] {
        if (encode::decodeBase64(encoded) != input)
            fuzz::unexpectedOutcome("base64", "round trip changed the bytes");
    });
    return 0;
}
