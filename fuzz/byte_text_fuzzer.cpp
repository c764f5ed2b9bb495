// Reads every input as byte text (what decodebytes does), and checks that
// any bytes round-trip through their byte text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encode/byte_text.h"
#include "orderly.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brix;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::runOrderly([&] {
        std::string bytes = encode::decodeByteText(input);
        if (bytes.size() != (input.size() + 2) / 3)
            fuzz::unexpectedOutcome("byte text", "not one byte per field");
    });
    std::string text = encode::encodeByteText(input);
    if (text.size() != input.size() * 3)
        fuzz::unexpectedOutcome("byte text", "not three characters per byte");
    fuzz::runOrderly([&] {
        if (encode::decodeByteText(text) != input)
            fuzz::unexpectedOutcome("byte text", "round trip changed the bytes");
    });
    return 0;
}
