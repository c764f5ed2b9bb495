#pragma once

// The type of BRIX floats. Natively it is the machine's long double, the x87
// extended format on x86; a build for a machine without that format (the
// BRIX_SOFT_FLOAT option, for WebAssembly) uses the same format done in
// software, so that programs compute and print the same there.

#ifndef BRIX_SOFT_FLOAT
#define BRIX_SOFT_FLOAT 0
#endif

// Tag::Float must be declared before the alias, or the compiler takes the
// enumerator for a shadow of it.
#include "value/tags.h"

#if BRIX_SOFT_FLOAT
#include "value/extended.h"
#else
#include <cmath>
#endif

namespace brix::value {

#if BRIX_SOFT_FLOAT
using Float = Extended;
inline bool isNan(Float number) { return number.isNan(); }
inline bool isInfinite(Float number) { return number.isInfinite(); }
#else
using Float = long double;
inline bool isNan(Float number) { return std::isnan(number); }
inline bool isInfinite(Float number) { return std::isinf(number); }
#endif

} // namespace brix::value
