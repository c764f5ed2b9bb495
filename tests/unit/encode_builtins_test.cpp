/*
 * Runs the encoding builtins directly from C++ and compares the type tag and text of what they
 * return with literal expectations. An argument travels as a plain Value or a Ref through
 * callWith, which files it in a Scope under the name of argument 0, the place where a builtin
 * looks for it. Expected failures go through failureOf, which turns a thrown BrixError into its
 * message so that errors are compared like results. The fixture collects cycles after each test,
 * so object graphs built by one test do not pile up for the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encode/encode_builtins.h"
#include "value/error.h"
#include "value/gc.h"

using namespace brix::value;
using namespace brix::encode;

namespace {

Ref<Value> heap(Value value) {
    return Value::createCopy(std::move(value));
}

// A "string" Value; spares the choice between the text types at every call.
Value stringValue(std::string text) {
    return Value::string(std::move(text));
}

// The argument scope a call with one argument hands a builtin.
Scope callWith(Ref<Value> argument) {
    Scope arguments;
    arguments.set(argumentName(0), std::move(argument));
    return arguments;
}
// Wraps a plain Value in a fresh Ref. A test that wants to look at its argument after the call
// must use the Ref overload instead and keep its own Ref.
Scope callWith(Value argument) {
    return callWith(heap(std::move(argument)));
}

// The fallback text matters: a builtin that unexpectedly succeeds yields "(no error)" and so fails
// the comparison. Exceptions other than BrixError pass through to the test framework.
std::string failureOf(BuiltinFn builtin, Scope arguments) {
    try {
        builtin(std::move(arguments));
    } catch (const BrixError& error) {
        return error.what();
    }
    return "(no error)";
}

class EncodeBuiltins : public ::testing::Test {
  protected:
    void TearDown() override { CycleCollector::collect(); }
};

} // namespace

TEST_F(EncodeBuiltins, Base64ConvertsItsArgumentToText) {
    const Value encoded = builtinBase64Encode(callWith(stringValue("foobar")));
    EXPECT_EQ(encoded.typeName, Tag::String);
    EXPECT_EQ(encoded.text.str(), "Zm9vYmFy");
    // The integer is encoded as its text "12"; two bytes fill three base64 characters, hence the
    // one padding sign.
    EXPECT_EQ(builtinBase64Encode(callWith(Value::integer(12))).text.str(), "MTI=");
    EXPECT_EQ(builtinBase64Decode(callWith(stringValue("Zm9vYmFy"))).text.str(), "foobar");
    EXPECT_EQ(failureOf(builtinBase64Decode, callWith(stringValue("abc"))),
              "Invalid base64 encoded data - Size not divisible by 4");
}

TEST_F(EncodeBuiltins, Lz77RoundTripsAndLeavesTheArgumentAlone) {
    Ref<Value> argument = heap(Value::integer(1111111111));
    const Value stream = builtinLz77Compress(callWith(argument));
    EXPECT_EQ(stream.typeName, Tag::String);
    // Ten ones: the first triple emits a literal 1, the second copies 8 characters from one
    // position back, overlapping its own output, and appends a 1, so 1 + 8 + 1 = 10.
    EXPECT_EQ(stream.text.size(), 8u + 9u * 2u); // (0, 0, 1) and (1, 8, 1)
    // The call shared this very Ref, so a builtin converting its argument to text in place would
    // show up here as a changed tag.
    EXPECT_EQ(argument->typeName, Tag::Integer);
    EXPECT_EQ(builtinLz77Decompress(callWith(Value::string(stream.text))).text.str(), "1111111111");
    EXPECT_EQ(failureOf(builtinLz77Decompress, callWith(stringValue("short"))), "malformed LZ77 stream");
}

TEST_F(EncodeBuiltins, EncodeListReadsItemsWithoutConverting) {
    Value list = Value::list();
    list.items.mutate() = {heap(Value::integer(1)), heap(stringValue("a b"))};
    EXPECT_EQ(builtinEncodeList(callWith(list)).text.str(), "(1 \"a b\")");
    EXPECT_EQ(builtinEncodeList(callWith(stringValue("not a list"))).text.str(), "()");
    // A string converted from a list still holds the list's items until the
    // next trim, and encodelist writes them.
    Value stale = list;
    stale.typeName = Tag::String;
    EXPECT_EQ(builtinEncodeList(callWith(stale)).text.str(), "(1 \"a b\")");
}

TEST_F(EncodeBuiltins, DecodeListBuildsAList) {
    const Value list = builtinDecodeList(callWith(stringValue("(1 \"two\" (3))")));
    EXPECT_EQ(list.typeName, Tag::List);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[2]->typeName, Tag::List);
    EXPECT_EQ(failureOf(builtinDecodeList, callWith(stringValue("(1 foo)"))),
              "decodelist: unreadable element \"foo\"");
}

TEST_F(EncodeBuiltins, ByteTextOnlyForBytes) {
    EXPECT_EQ(builtinEncodeBytes(callWith(Value::bytes("AB"))).text.str(), "065066");
    // A value of another type gives empty text, not an error and not a conversion.
    EXPECT_EQ(builtinEncodeBytes(callWith(stringValue("AB"))).text.str(), "");
    const Value bytes = builtinDecodeBytes(callWith(stringValue("065066")));
    EXPECT_EQ(bytes.typeName, Tag::Bytes);
    EXPECT_EQ(bytes.byteData().get(), "AB");
    const Value empty = builtinDecodeBytes(callWith(stringValue("")));
    EXPECT_EQ(empty.typeName, Tag::Bytes);
    EXPECT_TRUE(empty.byteData().get().empty());
}

TEST_F(EncodeBuiltins, SaveAndReconstructClass) {
    Value object;
    object.typeName = Tag::Scaffold;
    object.attrs.set(intern("b"), heap(Value::integer(2)));
    object.attrs.set(intern("a"), heap(Value::function("{ end 1 }")));
    const Value text = builtinSaveClass(callWith(object));
    // b was set before a, yet a is expected first: the output does not follow the order of
    // insertion.
    EXPECT_EQ(text.text.str(), "C((a { end 1 }) (b 2))");
    EXPECT_EQ(builtinSaveClass(callWith(Value::integer(5))).text.str(), "C()");

    const Value rebuilt = builtinReconstructClass(callWith(Value::string(text.text)));
    EXPECT_EQ(rebuilt.typeName, Tag::Scaffold);
    // The saved text carries no method flag, so reconstruction has to set it again from the
    // attribute's value.
    EXPECT_TRUE(rebuilt.attrs.find(intern("a"))->isMethod);
    EXPECT_EQ(failureOf(builtinReconstructClass, callWith(stringValue("C((x))"))),
              "reconstructclass: attribute entry without a value \"(x)\"");
}

TEST_F(EncodeBuiltins, MissingArgumentNamesTheBuiltin) {
    const struct {
        BuiltinFn builtin;
        const char* name;
    } cases[] = {
        {builtinBase64Encode, "_base64encode"}, {builtinBase64Decode, "_base64decode"},
        {builtinLz77Compress, "_lz77compress"}, {builtinLz77Decompress, "_lz77decompress"},
        {builtinEncodeList, "encodelist"},      {builtinDecodeList, "decodelist"},
        {builtinEncodeBytes, "encodebytes"},    {builtinDecodeBytes, "decodebytes"},
        {builtinSaveClass, "saveclass"},        {builtinReconstructClass, "reconstructclass"},
    };
    // An empty Scope makes the lookup of argument 0 fail, and the message must carry the
    // script-level name, underscore included where there is one.
    for (const auto& [builtin, name] : cases)
        EXPECT_EQ(failureOf(builtin, Scope()), std::string("missing argument arg0 of ") + name);
}
