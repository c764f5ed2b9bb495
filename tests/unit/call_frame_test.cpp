#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interp/call_frame.h"
#include "value/scope.h"
#include "value/value.h"

using namespace brix::value;
using brix::interp::CallFrame;

namespace {

Ref<Value> number(int64_t n) { return Value::createCopy(Value::integer(n)); }

// A builtin of the test's own, in the process-wide table.
NameId testBuiltin() {
    const NameId name = intern("framestest_print");
    if (!globalbuiltins::find(name))
        globalbuiltins::add(name, Value::createCopy(Value::string(std::string("the builtin"))));
    return name;
}

// What a frame finds under every one of `names` is what its scope, built as
// a call builds it, binds.
void expectSameAsBuilt(const CallFrame& frame, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        EXPECT_EQ(frame.find(intern(name)), frame.scope().find(intern(name))) << name;
}

TEST(CallFrame, FindsWhatItsBuiltScopeBinds) {
    const NameId builtin = testBuiltin();
    Scope caller;
    caller.set(intern("global"), number(1));
    caller.set(intern("arg0"), number(2));
    caller.set(intern("arg1"), number(3));
    // The caller's own entry under a builtin's name: the builtin wins in the callee.
    caller.set(builtin, number(4));

    CallFrame outer(&caller);
    const Ref<Value> argument = number(5);
    outer.bindArgument(intern("arg0"), argument, true);
    // An argument under a builtin's name is hidden by the builtin too.
    outer.bind(builtin, number(6));
    EXPECT_EQ(outer.find(intern("arg0")), argument.get());
    EXPECT_EQ(outer.find(intern("arg1")), caller.find(intern("arg1")));
    EXPECT_EQ(outer.find(builtin), globalbuiltins::find(builtin));
    EXPECT_EQ(outer.find(intern("nowhere")), nullptr);

    // A frame called from a frame sees its caller's arguments, and its own over them.
    CallFrame inner(&outer);
    inner.bindArgument(intern("arg1"), number(7), true);
    const std::vector<std::string> names = {"global", "arg0", "arg1", "framestest_print", "nowhere"};
    expectSameAsBuilt(outer, names);
    expectSameAsBuilt(inner, names);
    EXPECT_EQ(inner.find(intern("arg0")), argument.get());
}

TEST(CallFrame, NewNamesAreSeenByCalleesAndEndWithACompareBody) {
    Scope caller;
    caller.set(intern("shared"), number(1));
    CallFrame frame(&caller);
    // Asked before it exists: nothing binds it yet.
    EXPECT_EQ(frame.find(intern("local")), nullptr);
    const uint32_t mark = frame.ownCount();
    const Ref<Value> local = frame.findOrCreate(intern("local"));
    EXPECT_EQ(frame.find(intern("local")), local.get());
    // An existing name is found, not made again.
    EXPECT_EQ(frame.findOrCreate(intern("shared")).get(), caller.find(intern("shared")));
    {
        CallFrame callee(&frame);
        EXPECT_EQ(callee.find(intern("local")), local.get());
    }
    // A scope built before the name was made gains it.
    EXPECT_EQ(frame.scope().find(intern("local")), local.get());
    frame.dropOwnFrom(mark);
    EXPECT_EQ(frame.find(intern("local")), nullptr);
    EXPECT_EQ(frame.scope().find(intern("local")), nullptr);
    EXPECT_EQ(frame.find(intern("shared")), caller.find(intern("shared")));
}

TEST(CallFrame, ADeepChainAnswersFromItsCallersAndHoldsManyNames) {
    Scope caller;
    caller.set(intern("top"), number(1));
    std::vector<std::unique_ptr<CallFrame>> chain;
    chain.push_back(std::make_unique<CallFrame>(&caller));
    for (int depth = 1; depth < 200; ++depth) {
        chain.push_back(std::make_unique<CallFrame>(chain.back().get()));
        CallFrame& frame = *chain.back();
        // More entries than the frame keeps inside itself.
        for (int index = 0; index < 9; ++index)
            frame.bind(intern("v" + std::to_string(index)), number(depth * 10 + index));
        EXPECT_EQ(frame.find(intern("top")), caller.find(intern("top")));
        EXPECT_EQ(frame.find(intern("v8"))->intValue, depth * 10 + 8);
    }
    for (int index = 0; index < 9; ++index)
        EXPECT_EQ(chain.back()->find(intern("x" + std::to_string(index))), nullptr);
    expectSameAsBuilt(*chain.back(), {"top", "v0", "v8", "x0"});
    while (!chain.empty())
        chain.pop_back();
}

} // namespace

TEST(CallFrame, IntegerArgumentsGetAValueOnlyWhenOneIsNeeded) {
    Scope caller;
    caller.set(intern("arg1"), number(9));
    CallFrame frame(&caller);
    frame.bindIntegerArgument(intern("arg0"), 41, true);
    // Two arguments named alike: the later one wins, as a scope's set does.
    frame.bindIntegerArgument(intern("twice"), 1, false);
    frame.bindIntegerArgument(intern("twice"), 2, false);

    int64_t number = 0;
    Value* found = nullptr;
    ASSERT_TRUE(frame.findInteger(intern("arg0"), number, found));
    EXPECT_EQ(number, 41);
    ASSERT_TRUE(frame.findInteger(intern("twice"), number, found));
    EXPECT_EQ(number, 2);
    // A caller's name is found as its Value.
    EXPECT_FALSE(frame.findInteger(intern("arg1"), number, found));
    EXPECT_EQ(found, caller.find(intern("arg1")));

    // Asked for as a Value, the argument gets a plain integer one, kept from then on.
    Value* boxed = frame.find(intern("arg0"));
    ASSERT_NE(boxed, nullptr);
    EXPECT_TRUE(boxed->isPlainInteger());
    EXPECT_EQ(boxed->intValue, 41);
    EXPECT_EQ(frame.find(intern("arg0")), boxed);
    EXPECT_FALSE(frame.findInteger(intern("arg0"), number, found));
    EXPECT_EQ(found, boxed);
    // The built scope binds the same Values.
    expectSameAsBuilt(frame, {"arg0", "twice", "arg1"});
    EXPECT_EQ(frame.scope().find(intern("twice"))->intValue, 2);

    // A Value bound over an integer replaces it.
    const Ref<Value> text = Value::createCopy(Value::string(std::string("t")));
    frame.bind(intern("twice"), text);
    EXPECT_EQ(frame.find(intern("twice")), text.get());
}
