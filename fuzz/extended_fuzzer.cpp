// Holds the software extended float to the machine's own (x86, where long
// double is that format): the input read as a number by both, and its first
// 20 bytes taken as two floats that both add, subtract, multiply, divide,
// compare and print. Any difference is a finding.

#include <cerrno>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orderly.h"
#include "value/extended.h"

#if LDBL_MANT_DIG != 64
#error "fuzz_extended compares with the x87 extended long double"
#endif

namespace {

using brix::value::Extended;

Extended toExtended(long double number) {
    uint64_t significand;
    uint16_t signExponent;
    std::memcpy(&significand, &number, 8);
    std::memcpy(&signExponent, reinterpret_cast<const char*>(&number) + 8, 2);
    return Extended::fromBits(signExponent, significand);
}

bool sameBits(Extended a, long double b) {
    const Extended c = toExtended(b);
    return a.signExponent() == c.signExponent() && a.significand() == c.significand();
}

// Ten bytes as a float in the encoding BRIX values can have: the integer
// bit set exactly when the exponent is not zero.
long double floatAt(const uint8_t* bytes) {
    uint64_t significand;
    uint16_t signExponent;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&signExponent, bytes + 8, 2);
    if ((signExponent & 0x7fff) == 0)
        significand &= ~(uint64_t{1} << 63);
    else
        significand |= uint64_t{1} << 63;
    long double result = 0;
    std::memcpy(&result, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&result) + 8, &signExponent, 2);
    return result;
}

std::string printed(const char* format, int precision, long double number) {
    const int length = std::snprintf(nullptr, 0, format, precision, number);
    std::string result(static_cast<size_t>(length), '\0');
    std::snprintf(result.data(), result.size() + 1, format, precision, number);
    return result;
}

void comparePrinting(long double number, int precision) {
    const Extended soft = toExtended(number);
    if (brix::value::formatExtendedGeneral(soft, precision) != printed("%.*Lg", precision, number))
        brix::fuzz::unexpectedOutcome("printing", "general notation differs from printf");
    if (brix::value::formatExtendedFixed(soft, precision % 12) != printed("%.*Lf", precision % 12, number))
        brix::fuzz::unexpectedOutcome("printing", "fixed notation differs from printf");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using brix::fuzz::unexpectedOutcome;
    // Reading: strtold stops at a NUL byte, and so does the text it gets.
    const std::string text(reinterpret_cast<const char*>(data), size);
    char* end = nullptr;
    errno = 0;
    const long double expected = std::strtold(text.c_str(), &end);
    const bool range = errno == ERANGE;
    const brix::value::ParsedExtended parsed = brix::value::parseExtended(text);
    if (parsed.length != static_cast<size_t>(end - text.c_str()))
        unexpectedOutcome("reading", "the number ends elsewhere than strtold's");
    if (parsed.length != 0 && !sameBits(parsed.value, expected))
        unexpectedOutcome("reading", "the value differs from strtold's");
    if (parsed.length != 0 && parsed.outOfRange != range)
        unexpectedOutcome("reading", "out of range where strtold is not, or the other way round");
    if (parsed.length != 0)
        comparePrinting(expected, 20);

    if (size < 20)
        return 0;
    const volatile long double a = floatAt(data);
    const volatile long double b = floatAt(data + 10);
    const Extended x = toExtended(a);
    const Extended y = toExtended(b);
    if (!sameBits(x + y, a + b) || !sameBits(x - y, a - b) || !sameBits(x * y, a * b) || !sameBits(x / y, a / b))
        unexpectedOutcome("arithmetic", "a result differs from the hardware's");
    if ((x == y) != (a == b) || (x < y) != (a < b) || (x <= y) != (a <= b) || (x > y) != (a > b) ||
        (x >= y) != (a >= b) || (x != y) != (a != b))
        unexpectedOutcome("comparison", "a comparison differs from the hardware's");
    comparePrinting(a, size > 20 ? data[20] % 40 : 20);
    comparePrinting(b, 20);
    return 0;
}
