/*
 * Finds a builtin's arguments in the call's scope by their "argN" names and converts them; both
 * typed readers go through requireArgument, so a missing argument throws BrixError before any
 * conversion begins.
 */
#include "builtins/arguments.h"

#include "value/convert.h"
#include "value/error.h"

namespace brix::builtins {

using namespace value;

Value& requireArgument(const Scope& arguments, size_t index, std::string_view builtin) {
    Value* found = arguments.find(argumentName(index));
    // Index 1 with builtin "setcurspos" gives "missing argument arg1 of setcurspos".
    if (!found)
        throw BrixError("missing argument arg" + std::to_string(index) + " of " + std::string(builtin));
    return *found;
}

Value* optionalArgument(const Scope& arguments, size_t index) { return arguments.find(argumentName(index)); }

std::string textArgument(const Scope& arguments, size_t index, std::string_view builtin) {
    return render(requireArgument(arguments, index, builtin));
}

int64_t integerArgument(const Scope& arguments, size_t index, std::string_view builtin) {
    return asInteger(requireArgument(arguments, index, builtin));
}

} // namespace brix::builtins
