/*
 * Exposes this folder's codecs as builtins. Each takes "arg0" from its scope, as text or as the
 * Value itself, passes it to a codec and wraps what comes back in a new Value. The list and class
 * builtins run their codec inside naming, but fetch the argument before it, so an error from the
 * fetch gets no prefix here.
 */
#include "encode/encode_builtins.h"

#include <string_view>
#include <utility>

#include "builtins/arguments.h"
#include "encode/base64.h"
#include "encode/byte_text.h"
#include "encode/class_snapshot.h"
#include "encode/list_text.h"
#include "encode/lz77.h"
#include "value/convert.h"
#include "value/error.h"

namespace brix::encode {

using builtins::requireArgument;
using builtins::textArgument;
using value::Value;

namespace {

// Runs `work` and puts the builtin's name in front of the message of a
// BrixError it raises, so that an unreadable token deep inside a text still
// says which builtin met it. The codecs with fixed messages (base64, LZ77)
// are not wrapped.
template <class Work> Value naming(std::string_view builtin, Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const value::BrixError& error) {
        // Throws a new BrixError holding only the combined text, such as "reconstructclass:
        // unreadable class snapshot" and the quoted token. Exceptions not derived from BrixError
        // pass through unchanged.
        throw value::BrixError(std::string(builtin) + ": " + error.what());
    }
}

} // namespace

Value builtinBase64Encode(value::Scope arguments) {
    return Value::string(encodeBase64(textArgument(arguments, 0, "_base64encode")));
}

Value builtinBase64Decode(value::Scope arguments) {
    return Value::string(decodeBase64(textArgument(arguments, 0, "_base64decode")));
}

Value builtinLz77Compress(value::Scope arguments) {
    const std::string bytes = textArgument(arguments, 0, "_lz77compress");
    // Two stages, tokens first and then their stream form; builtinLz77Decompress undoes them in
    // reverse order.
    return Value::string(writeTokens(compress(bytes)));
}

Value builtinLz77Decompress(value::Scope arguments) {
    const std::string stream = textArgument(arguments, 0, "_lz77decompress");
    return Value::string(expand(readTokens(stream)));
}

Value builtinEncodeList(value::Scope arguments) {
    const Value& list = requireArgument(arguments, 0, "encodelist");
    // The tag is not checked here: whatever elements the value holds are written.
    return naming("encodelist", [&] { return Value::string(writeListText(list.items.slots())); });
}

Value builtinDecodeList(value::Scope arguments) {
    const std::string text = textArgument(arguments, 0, "decodelist");
    return naming("decodelist", [&] {
        Value result = Value::list();
        // If reading throws, the local result is discarded, so no partial list reaches the caller.
        result.items.mutate() = readListText(text);
        return result;
    });
}

Value builtinEncodeBytes(value::Scope arguments) {
    return Value::string(encodeByteText(value::asBytes(requireArgument(arguments, 0, "encodebytes"))));
}

Value builtinDecodeBytes(value::Scope arguments) {
    // Not run through naming, so a field without a digit fails with the bare "stoi" message.
    return Value::bytes(decodeByteText(textArgument(arguments, 0, "decodebytes")));
}

Value builtinSaveClass(value::Scope arguments) {
    const Value& object = requireArgument(arguments, 0, "saveclass");
    return naming("saveclass", [&] { return Value::string(value::writeClassSnapshot(object.attrs)); });
}

Value builtinReconstructClass(value::Scope arguments) {
    const std::string text = textArgument(arguments, 0, "reconstructclass");
    // Uses the overload that reads attribute values as literals, so loading a snapshot evaluates
    // no expression in it.
    return naming("reconstructclass", [&] { return readClassSnapshot(text); });
}

} // namespace brix::encode
