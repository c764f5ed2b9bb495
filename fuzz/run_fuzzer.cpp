// Runs every input as a whole BRIX program: the splitter, the engine, every
// keyword, expression, call, object and bracket rule, and every builtin but
// the window ones, confined to a scratch folder (see confined_interpreter.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "confined_interpreter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    brix::fuzz::startConfinedInterpreter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brix::fuzz::runConfined(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
