#pragma once

#include <cstdint>

#include "value/extended.h"

namespace brix::value {

// How a value below the smallest normal is rounded: exactly, or as glibc's
// strtold on x86 does, which forgets the first bit past the 64 it keeps
// (and with it whether the result is inexact), then rounds the rest: a
// subnormal then reads one unit low where that bit would have tipped it.
enum class SubnormalRounding { Exact, DropFirstBit };

// Rounds (hi + lo / 2^64) * 2^(exponent - 63), hi's top bit set, to the
// nearest extended value (ties to even), into the subnormal range or to
// infinity as needed. Bits below lo that the caller dropped must show as a
// one in lo's lowest bit. `inexactTiny` (when not null) is set to whether
// the value lost bits and lies below the smallest normal even once rounded
// to 64 bits: the case strtold reports as an underflow on x86.
Extended roundExtended(bool negative, int64_t exponent, uint64_t hi, uint64_t lo, bool* inexactTiny,
                       SubnormalRounding subnormalRounding);

} // namespace brix::value
