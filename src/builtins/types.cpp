#include "builtins/types.h"

#include <stdexcept>

#include "builtins/arguments.h"
#include "value/convert.h"

namespace brix::builtins {

using namespace value;


namespace {


// The six builtins with a fixed target: `convert` of a copy of "arg0".
Value convertArgument(const Scope& arguments, Tag target, std::string_view builtin) {
    return convert(requireArgument(arguments, 0, builtin), target);
}

} // namespace

Value builtinTurn(Scope arguments) {
    // 1. The target is the text of "arg1". 2. and 3. A copy of "arg0",
    // converted to it.
    const std::string target = textArgument(arguments, 1, "turn");
    Tag tag;
    if (!tagFromText(target, tag))
        return requireArgument(arguments, 0, "turn");
    return convert(requireArgument(arguments, 0, "turn"), tag);
}

Value builtinStr(Scope arguments) { return convertArgument(arguments, Tag::String, "str"); }
Value builtinInt(Scope arguments) { return convertArgument(arguments, Tag::Integer, "int"); }
Value builtinFloat(Scope arguments) { return convertArgument(arguments, Tag::Float, "float"); }
Value builtinFunc(Scope arguments) { return convertArgument(arguments, Tag::Func, "func"); }
Value builtinList(Scope arguments) { return convertArgument(arguments, Tag::List, "list"); }
Value builtinBytes(Scope arguments) { return convertArgument(arguments, Tag::Bytes, "bytes"); }

Value builtinSize(Scope arguments) {
    const Value& argument = requireArgument(arguments, 0, "size");
    // A string counts its bytes; everything else its list, which only a list has.
    const size_t count = argument.typeName == Tag::String ? argument.text.size() : asList(argument).size();
    // Taken as a signed 32-bit count: 2^31 and more wrap.
    return Value::integer(static_cast<int32_t>(count));
}

Value builtinTypeof(Scope arguments) {
    return Value::string(std::string(tagText(requireArgument(arguments, 0, "typeof").typeName)));
}

Value builtinChr(Scope arguments) {
    const int64_t code = integerArgument(arguments, 0, "chr");
    // The low 8 bits, byte 0 included.
    return Value::string(std::string(1, static_cast<char>(static_cast<uint8_t>(code & 0xff))));
}

Value builtinLinvert(Scope arguments) {
    Value result = requireArgument(arguments, 0, "linvert");
    // Only the copy's own list is reversed; a value without elements is
    // returned as it is, without a list being made for it.
    if (!result.items.empty())
        result.items.reverse();
    return result;
}

} // namespace brix::builtins
