#include <gtest/gtest.h>

#include <vector>

#include "value/gc.h"
#include "value/value.h"

using namespace brix::value;

namespace {

// An object whose attribute is a method bound to it: the cycle every BRIX
// instance with a method makes through `owner`.
Ref<Value> objectWithMethod(int64_t payload) {
    Ref<Value> object = Value::create();
    Scope definitions;
    definitions.set(intern("payload"), Value::createCopy(Value::integer(payload)));
    definitions.set(intern("method"), Value::createCopy(Value::function(Text("{ end 1 }"))));
    markMethods(definitions, object);
    object->typeName = Tag::Scaffold;
    object->attrs = std::move(definitions);
    return object;
}

class CycleCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        CycleCollector::collect();
        baseline_ = CycleCollector::trackedCount();
    }
    size_t extraTracked() const { return CycleCollector::trackedCount() - baseline_; }
    size_t baseline_ = 0;
};

TEST_F(CycleCollectorTest, ADroppedCycleIsReclaimedAndAHeldOneIsNot) {
    Ref<Value> held = objectWithMethod(1);
    objectWithMethod(2); // dropped at once, but its cycle keeps it alive
    ASSERT_GT(extraTracked(), 0u);

    CycleCollector::collect();
    // What is left is exactly the held object's graph, intact.
    Value* payload = held->attrs.find(intern("payload"));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->intValue, 1);
    Value* method = held->attrs.find(intern("method"));
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->owner().get(), held.get());

    held = Ref<Value>();
    CycleCollector::collect();
    EXPECT_EQ(extraTracked(), 0u);
}

TEST_F(CycleCollectorTest, AValueOnTheStackKeepsWhatItReferences) {
    Value onStack;
    onStack.typeName = Tag::List;
    onStack.items.mutate().push_back(objectWithMethod(7));
    CycleCollector::collect();
    ASSERT_EQ(onStack.items.size(), 1u);
    EXPECT_EQ(onStack.items[0]->attrs.find(intern("payload"))->intValue, 7);
}

TEST_F(CycleCollectorTest, NodesDroppedInAnyOrderLeaveTheOthersTracked) {
    // Dropping nodes from the middle of the collector's table moves others
    // around in it; every survivor must still be found and kept.
    std::vector<Ref<Value>> kept;
    std::vector<Ref<Value>> dropped;
    for (int64_t index = 0; index < 1000; ++index)
        (index % 3 == 0 ? dropped : kept).push_back(objectWithMethod(index));
    dropped.clear();
    CycleCollector::collect();
    size_t perObject = extraTracked() / kept.size();
    EXPECT_EQ(extraTracked(), perObject * kept.size());
    for (size_t index = 0; index < kept.size(); index += 2)
        kept[index] = Ref<Value>();
    CycleCollector::collect();
    for (size_t index = 1; index < kept.size(); index += 2)
        EXPECT_EQ(kept[index]->attrs.find(intern("method"))->owner().get(), kept[index].get());
    kept.clear();
    CycleCollector::collect();
    EXPECT_EQ(extraTracked(), 0u);
}

TEST_F(CycleCollectorTest, AListHoldingItselfIsReclaimed) {
    Ref<Value> list = Value::create();
    list->typeName = Tag::List;
    list->items.mutate().push_back(list);
    list = Ref<Value>();
    EXPECT_GT(extraTracked(), 0u);
    CycleCollector::collect();
    EXPECT_EQ(extraTracked(), 0u);
}

} // namespace
