#include "builtins/types.h"

#include <stdexcept>

#include "builtins/arguments.h"
#include "value/convert.h"

namespace brix::builtins {

using namespace value;


Value builtinTurn(Scope arguments) {
    // 1. The target is the text of "arg1". 2. and 3. A copy of "arg0",
    // converted to it.
    const std::string target = textArgument(arguments, 1, "turn");
    Tag tag;
    if (!tagFromText(target, tag))
        return requireArgument(arguments, 0, "turn");
    return convert(requireArgument(arguments, 0, "turn"), tag);
}

// The six builtins with a fixed target: `convert` of a copy of "arg0".
Value strOf(const Value& argument) { return convert(argument, Tag::String); }
Value intOf(const Value& argument) { return convert(argument, Tag::Integer); }
Value floatOf(const Value& argument) { return convert(argument, Tag::Float); }
Value funcOf(const Value& argument) { return convert(argument, Tag::Func); }
Value listOf(const Value& argument) { return convert(argument, Tag::List); }
Value bytesOf(const Value& argument) { return convert(argument, Tag::Bytes); }

Value sizeOf(const Value& argument) {
    // A string counts its bytes; everything else its list, which only a list has.
    const size_t count = argument.typeName == Tag::String ? argument.text.size() : asList(argument).size();
    // Taken as a signed 32-bit count: 2^31 and more wrap.
    return Value::integer(static_cast<int32_t>(count));
}

Value typeOf(const Value& argument) { return Value::string(std::string(tagText(argument.typeName))); }

Value chrOf(const Value& argument) {
    const int64_t code = asInteger(argument);
    // The low 8 bits, byte 0 included.
    return Value::string(std::string(1, static_cast<char>(static_cast<uint8_t>(code & 0xff))));
}

Value linvertOf(const Value& argument) {
    Value result = argument;
    // Only the copy's own list is reversed; a value without elements is
    // returned as it is, without a list being made for it.
    if (!result.items.empty())
        result.items.reverse();
    return result;
}

Value builtinStr(Scope arguments) { return strOf(requireArgument(arguments, 0, "str")); }
Value builtinInt(Scope arguments) { return intOf(requireArgument(arguments, 0, "int")); }
Value builtinFloat(Scope arguments) { return floatOf(requireArgument(arguments, 0, "float")); }
Value builtinFunc(Scope arguments) { return funcOf(requireArgument(arguments, 0, "func")); }
Value builtinList(Scope arguments) { return listOf(requireArgument(arguments, 0, "list")); }
Value builtinBytes(Scope arguments) { return bytesOf(requireArgument(arguments, 0, "bytes")); }
Value builtinSize(Scope arguments) { return sizeOf(requireArgument(arguments, 0, "size")); }
Value builtinTypeof(Scope arguments) { return typeOf(requireArgument(arguments, 0, "typeof")); }
Value builtinChr(Scope arguments) { return chrOf(requireArgument(arguments, 0, "chr")); }
Value builtinLinvert(Scope arguments) { return linvertOf(requireArgument(arguments, 0, "linvert")); }

} // namespace brix::builtins
