/*
 * Checks the text form of an object's attributes in both directions: writeClassSnapshot turns a
 * Scope into text such as C((count 3)), and readClassSnapshot turns such text back into an object
 * Value. Small builders make the Scopes and nested Values to write, and attribute() looks into
 * what was read. Round trips are compared as text and not as Values, since a rebuilt object has a
 * parse cache and bound methods of its own. The tests share a fixture that collects the reference
 * cycles left by reading.
 */
#include <gtest/gtest.h>

#include "support/float_literal.h"

#include <string>
#include <vector>

#include "encode/class_snapshot.h"
#include "split/splitter.h"
#include "value/error.h"
#include "value/gc.h"
#include "value/object_text.h"

using namespace brix::value;
using namespace brix::testsupport;
using brix::encode::readClassSnapshot;

namespace {

// Attributes and list elements are held by reference, so a Value built on the stack is copied to
// the heap before it goes into one.
Ref<Value> heap(Value value) {
    return Value::createCopy(std::move(value));
}

// A "string" Value; spares the choice between the text types at every call.
Value stringValue(std::string text) {
    return Value::string(std::move(text));
}

Ref<Value> listOf(std::vector<ListSlot> elements) {
    Value list = Value::list();
    list.items.mutate() = std::move(elements);
    return heap(std::move(list));
}

// The pairs may come in any order, since the writer sorts by name. Names are interned here because
// attribute() looks them up in interned form.
Scope attributes(std::vector<std::pair<const char*, Ref<Value>>> entries) {
    Scope scope;
    for (auto& [name, value] : entries)
        scope.set(intern(name), std::move(value));
    return scope;
}

Ref<Value> objectOf(Scope attrs) {
    Value object;
    object.typeName = Tag::Scaffold;
    object.attrs = std::move(attrs);
    return heap(std::move(object));
}

// The result points at a Value that the object's Scope refers to, so it is good only while
// something still holds that Value.
Value* attribute(const Value& object, const char* name) {
    return object.attrs.find(intern(name));
}

// An exception of another type leaves this function and fails the test that called it. A read that
// succeeds gives a text that equals no expected message, so it shows up as a mismatch.
std::string readFailure(const std::string& text) {
    try {
        readClassSnapshot(text);
    } catch (const BrixError& error) {
        return error.what();
    }
    return "(no error)";
}

// Rebuilt objects and their bound methods point at each other; collect the
// cycles so that the leak checker sees a clean exit.
class ClassSnapshot : public ::testing::Test {
  protected:
    // Runs after the test body has returned: its local Values are gone by then, and only the
    // cycles still hold the rebuilt objects.
    void TearDown() override { CycleCollector::collect(); }
};

} // namespace

TEST_F(ClassSnapshot, WritesAttributesInByteWiseNameOrder) {
    // Names are ordered by byte value, so B (66) comes before a (97). A value of a type without
    // text still gets its entry, with the blank after the name and nothing behind it.
    const struct {
        const char* name;
        Scope attrs;
        std::string text;
    } cases[] = {
        {"no attributes", Scope(), "C()"},
        {"worked example",
         attributes({{"name", heap(stringValue("box"))},
                     {"count", heap(Value::integer(3))},
                     {"items", listOf({heap(Value::integer(1)), heap(Value::integer(2))})}}),
         "C((count 3) (items (1 2)) (name \"box\"))"},
        {"capitals first", attributes({{"a", heap(Value::integer(1))}, {"B", heap(Value::integer(2))}}),
         "C((B 2) (a 1))"},
        {"nested object", attributes({{"inner", objectOf(attributes({{"x", heap(Value::integer(1))}}))}}),
         "C((inner C((x 1))))"},
        {"function and float",
         attributes({{"f", heap(Value::function("{ end 1 }"))}, {"g", heap(Value::floating(floatOf(0.5L)))}}),
         "C((f { end 1 }) (g 0.5))"},
        {"types without text", attributes({{"b", heap(Value::bytes("xy"))}, {"u", heap(Value())}}),
         "C((b ) (u ))"},
    };
    for (const auto& [name, attrs, text] : cases)
        EXPECT_EQ(writeClassSnapshot(attrs), text) << name;
}

TEST_F(ClassSnapshot, ReadsAnObjectWithoutAttributes) {
    const Value object = readClassSnapshot("C()");
    EXPECT_EQ(object.typeName, Tag::Scaffold);
    EXPECT_TRUE(object.attrs.empty());
    EXPECT_TRUE(object.primary()); // every object carries a parse cache
}

TEST_F(ClassSnapshot, ReadsTheWorkedExample) {
    const Value object = readClassSnapshot("C((count 3) (items (1 2)) (name \"box\"))");
    // Ends the test here if an entry is missing, since the next lines dereference what attribute()
    // finds.
    ASSERT_EQ(object.attrs.size(), 3u);
    EXPECT_EQ(attribute(object, "count")->intValue, 3);
    EXPECT_EQ(attribute(object, "items")->items.size(), 2u);
    EXPECT_EQ(attribute(object, "name")->text.str(), "box");
    EXPECT_EQ(writeClassSnapshot(object.attrs), "C((count 3) (items (1 2)) (name \"box\"))");
}

TEST_F(ClassSnapshot, RebuildsNestedObjectsSeparately) {
    const Value object = readClassSnapshot("C((inner C((x 1))))");
    Value* inner = attribute(object, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->typeName, Tag::Scaffold);
    EXPECT_EQ(attribute(*inner, "x")->intValue, 1);
    ASSERT_TRUE(inner->primary());
    // Compares addresses: the nested object has a cache of its own and does not share the outer
    // one's.
    EXPECT_NE(inner->primary().get(), object.primary().get());
}

TEST_F(ClassSnapshot, BindsFunctionsToTheNewObject) {
    const Value object = readClassSnapshot("C((get { end self->n }) (n 4))");
    Value* method = attribute(object, "get");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->typeName, Tag::Func);
    EXPECT_EQ(method->text.str(), "{ end self->n }");
    EXPECT_TRUE(method->isMethod);
    // The owner is the heap object the result was copied from: it shares the
    // very attribute Values of the result.
    ASSERT_TRUE(method->owner());
    EXPECT_EQ(method->owner()->typeName, Tag::Scaffold);
    EXPECT_EQ(attribute(*method->owner(), "n"), attribute(object, "n"));
    // Only functions are bound; a plain value beside them stays unmarked.
    EXPECT_FALSE(attribute(object, "n")->isMethod);
}

TEST_F(ClassSnapshot, KeepsTheLaterOfTwoEqualNames) {
    const Value object = readClassSnapshot("C((a 1) (a \"two\"))");
    ASSERT_EQ(object.attrs.size(), 1u);
    EXPECT_EQ(attribute(object, "a")->text.str(), "two");
}

TEST_F(ClassSnapshot, ReadsEntriesLikeTheSplitterCutsThem) {
    // Drops "C(" and ")" unchecked, ignores tokens after the value, and reads
    // an empty value token as a value without type.
    const Value object = readClassSnapshot("X[(a 1 extra) (b ) (c \"x y\")]");
    // The cut goes by position, two characters in front and one behind, so X[ and ] pass as well
    // as C( and ).
    EXPECT_EQ(attribute(object, "a")->intValue, 1);
    EXPECT_EQ(attribute(object, "b")->typeName, Tag::Unspecified);
    EXPECT_EQ(attribute(object, "c")->text.str(), "x y");
}

TEST_F(ClassSnapshot, RoundTripsThroughItsText) {
    // The values strain the splitting: blanks and parentheses inside quotes, a list in a list, an
    // object without attributes, a source with line feeds, and a string that looks like a
    // function.
    const Scope attrs = attributes({
        {"text", heap(stringValue("two words (balanced)"))},
        {"number", heap(Value::integer(-2147483648LL))},
        {"list", listOf({heap(stringValue("x")), listOf({heap(Value::integer(1))})})},
        {"inner", objectOf(attributes({{"deep", objectOf(Scope())}}))},
        {"method", heap(Value::function("{\n  end (self->number + 1)\n}"))},
        {"origin", heap(stringValue("{ number = 1 }"))},
    });
    const std::string text = writeClassSnapshot(attrs);
    const Value object = readClassSnapshot(text);
    // Equal text also rules out a change between string and function, since the one is written
    // with quotes and the other without.
    EXPECT_EQ(writeClassSnapshot(object.attrs), text);
    EXPECT_TRUE(attribute(object, "method")->isMethod);
}

TEST_F(ClassSnapshot, RefusesWhatItCannotRead) {
    // The refused snapshots are all shorter than the three characters that get dropped. Two blanks
    // between entries leave an empty entry between them, hence the empty quotes in that message.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"C)", "unreadable class snapshot \"C)\""},
        {"", "unreadable class snapshot \"\""},
        {"C((x))", "attribute entry without a value \"(x)\""},
        {"C(x)", "attribute entry without a value \"x\""},
        {"C(())", "attribute entry without a value \"()\""},
        {"C((a 1)  (b 2))", "attribute entry without a value \"\""},
        {"C((a foo))", "unreadable element \"foo\""},
        {"C((a C))", "unreadable class snapshot \"C\""},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(readFailure(text), message) << text;
    // Parentheses count inside quotes too, so the unclosed one fails in the splitter, with the
    // splitter's own error type.
    EXPECT_THROW(readClassSnapshot("C((s \"a(b\"))"), brix::split::ParserError);
}

TEST_F(ClassSnapshot, ReadsValuesThroughTheGivenReader) {
    // The interpreter plugs its expression evaluator in here; this reader
    // records what it is given and answers with functions and strings.
    std::vector<std::string> seen;
    const Value object = readClassSnapshot("C((f (1 + 2)) (g {x}))", [&](std::string_view valueText) {
        seen.emplace_back(valueText);
        // front() needs a text that is not empty, which holds for both values here.
        return valueText.front() == '{' ? Value::createCopy(Value::function(std::string(valueText)))
                                        : Value::createCopy(stringValue("evaluated"));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"(1 + 2)", "{x}"}));
    EXPECT_EQ(attribute(object, "f")->text.str(), "evaluated");
    // A function that comes from the given reader is still bound to the new object afterwards.
    EXPECT_TRUE(attribute(object, "g")->isMethod);
}

// Objects nest two parentheses a level in their text ("C(" and the entry's),
// so a text may hold twice as many as the limit on levels: objects nested
// 1000 deep read back, one more fails, and far more fail at once.
TEST_F(ClassSnapshot, ReadsObjectsNestedToTheLimit) {
    // Two levels give C((a C((s "deepest")))). The innermost object holds the string, so the loops
    // run levels - 1 times, each round opening or closing two parentheses.
    const auto nested = [](int levels) {
        std::string text;
        for (int level = 1; level < levels; ++level)
            text += "C((a ";
        text += "C((s \"deepest\"))";
        for (int level = 1; level < levels; ++level)
            text += "))";
        return text;
    };
    const std::string text = nested(1000);
    const Value object = readClassSnapshot(text);
    EXPECT_EQ(writeClassSnapshot(object.attrs), text);

    // At 1001 levels the text has 2002 parentheses open at its deepest point, just past twice the
    // limit.
    const std::string message = "lists or objects nested more than 1000 levels deep";
    EXPECT_EQ(readFailure(nested(1001)), message);
    EXPECT_EQ(readFailure(nested(100000)), message);
}
