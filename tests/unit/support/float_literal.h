#pragma once

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "value/float_type.h"

namespace brix::testsupport {

// A long double written in a test as a BRIX float. With the machine's long
// double it is the number itself; with the software floats it is the same
// bits where long double is the x87 format, and otherwise the number read
// back from its hexadecimal text (exact for the short literals tests use).
inline value::Float floatOf(long double number) {
#if !BRIX_SOFT_FLOAT
    return number;
#elif LDBL_MANT_DIG == 64
    uint64_t significand;
    uint16_t signExponent;
    std::memcpy(&significand, &number, 8);
    std::memcpy(&signExponent, reinterpret_cast<const char*>(&number) + 8, 2);
    return value::Extended::fromBits(signExponent, significand);
#else
    char text[64];
    std::snprintf(text, sizeof text, "%La", number);
    return value::parseExtended(text).value;
#endif
}

} // namespace brix::testsupport
