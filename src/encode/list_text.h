#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "value/value.h"

namespace brix::encode {

// The list text of a list's `elements`: "(", the element text of each
// element separated by exactly one space, ")"; "()" for no elements. Element
// texts: a string in double quotes with nothing escaped, a nested list as its
// own list text, a number as it renders, an object as its class snapshot
// text, a function as its source; bytes, builtins and values without a type
// give an empty element text. The elements are not changed. Raises BrixError
// when lists and objects nest more than maxNesting levels (a list that holds
// itself).
std::string writeListText(const std::vector<value::ListSlot>& elements);

// The elements of a list `text`, as new list elements. Its first and last
// characters are dropped unchecked; the rest is split like source text and
// every token of the first statement is read with readLiteral. A line end at
// the top level therefore ends the list; an unbalanced text raises the
// splitter's ParserError. Raises BrixError for a text of fewer than two
// characters and for a token readLiteral cannot read.
std::vector<value::ListSlot> readListText(std::string_view text);

// The Value one element `token` of a list text (or one attribute value of a
// class snapshot text) stands for, as a new heap Value. The first rule that
// fits decides: a leading double or single quote gives a string without its
// first and last character; "(" a list (readListText); "C" an object
// (readClassSnapshot, nothing run); "{" a function whose source is the whole
// token (not run); a "." anywhere a float; an optional "-" and digits an
// integer (32-bit range). The empty token gives a fresh "unspecified" Value.
// Any other token raises BrixError naming it; number tokens outside the
// readable range fail with "stoi" or "stold".
value::Ref<value::Value> readLiteral(std::string_view token);

} // namespace brix::encode
