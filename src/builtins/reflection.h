#pragma once

#include <string_view>

#include "value/value.h"

namespace brix::builtins {

// The reflection and evaluation builtins: attributes by computed name,
// parameter names of a function, the names visible at a call, evaluation of
// an expression held in a string, the length of a value's text, and the
// credits. hasattr, getattr, setattr, setargmap and _getvars work on the
// argument Values themselves, which are already the caller's private copies:
// a builtin that changes an object or a function returns it, and the program
// stores it back.

// hasattr: the integer 1 when the attributes of "arg0" hold the name given
// by the text of "arg1", else 0. Looking creates nothing.
value::Value builtinHasAttr(value::Scope arguments);

// getattr: a copy of the attribute of "arg0" named by the text of "arg1"
// (a method stays bound to its object). A name the value does not have gives
// a fresh "unspecified" value and creates nothing.
value::Value builtinGetAttr(value::Scope arguments);

// setattr: binds the attribute of "arg0" named by the text of "arg1" to the
// "arg2" Value itself (no further copy), then returns a copy of "arg0".
// "arg2" is looked up first.
value::Value builtinSetAttr(value::Scope arguments);

// setargmap: replaces the parameter names of the function "arg0" by the texts
// of the elements of the list "arg1" and returns a copy of it. An empty list
// gives back the names "arg0", "arg1", ...
value::Value builtinSetArgMap(value::Scope arguments);

// _getvars: a list of two lists for the scope the builtin was called in, in
// byte-wise name order: fresh strings holding the names, and the very Values
// those names are bound to (not copies). The builtin's own arguments are
// among them.
value::Value builtinGetVars(value::Scope arguments);

// eval: evaluates the text of "arg0" as one expression, a braced block in it
// being run. With "arg1" (a caller's own "arg1" counts), only the names of
// its pair list are visible: each element is a list whose element 0 gives a
// name and element 1 the Value bound to it, a later pair replacing an
// earlier one; an element with fewer than two entries is an error. Without
// "arg1", everything the call sees is visible, "arg0" included.
value::Value builtinEval(value::Scope arguments);

// _USEDMEMORY: the number of bytes of the text of "arg0", as a signed 32-bit
// integer: the size of its rendering, not of its storage.
value::Value builtinUsedMemory(value::Scope arguments);

// werhatdasgemacht: writes the BRIX picture (three empty lines, 23 lines of
// drawing, one empty line; flushed) and a one-line credits line. Returns an
// "unspecified" value.
value::Value builtinWerHatDasGemacht(value::Scope arguments);

// The 23 lines of the picture, without line ends: for the credits builtin
// and its test.
extern const std::string_view creditsPicture[23];

} // namespace brix::builtins
