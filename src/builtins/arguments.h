#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "value/value.h"

namespace brix::builtins {

// The argument Value named "arg" + index in a builtin's scope. A required
// argument that is missing ends the run with an error naming the builtin and
// the argument.
value::Value& requireArgument(const value::Scope& arguments, size_t index, std::string_view builtin);
// The argument Value, or null when the scope binds no such name (the optional
// "arg1" of print and eval; a caller's own variable of that name counts).
value::Value* optionalArgument(const value::Scope& arguments, size_t index);

// The common readings of an argument, each taken from a copy.
std::string textArgument(const value::Scope& arguments, size_t index, std::string_view builtin);
int64_t integerArgument(const value::Scope& arguments, size_t index, std::string_view builtin);

} // namespace brix::builtins
