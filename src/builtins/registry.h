#pragma once

#include <string_view>

#include "value/value.h"

namespace brix::builtins {

// Fills GlobalBuiltins with the builtins and the five colour constants, in
// their fixed order. Called once by the program entry.
void RegisterBuiltins();

} // namespace brix::builtins
