#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "value/value.h"

namespace brix::value {

// Converts a value to the type named by `target`. Only the tag and one
// payload change; every other field, stale payloads included, is carried
// over (the engine's trim drops them before the next statement). A value
// that already has the target tag, or a target no rule covers ("list",
// "scaffold", ...), gives the value back unchanged.
//
// Targets: "string" (the text users see), "func" (like "string" but floats
// with six decimals, lists unquoted with " ," separators, objects empty; the
// result is tagged "string"), "integer", "float" and "bytes" (always empty).
// Fails with "stoi" or "stold" where text is not a number.
Value convert(Value value, Tag target);
// The same with the target given as text; a text that names no tag converts
// nothing.
Value convert(Value value, std::string_view target);

// The text of a value: the `text` of its conversion to "string".
std::string render(const Value& value);
// The number of bytes of `render`, as a signed 32-bit count.
int32_t renderedLength(const Value& value);
// The `intValue` of the value converted to "integer".
int64_t asInteger(const Value& value);
// The `floatValue` of the value converted to "float".
Float asFloat(const Value& value);
// The value's own `items`: no other type converts to a list.
ItemList asList(const Value& value);
// The value's `byteData` if it is "bytes", else nothing.
std::string asBytes(const Value& value);

} // namespace brix::value
