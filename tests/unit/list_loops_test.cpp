// Loops over lists through the interpreter: what "each" and "index" leave in
// the list storage afterwards.

#include <gtest/gtest.h>

#include <string>

#include "builtins/registry.h"
#include "interp/engine.h"
#include "value/convert.h"
#include "value/names.h"
#include "value/scope.h"
#include "value/value.h"

namespace {

using namespace brix;
using value::ListSlot;
using value::Value;

// Runs `program` with `scope` as both scopes, so that its names stay there.
void runProgram(const std::string& program, value::Scope& scope) {
    static const bool registered = (builtins::RegisterBuiltins(), true);
    (void)registered;
    value::Text text{program};
    interp::run(interp::prepareProgram(text), &scope, &scope);
}

const Value& named(const value::Scope& scope, const char* name) {
    const Value* value = scope.find(value::intern(name));
    EXPECT_NE(value, nullptr) << name;
    return *value;
}

// An element taken out for a loop body or by "index" keeps its Value only
// while something holds it, in a list of its own and in a reversed copy that
// shares its elements alike.
TEST(ListLoops, TakenElementsKeepNoValueNothingHolds) {
    value::Scope scope;
    runProgram("list l\n"
               "add l 1\n"
               "add l 2\n"
               "add l 3\n"
               "total = 0\n"
               "each l {\n  total += element\n}\n"
               "r = $linvert$(l)\n"
               "each r {\n  total += element\n}\n"
               "each l {\n  total += element\n}\n"
               "index r 0 e\n"
               "e = 30\n",
               scope);
    EXPECT_EQ(named(scope, "total").intValue, 18);
    EXPECT_EQ(value::render(named(scope, "l")), "[1, 2, 30]");
    EXPECT_EQ(value::render(named(scope, "r")), "[30, 2, 1]");
    const auto& forward = named(scope, "l").items.slots();
    const auto& backward = named(scope, "r").items.slots();
    for (size_t index = 0; index < 2; ++index) {
        EXPECT_TRUE(forward[index].isInteger()) << index;
        EXPECT_TRUE(backward[2 - index].isInteger()) << index;
    }
    // The last element is held by "e": both lists give out that one Value.
    EXPECT_EQ(forward[2].held(), scope.find(value::intern("e")));
    EXPECT_EQ(backward[0].held(), scope.find(value::intern("e")));
}

} // namespace
