#pragma once

#include <string>
#include <string_view>

#include "value/value.h"

namespace brix::builtins {

// The type and list builtins: asking for a value's type, converting a value
// to another type, measuring strings and lists, making a one-byte string from
// a code and reversing a list. Every one reads its arguments from copies, so
// the variable a program passes in keeps its type and content.

// turn: the conversion of "arg0" to the type named by the text of "arg1"
// ("string", "integer", "float", "func", "list", "bytes"). A type name that
// no conversion covers, or the type "arg0" already has, gives "arg0" back
// unchanged. "arg1" is read first.
value::Value builtinTurn(value::Scope arguments);

// str: "arg0" as text, as print shows it.
value::Value builtinStr(value::Scope arguments);
// int: "arg0" as an integer (text read as a decimal number, a float cut
// toward zero to 32 bits; other types give 0).
value::Value builtinInt(value::Scope arguments);
// float: "arg0" as a float (other types than text and integers give 0.0).
value::Value builtinFloat(value::Scope arguments);
// func: "arg0" in the programmer's text form (floats with six decimals,
// lists unquoted), tagged "string". A function comes back as it is.
value::Value builtinFunc(value::Scope arguments);
// list: "arg0" unchanged: nothing else converts to a list.
value::Value builtinList(value::Scope arguments);
// bytes: an empty "bytes" value; byte content comes only from the byte and
// file builtins. A "bytes" argument comes back as it is.
value::Value builtinBytes(value::Scope arguments);

// size: the number of bytes of a string "arg0", or the number of elements of
// any other value's list (0 for values that are not lists), as a signed
// 32-bit count.
value::Value builtinSize(value::Scope arguments);

// typeof: the type tag of "arg0" as a string, exactly as stored:
// "unspecified", "cfunc" and the empty tag of a deleted value included.
value::Value builtinTypeof(value::Scope arguments);

// chr: a string of exactly one byte, the low 8 bits of "arg0" as an integer
// (so 321 gives "A" and -1 byte 255).
value::Value builtinChr(value::Scope arguments);

// linvert: a copy of "arg0" whose list is in reverse order. The elements are
// shared with "arg0", whose own list keeps its order.
value::Value builtinLinvert(value::Scope arguments);

// The one-argument builtins above given their argument itself, for a call
// that gives exactly that one (value::UnaryBuiltinFn): what they return
// for it, without an argument scope.
value::Value strOf(const value::Value& argument);
value::Value intOf(const value::Value& argument);
value::Value floatOf(const value::Value& argument);
value::Value funcOf(const value::Value& argument);
value::Value listOf(const value::Value& argument);
value::Value bytesOf(const value::Value& argument);
value::Value sizeOf(const value::Value& argument);
value::Value typeOf(const value::Value& argument);
value::Value chrOf(const value::Value& argument);
value::Value linvertOf(const value::Value& argument);


} // namespace brix::builtins
