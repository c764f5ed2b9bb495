/*
 * Checks how a runtime value lives: creation, copying, assignment, reset, trim and the maker
 * functions. Copies share some state and separate the rest: elements, attribute values, the owner
 * and the class cache are reached through pointers and stay common, while texts, byte data,
 * argument names and the containers themselves belong to one value. The later tests fill a value
 * with payloads its tag does not need and then pin down what reset and trim clear, what they keep,
 * and that objects the value pointed to stay whole.
 */
#include <gtest/gtest.h>

#include "support/float_literal.h"

#include "support/builtin_calls.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "value/convert.h"
#include "value/value.h"

using namespace brix::value;
using namespace brix::testsupport;

namespace {

// Only the address of this function matters here: the tests compare native pointers with it and do
// not call it.
Value builtinStub(Scope) { return Value(); }

TEST(ValueLifeCycle, AFreshValueIsUnspecifiedAndEmpty) {
    const Value fresh;
    EXPECT_EQ(fresh.typeName, Tag::Unspecified);
    EXPECT_EQ(render(fresh), "");
    EXPECT_TRUE(fresh.text.empty());
    EXPECT_EQ(fresh.intValue, 0);
    EXPECT_EQ(fresh.floatValue, floatOf(0.0L));
    EXPECT_TRUE(fresh.items.empty());
    EXPECT_TRUE(fresh.attrs.empty());
    // Nothing has written through rare() yet, so these reads also show that the const accessors
    // work on a value without any such data and give empty results.
    EXPECT_TRUE(fresh.byteData().get().empty());
    EXPECT_TRUE(fresh.argNames().get().empty());
    EXPECT_FALSE(fresh.isMethod);
    EXPECT_FALSE(fresh.owner());
    EXPECT_EQ(fresh.native(), nullptr);
    EXPECT_EQ(Value::create()->typeName, Tag::Unspecified);
}

TEST(ValueLifeCycle, ACopySharesTheElementValues) {
    const Value source = listOf({Value::integer(1), Value::integer(2)});
    Value copy = source;
    ASSERT_EQ(copy.items.size(), 2u);
    EXPECT_EQ(copy.items[0], source.items[0]);

    // A change inside an element is seen through both lists.
    copy.items[0]->intValue = 9;
    // The 9 was written through the copy's list and is read through the source's, which works only
    // if both lists point to one element.
    EXPECT_EQ(source.items[0]->intValue, 9);

    // Appending to or removing from the copy leaves the source's length.
    copy.items.mutate().push_back(Value::createCopy(Value::integer(3)));
    EXPECT_EQ(copy.items.size(), 3u);
    EXPECT_EQ(source.items.size(), 2u);
    copy.items.mutate().clear();
    EXPECT_EQ(source.items.size(), 2u);
    // Clearing the copy drops its hold on the elements; the source's own hold must keep the second
    // one alive.
    EXPECT_EQ(source.items[1]->intValue, 2);
}

TEST(ValueLifeCycle, ACopySharesTheAttributeValues) {
    Value object;
    object.typeName = Tag::Scaffold;
    object.attrs.set(intern("a"), Value::createCopy(Value::integer(1)));
    Value copy = object;
    // find gives a pointer, so equality here means the same attribute object and not just an equal
    // number.
    EXPECT_EQ(copy.attrs.find(intern("a")), object.attrs.find(intern("a")));
    copy.attrs.set(intern("b"), Value::createCopy(Value::integer(2)));
    // The table of names belongs to each value: a name set in the copy must not appear in the
    // object it was copied from.
    EXPECT_FALSE(object.attrs.contains(intern("b")));
}

TEST(ValueLifeCycle, TextsAndBytesAreCopiedAsData) {
    Value source = Value::function("{ a }");
    // Writing goes through rare() and mutate(), reading through argNames() and byteData(). All
    // three payloads are filled before the copy is made, so each has something that could wrongly
    // be shared.
    source.rare().argNames.mutate() = {"x", "y"};
    source.rare().byteData.mutate() = "bytes";
    Value copy = source;
    copy.text.mutate() += "!";
    copy.rare().argNames.mutate().push_back("z");
    copy.rare().byteData.mutate() += "!";
    // The copy was changed in all three places, so an unchanged source proves that no buffer is
    // written in common.
    EXPECT_EQ(source.text.str(), "{ a }");
    EXPECT_EQ(source.argNames().get(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(source.byteData().get(), "bytes");
    EXPECT_EQ(copy.text.str(), "{ a }!");
}

TEST(ValueLifeCycle, FlagsAndPointersAreCopiedAsTheyAre) {
    Value source = Value::function("{ }");
    source.isMethod = true;
    source.rare().owner = Value::create();
    source.rare().native = &builtinStub;
    // Assigning to an existing value and constructing from one are separate paths in C++, so both
    // are checked, here and with `constructed` below.
    Value assigned;
    assigned = source;
    EXPECT_TRUE(assigned.isMethod);
    // Comparing raw pointers makes sure the owner is the same object; a clone of it would fail.
    EXPECT_EQ(assigned.owner().get(), source.owner().get());
    EXPECT_EQ(assigned.native(), &builtinStub);
    EXPECT_EQ(assigned.typeName, Tag::Func);
    const Value constructed(source);
    EXPECT_EQ(constructed.owner().get(), source.owner().get());
}

TEST(ValueLifeCycle, SelfAssignmentChangesNothing) {
    Value value = listOf({stringValue("a")});
    Value& alias = value;
    // Source and target are one object. An assignment that emptied its target before reading the
    // source would lose the "a".
    value = alias;
    ASSERT_EQ(value.items.size(), 1u);
    EXPECT_EQ(value.items[0]->text.str(), "a");
}

TEST(ValueLifeCycle, AssigningAnElementOfTheValuesOwnList) {
    // The element lives only in the list the assignment replaces.
    Value value = listOf({listOf({Value::integer(7)})});
    // The right side refers into the list that is being replaced. Assignment must take what it
    // needs before letting go of the old list, or it would read a destroyed element. Here [[7]]
    // has to become [7].
    value = *value.items[0];
    ASSERT_EQ(value.items.size(), 1u);
    EXPECT_EQ(value.items[0]->intValue, 7);
}

TEST(ValueLifeCycle, TheClassCacheIsSharedByCopiesOfCopies) {
    Ref<Value> classRecord = Value::create();
    classRecord->typeName = Tag::Scaffold;
    classRecord->rare().primary = new ClassCache();
    const Value copy = *classRecord;
    Value copyOfCopy;
    // One step of the chain uses construction and the other assignment, so the cache pointer has
    // to pass through both.
    copyOfCopy = copy;
    EXPECT_EQ(copyOfCopy.primary().get(), classRecord->primary().get());
    // A body split through one copy is there for every other.
    copyOfCopy.primary()->cachedSource = "{ a = 1 }";
    copyOfCopy.primary()->cachedStatements = {{"a", "=", "1"}};
    EXPECT_EQ(copy.primary()->cachedSource, "{ a = 1 }");
    EXPECT_EQ(classRecord->primary()->cachedStatements.size(), 1u);
}

TEST(ValueLifeCycle, ResetEmptiesEverythingButTheClassCache) {
    // These two references are held by the test itself, so the objects outlive the reset and can
    // be inspected afterwards.
    const Ref<Value> element = Value::createCopy(Value::integer(5));
    const Ref<Value> attribute = Value::createCopy(stringValue("kept"));
    Value value = Value::function("{ }");
    value.rare().argNames.mutate() = {"x"};
    value.rare().byteData.mutate() = "b";
    value.intValue = 3;
    value.floatValue = floatOf(1.5L);
    value.items.mutate().push_back(element);
    value.attrs.set(intern("a"), attribute);
    value.isMethod = true;
    value.rare().owner = Value::create();
    value.rare().native = &builtinStub;
    value.rare().primary = new ClassCache();
    // Kept as a raw pointer to prove later that reset left this very cache in place and did not
    // swap in a new one.
    ClassCache* cache = value.primary().get();

    value.reset();
    // A reset value therefore differs from a fresh one in its tag, although both render as empty
    // text.
    EXPECT_EQ(value.typeName, Tag::Empty); // not "unspecified"
    EXPECT_EQ(tagText(value.typeName), "");
    EXPECT_TRUE(value.text.empty());
    EXPECT_TRUE(value.argNames().get().empty());
    EXPECT_TRUE(value.byteData().get().empty());
    EXPECT_EQ(value.intValue, 0);
    EXPECT_EQ(value.floatValue, floatOf(0.0L));
    EXPECT_TRUE(value.items.empty());
    EXPECT_TRUE(value.attrs.empty());
    EXPECT_FALSE(value.isMethod);
    EXPECT_FALSE(value.owner());
    EXPECT_EQ(value.native(), nullptr);
    EXPECT_EQ(value.primary().get(), cache);
    // What the value pointed to is not touched.
    EXPECT_EQ(element->intValue, 5);
    EXPECT_EQ(attribute->text.str(), "kept");
    EXPECT_EQ(render(value), "");
}

// A value with every payload set, so trim shows which one each tag keeps.
Value everyPayload(Tag tag) {
    // Every payload is non-zero or non-empty on purpose: the trim test recognises a cleared
    // payload by its being zero or empty, so a default value here would hide a failure.
    Value value;
    value.typeName = tag;
    value.text = Text("text");
    value.intValue = 7;
    value.floatValue = floatOf(2.5L);
    value.rare().byteData.mutate() = "bytes";
    value.items.mutate().push_back(Value::createCopy(Value::integer(1)));
    value.attrs.set(intern("a"), Value::createCopy(Value::integer(2)));
    value.rare().argNames.mutate() = {"x"};
    value.isMethod = true;
    value.rare().owner = Value::create();
    value.rare().native = &builtinStub;
    value.rare().primary = new ClassCache();
    return value;
}

TEST(ValueLifeCycle, TrimKeepsOnlyThePayloadOfTheTag) {
    // Each row names a tag and the payloads that survive, in the order of the fields. A Func row
    // keeps its text like a String, while Cfunc, Unspecified and Empty keep none of the six.
    const struct {
        Tag tag;
        bool text, integer, floating, bytes, items, attrs;
    } cases[] = {
        {Tag::String, true, false, false, false, false, false},
        {Tag::Func, true, false, false, false, false, false},
        {Tag::Integer, false, true, false, false, false, false},
        {Tag::Float, false, false, true, false, false, false},
        {Tag::Bytes, false, false, false, true, false, false},
        {Tag::List, false, false, false, false, true, false},
        {Tag::Scaffold, false, false, false, false, false, true},
        {Tag::Cfunc, false, false, false, false, false, false},
        {Tag::Unspecified, false, false, false, false, false, false},
        {Tag::Empty, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        Value value = everyPayload(c.tag);
        // Both pointers are taken before trim so that identity can be compared afterwards.
        Value* owner = value.owner().get();
        ClassCache* cache = value.primary().get();
        value.trim();
        // Added to failure messages to tell the rows apart; the text for Tag::Empty is itself
        // empty.
        const std::string tag(tagText(c.tag));
        EXPECT_EQ(!value.text.empty(), c.text) << tag;
        EXPECT_EQ(value.intValue != 0, c.integer) << tag;
        EXPECT_EQ(value.floatValue != floatOf(0.0L), c.floating) << tag;
        EXPECT_EQ(!value.byteData().get().empty(), c.bytes) << tag;
        EXPECT_EQ(!value.items.empty(), c.items) << tag;
        EXPECT_EQ(!value.attrs.empty(), c.attrs) << tag;
        // Never trimmed: a builtin keeps its native function, a method its binding.
        EXPECT_EQ(value.argNames().get(), std::vector<std::string>{"x"}) << tag;
        EXPECT_TRUE(value.isMethod) << tag;
        EXPECT_EQ(value.owner().get(), owner) << tag;
        EXPECT_EQ(value.native(), &builtinStub) << tag;
        EXPECT_EQ(value.primary().get(), cache) << tag;
        EXPECT_EQ(value.typeName, c.tag) << tag;
        // Argument names, owner, native function and class cache are still set at this point, so
        // they do not count as stale.
        EXPECT_FALSE(value.hasObservableStalePayload()) << tag;
    }
}

TEST(ValueLifeCycle, TrimLeavesTheElementsOfAStaleListAlone) {
    const Value list = listOf({Value::integer(4)});
    // The conversion sets the text to "[4]" but leaves a payload behind that a string does not
    // need, which the next check reports as stale.
    Value text = convert(list, Tag::String);
    EXPECT_TRUE(text.hasObservableStalePayload());
    text.trim();
    EXPECT_TRUE(text.items.empty());
    EXPECT_EQ(text.text.str(), "[4]");
    // trim may only drop the string's own references; the list keeps its length and its element
    // keeps the 4.
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0]->intValue, 4);
}

TEST(ValueLifeCycle, TrimOfAStringMadeFromAnObjectLeavesTheObjectWhole) {
    // Converting an object to a string must not take its attributes away.
    Value object;
    object.typeName = Tag::Scaffold;
    const Ref<Value> attribute = Value::createCopy(Value::integer(3));
    object.attrs.set(intern("count"), attribute);
    Value text = convert(object, Tag::String);
    text.trim();
    EXPECT_TRUE(text.attrs.empty());
    // Three things must hold: the object still has the name, it leads to the same attribute, and
    // that attribute was not itself reset.
    EXPECT_EQ(object.attrs.find(intern("count")), attribute.get());
    EXPECT_EQ(attribute->typeName, Tag::Integer);
    EXPECT_EQ(attribute->intValue, 3);
}

TEST(ValueLifeCycle, MakersSetTagAndPayload) {
    EXPECT_EQ(stringValue("s").text.str(), "s");
    EXPECT_EQ(Value::string(Text("t")).typeName, Tag::String);
    EXPECT_EQ(Value::integer(-3).intValue, -3);
    EXPECT_EQ(Value::floating(floatOf(0.25L)).floatValue, floatOf(0.25L));
    EXPECT_EQ(Value::list().typeName, Tag::List);
    EXPECT_EQ(Value::function("{ }").typeName, Tag::Func);
    // Bytes are stored apart from the text payload, so they are read back through byteData().
    EXPECT_EQ(Value::bytes("ab").byteData().get(), "ab");
    const Ref<Value> heap = Value::createCopy(Value::integer(8));
    EXPECT_EQ(heap->intValue, 8);
    EXPECT_TRUE(Value::integer(1).isNumeric());
    EXPECT_TRUE(Value::floating(floatOf(1)).isNumeric());
    // The tag decides, not the content: a string that spells a number is still not numeric.
    EXPECT_FALSE(stringValue("1").isNumeric());
}

} // namespace
