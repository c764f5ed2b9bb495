#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "value/object_text.h"
#include "value/value.h"

namespace brix::encode {

// Reads the value text of one attribute into a new heap Value: the literal
// reader in data mode, the expression evaluator (block flag off, empty scope)
// for a class snapshot literal in a BRIX expression.
using ValueReader = std::function<value::Ref<value::Value>(std::string_view valueText)>;

// Rebuilds an object from its class snapshot `text` (the form
// value::writeClassSnapshot writes, "C((name value) ...)").
//
// The first two and the last character are dropped unchecked; the rest is
// split like source text and each token of the first statement is one
// attribute entry "(name value)", whose parentheses are dropped in turn and
// whose first two tokens are the name and the value text (further tokens are
// ignored). `readValue` turns each value text into a Value. The new object is
// a heap "scaffold" with a parse cache of its own; every function among its
// attributes becomes a method bound to it, and a name given twice keeps the
// later value.
//
// Returns a copy of the new object: it shares the attribute Values, and the
// methods' owner is the heap object. Raises BrixError for a text of fewer
// than three characters and for an entry without a value token; an
// unbalanced text raises the splitter's ParserError.
value::Value readClassSnapshot(std::string_view text, const ValueReader& readValue);

// The same in data mode: value texts are read with readLiteral, so nothing
// in the text is run.
value::Value readClassSnapshot(std::string_view text);

} // namespace brix::encode
