#pragma once

#include <string>

#include "value/scope.h"

namespace brix::value {

// The class snapshot text of an object's attributes, "C(...)": how an object
// renders as a string. Written by the encodings; declared here so that
// rendering can use it without knowing them.
std::string writeClassSnapshot(const Scope& attributes);

} // namespace brix::value
