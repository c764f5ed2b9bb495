#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "value/convert.h"
#include "value/gc.h"
#include "value/value.h"

using namespace brix::value;

namespace {

TEST(ListSlot, KeepsEveryIntegerExactly) {
    const int64_t numbers[] = {0,
                               1,
                               -1,
                               std::numeric_limits<int32_t>::max(),
                               std::numeric_limits<int32_t>::min(),
                               (int64_t{1} << 62) - 1, // the largest kept in place
                               -(int64_t{1} << 62),    // the smallest kept in place
                               int64_t{1} << 62,       // needs a Value
                               std::numeric_limits<int64_t>::max(),
                               std::numeric_limits<int64_t>::min()};
    for (int64_t number : numbers) {
        ListSlot slot = ListSlot::integer(number);
        Value scratch;
        Value list = Value::list();
        list.items.mutate().push_back(slot);
        EXPECT_EQ(list.items.view(0, scratch).intValue, number) << number;
        Value* element = slot.box();
        ASSERT_NE(element, nullptr);
        EXPECT_TRUE(element->isPlainInteger()) << number;
        EXPECT_EQ(element->intValue, number);
        EXPECT_EQ(slot.box(), element) << "boxing twice makes a second Value";
    }
}

TEST(ListSlot, GoesBackToAnIntegerOnlyWhenNothingCanTell) {
    enum class Change { None, HeldElsewhere, StaleText, PendingTrim, NotInteger };
    const struct {
        Change change;
        bool unboxed;
    } cases[] = {
        {Change::None, true},
        {Change::HeldElsewhere, false},
        {Change::StaleText, false},
        {Change::PendingTrim, false},
        {Change::NotInteger, false},
    };
    for (const auto& c : cases) {
        ListSlot slot = ListSlot::integer(4);
        Ref<Value> other;
        Value* element = slot.box();
        switch (c.change) {
        case Change::None: break;
        case Change::HeldElsewhere: other = Ref<Value>(element); break;
        case Change::StaleText: element->text = Text("stale"); break;
        case Change::PendingTrim: element->pendingTrim = true; break;
        case Change::NotInteger: *element = Value::string(std::string("4")); break;
        }
        slot.unboxIfUnshared();
        EXPECT_EQ(slot.isInteger(), c.unboxed) << static_cast<int>(c.change);
        EXPECT_EQ(slot.box()->text.empty(), c.change != Change::StaleText && c.change != Change::NotInteger);
    }
}

TEST(ListSlot, CopiesOfAListPartWithTheSameElementValues) {
    Value first = Value::list();
    first.items.mutate().push_back(ListSlot::integer(1));
    first.items.mutate().push_back(ListSlot::copyOf(Value::integer(2)));
    Value second = first;
    second.items.mutate().push_back(ListSlot::integer(3)); // the lists part here
    ASSERT_EQ(first.items.size(), 2u);
    ASSERT_EQ(second.items.size(), 3u);
    EXPECT_EQ(first.items[0], second.items[0]);
    EXPECT_EQ(first.items[1], second.items[1]);
    second.items[1]->intValue = 20;
    EXPECT_EQ(render(first), "[1, 20]");
    EXPECT_EQ(render(second), "[1, 20, 3]");
}

TEST(ListSlot, CollectsAListThatHoldsItselfAmongIntegers) {
    const size_t before = CycleCollector::trackedCount();
    {
        Ref<Value> list = Value::createCopy(Value::list());
        list->items.mutate().push_back(ListSlot::integer(1));
        list->items.mutate().push_back(list);
        list->items.mutate().push_back(ListSlot::integer(2));
        list->items[0]; // an element with a Value of its own as well
    }
    CycleCollector::collect();
    EXPECT_EQ(CycleCollector::trackedCount(), before);
}

// Elements taken out one by one (as "index" does) keep their Values only while
// something else holds them: a collection turns the rest back into integers.
TEST(ListSlot, ACollectionTurnsElementsNothingElseHoldsBackIntoIntegers) {
    Ref<Value> list = Value::createCopy(Value::list());
    for (int64_t number = 0; number < 4; ++number)
        list->items.mutate().push_back(ListSlot::integer(number));
    for (size_t index = 0; index < 4; ++index)
        list->items[index];
    const Ref<Value> kept(list->items[2]);
    list->items[3]->text = Text("stale");
    CycleCollector::collect();
    const auto& slots = list->items.slots();
    EXPECT_TRUE(slots[0].isInteger());
    EXPECT_TRUE(slots[1].isInteger());
    EXPECT_FALSE(slots[2].isInteger()) << "held by a variable";
    EXPECT_FALSE(slots[3].isInteger()) << "has a stale payload";
    kept->intValue = 20;
    EXPECT_EQ(render(*list), "[0, 1, 20, 3]");
}

} // namespace
