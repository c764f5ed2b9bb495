/*
 * Exercises the builtins through which a program inspects and changes its own objects, functions
 * and variables, along with eval's argument checks, the text-length builtin and the credits
 * output. The tests call the C++ functions directly with a Scope of arguments, usually built by
 * callWith, then examine the returned Value and often the argument Scope as well. Entries and list
 * elements are references to heap Values, so comparing pointers shows whether a builtin shared a
 * Value or made another. Failures are expected as BrixError, in places with the exact message. One
 * fixture supplies an object with a bound method, the other a registered builtin.
 */
#include <gtest/gtest.h>

#include "support/float_literal.h"

#include "support/builtin_calls.h"

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/reflection.h"
#include "value/convert.h"
#include "value/error.h"
#include "value/output.h"

using namespace brix::value;
using namespace brix::builtins;
using namespace brix::testsupport;

namespace {

// An object with the attributes "a" (integer 1) and "run" (a method bound
// to the object's heap record).
class ObjectReflection : public ::testing::Test {
protected:
    // Builds a reference cycle on purpose: record holds the method in its attributes, and the
    // method holds record as its owner. Tests count on exactly two attributes being here, so
    // adding a third means changing the expected sizes too.
    void SetUp() override {
        record = Value::create();
        record->typeName = Tag::Scaffold;
        record->attrs.set(intern("a"), Value::createCopy(Value::integer(1)));
        Ref<Value> method = Value::createCopy(Value::function("{ end self }"));
        // Binding takes both parts, the flag and the owner; GetAttrGivesACopy checks that each
        // survives the read.
        method->isMethod = true;
        method->rare().owner = record;
        record->attrs.set(intern("run"), method);
    }
    // gtest runs this after a failed ASSERT as well, so the cycle is broken on that path too.
    void TearDown() override {
        // The method's owner points back at the object: break the cycle.
        record->attrs.clear();
    }
    Ref<Value> record;
};

// The row with "A" pins down that names are case-sensitive: the object has "a" and still the
// answer is 0.
TEST_F(ObjectReflection, HasAttr) {
    const struct {
        Value name;
        int64_t expected;
    } cases[] = {
        {stringValue("a"), 1}, {stringValue("run"), 1}, {stringValue("b"), 0}, {stringValue("A"), 0},
        {stringValue(""), 0},
    };
    for (const auto& c : cases) {
        // Passing *record puts a copy of the object's Value among the arguments, so the size check
        // below looks at that copy and not at record.
        const Scope arguments = callWith({*record, c.name});
        const Value result = builtinHasAttr(arguments);
        EXPECT_EQ(result.typeName, Tag::Integer);
        EXPECT_EQ(result.intValue, c.expected) << render(c.name);
        // Looking creates nothing.
        EXPECT_EQ(arguments.find(names::arg0)->attrs.size(), 2u);
    }
    // The name is the argument's text.
    Value numbered = *record;
    // Set on the copy, so record keeps its two attributes. Integer 7 has the text "7", which is
    // the name interned here, and so the lookup succeeds.
    numbered.attrs.set(intern("7"), Value::createCopy(Value::integer(7)));
    EXPECT_EQ(builtinHasAttr(callWith({numbered, Value::integer(7)})).intValue, 1);
    // A value that is not an object has no attributes.
    EXPECT_EQ(builtinHasAttr(callWith({stringValue("a"), stringValue("a")})).intValue, 0);
}

TEST_F(ObjectReflection, GetAttrGivesACopy) {
    const Scope arguments = callWith({*record, stringValue("a")});
    const Value result = builtinGetAttr(arguments);
    EXPECT_EQ(result.typeName, Tag::Integer);
    EXPECT_EQ(result.intValue, 1);
    EXPECT_NE(&result, arguments.find(names::arg0)->attrs.find(intern("a")));

    // A method read this way stays bound to its object.
    const Value method = builtinGetAttr(callWith({*record, stringValue("run")}));
    EXPECT_EQ(method.typeName, Tag::Func);
    EXPECT_TRUE(method.isMethod);
    EXPECT_EQ(method.owner().get(), record.get());
}

// The comparison is between element pointers, not numbers. The result is a Value of its own, yet
// its element is the very heap Value that the attribute's list holds, so a change made to that
// element through one is seen through the other.
TEST_F(ObjectReflection, GetAttrSharesTheAttributesOwnList) {
    record->attrs.set(intern("items"), Value::createCopy(listOf({Value::integer(5)})));
    const Value result = builtinGetAttr(callWith({*record, stringValue("items")}));
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0], record->attrs.find(intern("items"))->items[0]);
}

// A missing name is no error: the result is Unspecified and the object gains no entry from the
// lookup. An Integer, which has no attributes here, gives the same answer.
TEST_F(ObjectReflection, GetAttrOfAMissingNameGivesAFreshValue) {
    const Scope arguments = callWith({*record, stringValue("missing")});
    const Value result = builtinGetAttr(arguments);
    EXPECT_EQ(result.typeName, Tag::Unspecified);
    EXPECT_FALSE(arguments.find(names::arg0)->attrs.contains(intern("missing")));
    EXPECT_EQ(builtinGetAttr(callWith({Value::integer(3), stringValue("a")})).typeName, Tag::Unspecified);
}

TEST_F(ObjectReflection, SetAttrBindsTheArgumentValueItself) {
    const Scope arguments = callWith({*record, stringValue("b"), Value::integer(5)});
    // Taken before the call so that the pointer can be recognised afterwards as the bound
    // attribute. The Scope is const, but that fixes only its entries: the Value behind arg0 can
    // still be changed by the builtin.
    Value* given = arguments.find(names::arg2);
    const Value result = builtinSetAttr(arguments);

    EXPECT_EQ(result.typeName, Tag::Scaffold);
    EXPECT_EQ(result.attrs.find(intern("b")), given);
    // Attributes that were not set are shared with the original object, not cloned.
    EXPECT_EQ(result.attrs.find(intern("a")), record->attrs.find(intern("a")));
    // The argument Value was changed too; the object it was copied from,
    // which the program has not stored the result into, was not.
    EXPECT_EQ(arguments.find(names::arg0)->attrs.find(intern("b")), given);
    EXPECT_FALSE(record->attrs.contains(intern("b")));

    // Read back through the other builtins.
    EXPECT_EQ(builtinGetAttr(callWith({result, stringValue("b")})).intValue, 5);
    EXPECT_EQ(builtinHasAttr(callWith({result, stringValue("b")})).intValue, 1);
}

// The size stays 2 because the new Value takes over the entry of "a". The fixture's object still
// reads 1, since the call worked on a copy with its own set of attributes.
TEST_F(ObjectReflection, SetAttrReplacesAnAttribute) {
    const Value result = builtinSetAttr(callWith({*record, stringValue("a"), stringValue("new")}));
    EXPECT_EQ(result.attrs.size(), 2u);
    EXPECT_EQ(result.attrs.find(intern("a"))->text.str(), "new");
    EXPECT_EQ(record->attrs.find(intern("a"))->intValue, 1);
}

TEST(ReflectionBuiltins, SetAttrOnAValueThatIsNotAnObject) {
    // Nothing checks the type: any value has attributes to set.
    const Value result = builtinSetAttr(callWith({Value::integer(3), stringValue("x"), Value::integer(4)}));
    EXPECT_EQ(result.typeName, Tag::Integer);
    EXPECT_TRUE(result.attrs.contains(intern("x")));
}

TEST(ReflectionBuiltins, SetArgMapReplacesTheParameterNames) {
    const Scope arguments = callWith({Value::function("{ end x }"), listOf({stringValue("x"), stringValue("y")})});
    const Value result = builtinSetArgMap(arguments);
    EXPECT_EQ(result.typeName, Tag::Func);
    EXPECT_EQ(result.text.str(), "{ end x }");
    EXPECT_EQ(result.argNames().get(), (std::vector<std::string>{"x", "y"}));
    // As with setattr, the change reaches the argument Value as well as the result.
    EXPECT_EQ(arguments.find(names::arg0)->argNames().get(), (std::vector<std::string>{"x", "y"}));

    // The names are the elements' texts.
    const Value numbered =
        builtinSetArgMap(callWith({Value::function("{ }"), listOf({Value::integer(3), Value::floating(floatOf(0.5L))})}));
    EXPECT_EQ(numbered.argNames().get(), (std::vector<std::string>{"3", "0.5"}));

    // An empty list gives back the default names.
    const Value restored = builtinSetArgMap(callWith({result, Value::list()}));
    EXPECT_TRUE(restored.argNames().get().empty());
    // So does anything that is not a list.
    EXPECT_TRUE(builtinSetArgMap(callWith({result, stringValue("x")})).argNames().get().empty());
}

// A builtin of the test's own in the process-wide table, so that a scope
// with the builtins lists at least one.
class GetVars : public ::testing::Test {
protected:
    // This runs before each test of the fixture, while the table lives as long as the process, so
    // the builtin is added only the first time. The id is interned outside the check because every
    // test gets a new fixture object.
    void SetUp() override {
        builtin = intern("reflectiontest_builtin");
        if (!globalbuiltins::find(builtin))
            globalbuiltins::add(builtin, Value::createCopy(stringValue("builtin")));
    }
    NameId builtin = 0;
};

// Renders each element on its own, so that a BRIX list can be compared with plain strings.
std::vector<std::string> textsOf(const Value& list) {
    std::vector<std::string> texts;
    for (const auto& element : list.items)
        texts.push_back(render(*element));
    return texts;
}

// The result is a pair of parallel lists: the value at an index belongs to the name at the same
// index. The argument itself is a variable of the scope, which is why "arg0" appears, third in
// order, with the value 10.
TEST_F(GetVars, ListsNamesAndTheValuesThemselves) {
    Scope scope = callWith({Value::integer(10)});
    scope.set(intern("zeta"), Value::createCopy(Value::integer(1)));
    scope.set(intern("Alpha"), Value::createCopy(Value::integer(2)));
    scope.set(intern("_x"), Value::createCopy(Value::integer(3)));
    const Value result = builtinGetVars(scope);

    ASSERT_EQ(result.typeName, Tag::List);
    ASSERT_EQ(result.items.size(), 2u);
    const Value& names = *result.items[0];
    const Value& values = *result.items[1];
    EXPECT_EQ(names.typeName, Tag::List);
    EXPECT_EQ(values.typeName, Tag::List);
    // Byte-wise order: capitals, then "_", then lower case.
    EXPECT_EQ(textsOf(names), (std::vector<std::string>{"Alpha", "_x", "arg0", "zeta"}));
    ASSERT_EQ(values.items.size(), 4u);
    // Equal pointers show that the list holds the variables' own Values, not copies.
    EXPECT_EQ(values.items[0], scope.find(intern("Alpha")));
    EXPECT_EQ(values.items[2], scope.find(names::arg0));
    EXPECT_EQ(values.items[2]->intValue, 10);
    for (const auto& name : names.items)
        EXPECT_EQ(name->typeName, Tag::String);
}

TEST_F(GetVars, ListsTheBuiltinsOfTheScope) {
    Scope scope = Scope::withBuiltins();
    scope.set(intern("mine"), Value::createCopy(Value::integer(1)));
    const Value result = builtinGetVars(scope);
    const std::vector<std::string> names = textsOf(*result.items[0]);
    // The expected count is read from the table because other tests in the process may have
    // registered builtins. The one extra name is "mine"; this scope was not made by callWith and
    // has no arg0.
    EXPECT_EQ(names.size(), globalbuiltins::names().size() + 1);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    const auto position = std::find(names.begin(), names.end(), "reflectiontest_builtin");
    ASSERT_NE(position, names.end());
    // The offset of the name in the first list serves as the index into the second.
    EXPECT_EQ(result.items[1]->items[static_cast<size_t>(position - names.begin())], globalbuiltins::find(builtin));
}

TEST_F(GetVars, AnEmptyScopeGivesTwoEmptyLists) {
    const Value result = builtinGetVars(Scope());
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_TRUE(result.items[0]->items.empty());
    EXPECT_TRUE(result.items[1]->items.empty());
    EXPECT_EQ(render(result), "[[], []]");
}

// The first pair is complete and the second holds only a name. The message calls it element 1, so
// elements are counted from 0.
TEST(ReflectionBuiltins, EvalRejectsAPairWithoutAValue) {
    // Found while the pair list is read, before anything is evaluated.
    const Value pairs = listOf({listOf({stringValue("x"), Value::integer(1)}), listOf({stringValue("y")})});
    try {
        builtinEval(callWith({stringValue("x"), pairs}));
        ADD_FAILURE() << "no failure";
    } catch (const BrixError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "eval: element 1 of the name list (arg1) has 1 entries, not a name and a value");
    }
    // An element that is no list has no entries at all.
    EXPECT_THROW(builtinEval(callWith({stringValue("x"), listOf({Value::integer(4)})})), BrixError);
}

// The Scope is filled by hand because callWith numbers its values from arg0 and cannot leave that
// one out.
TEST(ReflectionBuiltins, EvalNeedsItsExpression) {
    Scope onlyPairs;
    onlyPairs.set(names::arg1, Value::createCopy(Value::list()));
    try {
        builtinEval(onlyPairs);
        ADD_FAILURE() << "no failure";
    } catch (const BrixError& error) {
        EXPECT_EQ(std::string(error.what()), "missing argument arg0 of eval");
    }
}

// Length means bytes, not characters: the two-byte UTF-8 letter counts 2. Numbers, lists and
// functions count as they are written, so 12345 gives 5 and 1.5 gives 3. A bytes value gives 0
// even with three bytes in it, as does a default Value.
TEST(ReflectionBuiltins, UsedMemoryIsTheLengthOfTheText) {
    const struct {
        Value input;
        int64_t expected;
    } cases[] = {
        {Value::integer(12345), 5},
        {stringValue(""), 0},
        {stringValue("\xc3\xa9"), 2},
        {Value::floating(floatOf(1.5L)), 3},
        {listOf({Value::integer(1), stringValue("a")}), 8}, // [1, "a"]
        {Value::function("{ end 1 }"), 9},
        {Value::bytes("abc"), 0},
        {Value(), 0},
    };
    for (const auto& c : cases) {
        const Value result = builtinUsedMemory(callWith({c.input}));
        EXPECT_EQ(result.typeName, Tag::Integer);
        EXPECT_EQ(result.intValue, c.expected) << render(c.input);
    }
}

// The rows also fix the order of the checks. With no arguments at all, hasattr complains about
// arg1, so the name is looked for before the object, whereas setargmap starts with arg0.
TEST(ReflectionBuiltins, MissingArgumentsNameTheBuiltin) {
    const struct {
        BuiltinFn builtin;
        Scope arguments;
        const char* message;
    } cases[] = {
        {builtinHasAttr, callWith({Value()}), "missing argument arg1 of hasattr"},
        {builtinHasAttr, Scope(), "missing argument arg1 of hasattr"},
        {builtinGetAttr, callWith({Value()}), "missing argument arg1 of getattr"},
        {builtinSetAttr, callWith({Value(), stringValue("x")}), "missing argument arg2 of setattr"},
        {builtinSetArgMap, callWith({}), "missing argument arg0 of setargmap"},
        {builtinSetArgMap, callWith({Value::function("{ }")}), "missing argument arg1 of setargmap"},
        {builtinUsedMemory, Scope(), "missing argument arg0 of _USEDMEMORY"},
    };
    for (const auto& c : cases) {
        try {
            c.builtin(c.arguments);
            ADD_FAILURE() << "no failure: " << c.message;
        } catch (const BrixError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // With only the name given, the object is what is missing.
    Scope onlyName;
    onlyName.set(names::arg1, Value::createCopy(stringValue("a")));
    EXPECT_THROW(builtinHasAttr(onlyName), BrixError);
    EXPECT_THROW(builtinGetAttr(onlyName), BrixError);
}

TEST(ReflectionBuiltins, CreditsPictureAndLine) {
    testing::internal::CaptureStdout();
    const Value result = builtinWerHatDasGemacht(Scope());
    // Must come before the capture ends, so that text still waiting in brix's own output is part
    // of what was written.
    brix::value::output::flush();
    const std::string written = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.typeName, Tag::Unspecified);

    std::vector<std::string> lines;
    std::istringstream stream(written);
    // getline drops each newline and gives no extra empty line after the last one, so the line
    // count alone cannot tell whether the output ends in a newline. The check on the last
    // character covers that.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    ASSERT_EQ(written.back(), '\n');
    // Three empty lines, 23 of drawing, one empty line, the credits line.
    ASSERT_EQ(lines.size(), 28u);
    for (size_t index : {0u, 1u, 2u, 26u})
        EXPECT_EQ(lines[index], "") << "line " << index;
    for (size_t index = 3; index < 26; ++index) {
        const std::string& line = lines[index];
        EXPECT_LE(line.size(), 61u) << "line " << index;
        EXPECT_EQ(line, creditsPicture[index - 3]) << "line " << index;
        // A picture, not text.
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        })) << "line " << index;
    }
    // Only the presence of the credits line is checked, so its wording can change without touching
    // this test.
    EXPECT_FALSE(lines[27].empty());
}

} // namespace
