#include "builtins/types.h"

#include <algorithm>
#include <stdexcept>

#include "builtins/arguments.h"
#include "value/convert.h"

namespace brix::builtins {

using namespace value;

std::string explainNumberError(std::string_view message, std::string_view text, NumberProblem problem) {
    // The text as the program wrote it, shortened and with its line breaks
    // shown, so that the error stays on one line.
    constexpr size_t longest = 40;
    std::string shown = "\"";
    for (size_t index = 0; index < text.size(); ++index) {
        if (index == longest) {
            shown += "...";
            break;
        }
        const char c = text[index];
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else
            shown.push_back(c);
    }
    shown += "\"";
    std::string result(message);
    const bool whole = message == "stoi";
    if (problem == NumberProblem::NoNumber)
        result += ": " + shown + (whole ? " is not a whole number" : " is not a number");
    else
        result += ": " + shown +
                  (whole ? " is out of range: whole numbers go from -2147483648 to 2147483647"
                         : " is out of range for a float");
    return result;
}

namespace {

// Converts a copy of `source` to `target`. Text that is no number keeps the
// message the conversion fails with ("stoi", "stold") at the start and gains
// the text itself and what is wrong with it.
Value convertExplained(const Value& source, Tag target) {
    try {
        return convert(source, target);
    } catch (const std::out_of_range& error) {
        if (source.typeName != Tag::String)
            throw;
        throw std::out_of_range(explainNumberError(error.what(), source.text.view(), NumberProblem::OutOfRange));
    } catch (const std::invalid_argument& error) {
        if (source.typeName != Tag::String)
            throw;
        throw std::invalid_argument(explainNumberError(error.what(), source.text.view(), NumberProblem::NoNumber));
    }
}

// The six builtins with a fixed target: `convert` of a copy of "arg0".
Value convertArgument(const Scope& arguments, Tag target, std::string_view builtin) {
    return convertExplained(requireArgument(arguments, 0, builtin), target);
}

} // namespace

Value builtinTurn(Scope arguments) {
    // 1. The target is the text of "arg1". 2. and 3. A copy of "arg0",
    // converted to it.
    const std::string target = textArgument(arguments, 1, "turn");
    Tag tag;
    if (!tagFromText(target, tag))
        return requireArgument(arguments, 0, "turn");
    return convertExplained(requireArgument(arguments, 0, "turn"), tag);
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
    if (!result.items.empty()) {
        auto& elements = result.items.mutate();
        std::reverse(elements.begin(), elements.end());
    }
    return result;
}

} // namespace brix::builtins
