#pragma once

#include "value/value.h"

namespace brix::encode {

// The builtins of the encodings, each a BuiltinFn: it takes its own copy of
// the argument scope and reads "arg0". A missing "arg0" ends the run with an
// error naming the builtin.

// _base64encode: the base64 text of the rendered argument, as a "string".
value::Value builtinBase64Encode(value::Scope arguments);
// _base64decode: the bytes of the rendered argument read as base64, as a
// "string"; an invalid text ends the run with the decoder's message.
value::Value builtinBase64Decode(value::Scope arguments);

// _lz77compress: the LZ77 stream of the rendered argument's bytes, as a
// "string" of binary bytes.
value::Value builtinLz77Compress(value::Scope arguments);
// _lz77decompress: the bytes the rendered argument stands for as an LZ77
// stream, as a "string"; a malformed stream ends the run.
value::Value builtinLz77Decompress(value::Scope arguments);

// encodelist: the list text of the argument's own `items`, read without
// converting the argument (a value of another type normally has none and
// gives "()").
value::Value builtinEncodeList(value::Scope arguments);
// decodelist: a "list" of the elements read from the rendered argument as a
// list text. Nothing in the text is run.
value::Value builtinDecodeList(value::Scope arguments);

// encodebytes: the byte text of the argument's bytes; only a "bytes" value
// has any, so every other type gives "".
value::Value builtinEncodeBytes(value::Scope arguments);
// decodebytes: a "bytes" value holding one byte per three-character field of
// the rendered argument.
value::Value builtinDecodeBytes(value::Scope arguments);

// saveclass: the class snapshot text of the argument's own `attrs`, read
// without converting the argument ("C()" for a value without attributes).
value::Value builtinSaveClass(value::Scope arguments);
// reconstructclass: the object rebuilt from the rendered argument as a class
// snapshot text in data mode: its functions become methods of the new object
// and nothing in the text is run.
value::Value builtinReconstructClass(value::Scope arguments);

} // namespace brix::encode
