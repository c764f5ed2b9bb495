#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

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

namespace {

Ref<Value> integerList(std::initializer_list<int64_t> numbers) {
    Ref<Value> list = Value::createCopy(Value::list());
    for (int64_t number : numbers)
        list->items.append(ListSlot::integer(number));
    return list;
}

// A copy of the storage that is then changed keeps plain integers out of
// Values: both storages share a small cell per element, and whichever list
// takes the element out first makes the one Value both give out.
TEST(ListCell, CopiedStoragesGiveOutOneElementValue) {
    Ref<Value> first = integerList({1, 2, 3});
    Value second = *first;
    second.items.append(ListSlot::integer(4)); // the storages part here
    EXPECT_TRUE(first->items.slots()[0].isInteger()) << "no Value made by the copy";
    EXPECT_TRUE(first->items.slots()[0].inSharedCell());
    Value* taken = second.items[1];
    EXPECT_EQ(first->items[1], taken);
    taken->intValue = 20;
    EXPECT_EQ(render(*first), "[1, 20, 3]");
    EXPECT_EQ(render(second), "[1, 20, 3, 4]");
    // Held by the two storages only, the Value goes back into the cell...
    EXPECT_TRUE(second.items.slotAt(1).unboxIfUnshared());
    EXPECT_TRUE(first->items.slots()[1].isInteger());
    EXPECT_EQ(render(*first), "[1, 20, 3]");
    // ...but not while something else holds it.
    const Ref<Value> kept(first->items[2]);
    EXPECT_FALSE(first->items.slotAt(2).unboxIfUnshared());
    EXPECT_EQ(second.items[2], kept.get());
}

TEST(ListCell, ACollectionPutsCellsNoOtherStorageSharesBackInPlace) {
    Ref<Value> list = integerList({5, 6, 7});
    {
        Value copy = *list;
        copy.items.mutate();
        const Ref<Value> kept(copy.items[2]);
        CycleCollector::collect();
        EXPECT_TRUE(list->items.slots()[0].inSharedCell());
    }
    CycleCollector::collect();
    const auto& slots = list->items.slots();
    for (const ListSlot& slot : slots) {
        EXPECT_FALSE(slot.inSharedCell());
        EXPECT_TRUE(slot.isInPlace());
    }
    EXPECT_EQ(render(*list), "[5, 6, 7]");
}

// A list that holds itself through a shared cell: the element Value taken out
// of the copy becomes the copy itself.
TEST(ListCell, CollectsACycleThroughACell) {
    const size_t before = CycleCollector::trackedCount();
    {
        Ref<Value> list = integerList({1, 2});
        Ref<Value> copy = Value::createCopy(*list);
        std::reverse(copy->items.mutate().begin(), copy->items.mutate().end());
        Value* element = copy->items[1];
        *element = *copy;
        EXPECT_EQ(list->items[0], element);
        EXPECT_EQ(list->items[0]->items.size(), 2u);
    }
    CycleCollector::collect();
    EXPECT_EQ(CycleCollector::trackedCount(), before);
}

// A live list reached only through a cell survives a collection.
TEST(ListCell, KeepsWhatACellHolds) {
    Ref<Value> list = integerList({1});
    Value copy = *list;
    copy.items.mutate();
    Value* element = copy.items[0];
    *element = Value::string(std::string("kept"));
    copy = Value();
    CycleCollector::collect();
    EXPECT_EQ(render(*list), "[\"kept\"]");
}

} // namespace

namespace {

// linvert of a shared list makes a reversed copy that reads through its
// source until something changes it or needs its slots in order.
TEST(ReversedList, ReadsThroughItsSourceUntilChanged) {
    Ref<Value> source = integerList({1, 2, 3});
    Value reversed = *source;
    reversed.items.reverse();
    ASSERT_NE(reversed.items.buffer()->reversedOf, nullptr);
    EXPECT_EQ(reversed.items.size(), 3u);
    EXPECT_EQ(render(reversed), "[3, 2, 1]");
    Value* last = reversed.items[0];
    EXPECT_EQ(source->items[2], last);
    last->intValue = 30;
    reversed.items.append(ListSlot::integer(4));
    EXPECT_EQ(reversed.items.buffer()->reversedOf, nullptr);
    EXPECT_EQ(render(*source), "[1, 2, 30]");
    EXPECT_EQ(render(reversed), "[30, 2, 1, 4]");
    EXPECT_EQ(reversed.items[0], source->items[2]);
    EXPECT_EQ(reversed.items[2], source->items[0]);
}

TEST(ReversedList, ReversedTwiceIsTheSourceStorage) {
    Ref<Value> source = integerList({1, 2});
    Value reversed = *source;
    reversed.items.reverse();
    Value again = reversed;
    again.items.reverse();
    EXPECT_EQ(again.items.buffer(), source->items.buffer());
    EXPECT_EQ(render(again), "[1, 2]");
    EXPECT_EQ(render(reversed), "[2, 1]");
}

// Laid out after its source is gone, the copy takes the elements over:
// no cells, since nothing else shares them.
TEST(ReversedList, TakesOverASourceNothingElseHolds) {
    Value reversed;
    {
        Ref<Value> source = integerList({1, 2, 3});
        reversed = *source;
        reversed.items.reverse();
    }
    const auto& slots = reversed.items.slots();
    ASSERT_EQ(slots.size(), 3u);
    for (const ListSlot& slot : slots)
        EXPECT_TRUE(slot.isInPlace());
    EXPECT_EQ(render(reversed), "[3, 2, 1]");
}

// A walk over the copy's elements that lays the copy out half way (as
// writing an object's list text does) still sees every element in order.
TEST(ReversedList, AWalkSurvivesLayingOutHalfWay) {
    Value reversed;
    {
        Ref<Value> source = integerList({1, 2, 3});
        reversed = *source;
        reversed.items.reverse();
    }
    std::vector<int64_t> seen;
    reversed.items.forEachView([&](const Value* element) {
        seen.push_back(element->intValue);
        reversed.items.slots();
    });
    EXPECT_EQ(seen, (std::vector<int64_t>{3, 2, 1}));
}

TEST(ReversedList, CollectsACycleThroughAReversedCopy) {
    const size_t before = CycleCollector::trackedCount();
    {
        Ref<Value> source = integerList({1, 2});
        Ref<Value> reversed = Value::createCopy(*source);
        reversed->items.reverse();
        Value* element = reversed->items[0];
        *element = *reversed; // the element now holds the copy that holds it
        EXPECT_EQ(source->items[1]->items.size(), 2u);
    }
    CycleCollector::collect();
    EXPECT_EQ(CycleCollector::trackedCount(), before);
}

} // namespace
