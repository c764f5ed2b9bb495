// Reads every input as a class snapshot text in data mode (what
// reconstructclass does) and writes the object back; then, where the
// interpreter can run, runs it as a class snapshot literal, "x = C(...)",
// whose attribute values are evaluated as expressions (expression mode).
// Those expressions see every builtin, so they run confined like fuzz_run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encode/class_snapshot.h"
#include "orderly.h"
#include "value/gc.h"
#include "value/object_text.h"
#if BRIX_FUZZ_CAN_RUN
#include "confined_interpreter.h"
#endif

#if BRIX_FUZZ_CAN_RUN
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    brix::fuzz::startConfinedInterpreter();
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brix;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::runOrderly([&] {
        value::Value object = encode::readClassSnapshot(text);
        std::string written = value::writeClassSnapshot(object.attrs);
        fuzz::runOrderly([&] { encode::readClassSnapshot(written); });
    });
    // A method points back at its object: the cycle needs the collector.
    value::CycleCollector::collect();
#if BRIX_FUZZ_CAN_RUN
    // An operand is a class snapshot literal when it begins with "C"; the
    // reader drops the first two characters unchecked, so only the first is
    // forced.
    if (!text.empty()) {
        std::string program = "x = C";
        program.append(text.substr(1));
        fuzz::runConfined(std::move(program));
    }
#endif
    return 0;
}
