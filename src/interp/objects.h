#pragma once

#include "value/text.h"
#include "value/value.h"

namespace brix::interp {

// A class snapshot literal in an expression, "C((name value) ...)": its
// attribute values are evaluated as expressions in an empty scope, with
// braced blocks becoming methods of the new object.
value::Value readClassLiteral(const value::Text& token);

} // namespace brix::interp
