// Reads every input as list text (what decodelist does) and writes the
// elements it got back as list text, which must read again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encode/list_text.h"
#include "orderly.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    brix::fuzz::runOrderly([&] {
        auto elements = brix::encode::readListText(text);
        std::string written = brix::encode::writeListText(elements);
        // What was written reads again, possibly with an orderly error (a
        // string holding a double quote does not survive), never a crash.
        brix::fuzz::runOrderly([&] { brix::encode::readListText(written); });
    });
    return 0;
}
