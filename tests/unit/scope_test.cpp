#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "value/scope.h"
#include "value/value.h"

using namespace brix::value;

namespace {

Ref<Value> number(int64_t n) { return Value::createCopy(Value::integer(n)); }

// The names of a scope's entries in the order BRIX sees them.
std::vector<std::string> namesInOrder(const Scope& scope) {
    std::vector<std::string> names;
    for (const auto& [name, value] : scope.entriesInNameOrder())
        names.push_back(nameText(name));
    return names;
}

TEST(Scope, SetFindAndReplace) {
    Scope scope;
    EXPECT_TRUE(scope.empty());
    EXPECT_EQ(scope.find(intern("x")), nullptr);
    const Ref<Value> first = number(1);
    scope.set(intern("x"), first);
    EXPECT_EQ(scope.find(intern("x")), first.get());
    EXPECT_TRUE(scope.contains(intern("x")));
    EXPECT_EQ(scope.size(), 1u);

    const Ref<Value> second = number(2);
    scope.set(intern("x"), second);
    EXPECT_EQ(scope.find(intern("x")), second.get());
    EXPECT_EQ(scope.size(), 1u);
    // A lookup never creates an entry.
    EXPECT_FALSE(scope.contains(intern("y")));
    EXPECT_EQ(scope.size(), 1u);
}

TEST(Scope, CopiesAreIndependent) {
    Scope source;
    source.set(intern("a"), number(1));
    Scope copy = source;
    EXPECT_TRUE(copy.sameStorageAs(source));
    copy.set(intern("b"), number(2));
    copy.set(intern("a"), number(3));
    EXPECT_FALSE(source.contains(intern("b")));
    EXPECT_EQ(source.find(intern("a"))->intValue, 1);
    EXPECT_EQ(copy.find(intern("a"))->intValue, 3);
    EXPECT_EQ(source.size(), 1u);
    EXPECT_EQ(copy.size(), 2u);
}

TEST(Scope, ManyNamesFoldIntoTheBaseAndStayFindable) {
    // Enough names to fold the small overlay into the sorted base several
    // times, with replacements before and after each fold.
    Scope scope;
    std::vector<Scope> snapshots;
    for (int index = 0; index < 40; ++index) {
        scope.set(intern("fold" + std::to_string(index)), number(index));
        if (index % 3 == 0)
            scope.set(intern("fold" + std::to_string(index / 2)), number(1000 + index));
        snapshots.push_back(scope);
    }
    EXPECT_EQ(scope.size(), 40u);
    for (int index = 0; index < 40; ++index) {
        const Value* found = scope.find(intern("fold" + std::to_string(index)));
        ASSERT_NE(found, nullptr) << index;
        // The last write of each name wins.
        int64_t expected = index;
        for (int later = index; later < 40; ++later)
            if (later % 3 == 0 && later / 2 == index)
                expected = 1000 + later;
        EXPECT_EQ(found->intValue, expected) << index;
    }
    // A copy taken along the way still sees only what was there then.
    EXPECT_EQ(snapshots[4].size(), 5u);
    EXPECT_FALSE(snapshots[4].contains(intern("fold5")));
    EXPECT_EQ(snapshots[4].find(intern("fold4"))->intValue, 4);
    // Name order holds across base and overlay.
    const auto names = namesInOrder(scope);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.size(), 40u);
}

TEST(Scope, NamesSharingABitOfTheBaseMaskAreToldApart) {
    // The base keeps one bit per name modulo 64: names 64 apart share it, and
    // a name whose bit is set may still be missing.
    std::vector<NameId> ids;
    for (int index = 0; ids.size() < 4; ++index) {
        NameId id = intern("maskname" + std::to_string(index));
        if (ids.empty() || (id & 63) == (ids.front() & 63))
            ids.push_back(id);
    }
    Scope scope;
    scope.set(ids[0], number(0));
    scope.set(ids[2], number(2));
    for (int index = 0; index < 20; ++index) // fold them into the base
        scope.set(intern("maskfill" + std::to_string(index)), number(index));
    Scope copy = scope;
    copy.set(ids[3], number(3));
    EXPECT_EQ(scope.find(ids[0])->intValue, 0);
    EXPECT_EQ(scope.find(ids[2])->intValue, 2);
    EXPECT_EQ(scope.find(ids[1]), nullptr);
    EXPECT_EQ(scope.find(ids[3]), nullptr);
    EXPECT_EQ(copy.find(ids[3])->intValue, 3);
    EXPECT_EQ(copy.find(ids[1]), nullptr);
    // Replacing a name only the base holds keeps the count.
    copy.set(ids[0], number(10));
    EXPECT_EQ(copy.find(ids[0])->intValue, 10);
    EXPECT_EQ(copy.size(), scope.size() + 1);
}

TEST(Scope, BasesOfEverySizeFindTheirNamesAndNoOthers) {
    // A small base is found through an index by the names' low bits, a
    // large one by search; names 16 apart and runs of neighbours collide in
    // the index.
    for (const size_t count : {17, 64, 127, 128, 300}) {
        Scope scope;
        std::vector<NameId> present;
        std::vector<NameId> absent;
        for (size_t index = 0; present.size() < count; ++index) {
            NameId id = intern("based" + std::to_string(count) + "_" + std::to_string(index));
            if (index % 5 == 4) {
                absent.push_back(id);
                continue;
            }
            present.push_back(id);
            scope.set(id, number(static_cast<int64_t>(index)));
        }
        scope.compact();
        Scope copy = scope; // shares the folded base
        for (NameId id : present) {
            const Value* found = copy.find(id);
            ASSERT_NE(found, nullptr) << count << " " << nameText(id);
            EXPECT_EQ(nameText(id), "based" + std::to_string(count) + "_" + std::to_string(found->intValue));
        }
        for (NameId id : absent)
            EXPECT_EQ(copy.find(id), nullptr) << count << " " << nameText(id);
        EXPECT_EQ(copy.size(), count);
    }
}

TEST(Scope, IteratesInByteWiseNameOrder) {
    Scope scope;
    // Interned in an order unrelated to the texts.
    for (const char* name : {"b", "\xc3\xa9t\xc3\xa9", "a", "__BLUE", "_USEDMEMORY", "B", "ab", "a b", "Z"})
        scope.set(intern(name), number(1));
    EXPECT_EQ(namesInOrder(scope), (std::vector<std::string>{"B", "Z", "_USEDMEMORY", "__BLUE", "a", "a b", "ab", "b",
                                                              "\xc3\xa9t\xc3\xa9"}));
}

TEST(Scope, ForEachVisitsEveryEntryOnce) {
    Scope scope;
    for (int index = 0; index < 12; ++index)
        scope.set(intern("each" + std::to_string(index)), number(index));
    scope.set(intern("each3"), number(33));
    int64_t sum = 0;
    size_t count = 0;
    scope.forEach([&](NameId, Value* value) {
        sum += value->intValue;
        ++count;
    });
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(sum, 66 - 3 + 33);
}

// A few builtins of the test's own, in the process-wide table. Other tests
// may have registered more, so nothing here assumes these are all.
class ScopeWithBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        if (!globalbuiltins::find(intern("scopetest_print"))) {
            globalbuiltins::add(intern("scopetest_print"), Value::createCopy(Value::string(std::string("the print builtin"))));
            globalbuiltins::add(intern("__SCOPETEST_RED"), Value::createCopy(Value::string(std::string("red"))));
        }
        print = intern("scopetest_print");
        red = intern("__SCOPETEST_RED");
    }
    size_t builtinCount() const { return globalbuiltins::names().size(); }
    NameId print = 0;
    NameId red = 0;
};

TEST_F(ScopeWithBuiltins, BuiltinsAreVisibleWithoutEntries) {
    Scope scope = Scope::withBuiltins();
    EXPECT_TRUE(scope.includesBuiltins());
    EXPECT_EQ(scope.find(print), globalbuiltins::find(print));
    EXPECT_EQ(scope.size(), builtinCount());
    scope.set(intern("own"), number(1));
    EXPECT_EQ(scope.size(), builtinCount() + 1);
    const auto names = namesInOrder(scope);
    EXPECT_EQ(std::count(names.begin(), names.end(), "scopetest_print"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "own"), 1);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // A plain scope sees none of them.
    EXPECT_EQ(Scope().find(print), nullptr);
}

TEST_F(ScopeWithBuiltins, AnEntryOfItsOwnShadowsABuiltin) {
    Scope scope = Scope::withBuiltins();
    const Ref<Value> mine = number(5);
    scope.set(print, mine);
    EXPECT_EQ(scope.find(print), mine.get());
    EXPECT_EQ(scope.size(), builtinCount());
    const auto entries = scope.entriesInNameOrder();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == print; }),
              1);
    // The builtin itself is untouched.
    EXPECT_EQ(globalbuiltins::find(print)->text.str(), "the print builtin");
}

TEST_F(ScopeWithBuiltins, InstallingBuiltinsReplacesSameNamedEntries) {
    Scope scope;
    scope.set(print, number(5));
    scope.set(intern("kept"), number(6));
    const Scope working = scope.withBuiltinsInstalled();
    EXPECT_EQ(working.find(print), globalbuiltins::find(print));
    EXPECT_EQ(working.find(intern("kept"))->intValue, 6);
    EXPECT_EQ(working.size(), builtinCount() + 1);
    // The scope it was made from keeps its own entry.
    EXPECT_EQ(scope.find(print)->intValue, 5);
}

TEST_F(ScopeWithBuiltins, ClearRemovesTheBuiltinsToo) {
    Scope scope = Scope::withBuiltins();
    scope.set(intern("x"), number(1));
    scope.clear();
    EXPECT_TRUE(scope.empty());
    EXPECT_EQ(scope.find(print), nullptr);
}

TEST_F(ScopeWithBuiltins, LayeredTakesEveryNameAndPrefersTheUpperValue) {
    // Both ways of building the result: the upper scope smaller and larger.
    for (int extra : {0, 12}) {
        Scope under;
        under.set(intern("shared"), number(1));
        under.set(intern("under"), number(2));
        Scope over;
        over.set(intern("shared"), number(10));
        over.set(intern("over"), number(20));
        for (int index = 0; index < extra; ++index)
            over.set(intern("many" + std::to_string(index)), number(index));

        const Scope layered = Scope::layered(under, over);
        EXPECT_EQ(layered.find(intern("shared"))->intValue, 10) << extra;
        EXPECT_EQ(layered.find(intern("under"))->intValue, 2) << extra;
        EXPECT_EQ(layered.find(intern("over"))->intValue, 20) << extra;
        EXPECT_EQ(layered.size(), 3u + static_cast<size_t>(extra)) << extra;
        EXPECT_FALSE(layered.includesBuiltins()) << extra;
        // Neither input changes.
        EXPECT_EQ(under.find(intern("shared"))->intValue, 1) << extra;
        EXPECT_FALSE(over.contains(intern("under"))) << extra;
    }
}

TEST_F(ScopeWithBuiltins, LayeredKeepsTheBuiltinsOfEitherSide) {
    for (int extra : {0, 12}) {
        Scope plain;
        plain.set(intern("x"), number(1));
        for (int index = 0; index < extra; ++index)
            plain.set(intern("many" + std::to_string(index)), number(index));
        Scope withBuiltins = Scope::withBuiltins();
        withBuiltins.set(intern("y"), number(2));

        const Scope fromBelow = Scope::layered(withBuiltins, plain);
        EXPECT_EQ(fromBelow.find(print), globalbuiltins::find(print)) << extra;
        EXPECT_EQ(fromBelow.find(intern("x"))->intValue, 1) << extra;
        EXPECT_EQ(fromBelow.find(intern("y"))->intValue, 2) << extra;

        const Scope fromAbove = Scope::layered(plain, withBuiltins);
        EXPECT_EQ(fromAbove.find(red), globalbuiltins::find(red)) << extra;
        EXPECT_EQ(fromAbove.find(intern("x"))->intValue, 1) << extra;
    }
    // An upper scope with the builtins hides a lower entry under a builtin's name.
    Scope under;
    under.set(print, number(5));
    const Scope layered = Scope::layered(under, Scope::withBuiltins());
    EXPECT_EQ(layered.find(print), globalbuiltins::find(print));
    // A lower scope's builtins do not hide an upper entry.
    Scope over;
    over.set(print, number(6));
    EXPECT_EQ(Scope::layered(Scope::withBuiltins(), over).find(print)->intValue, 6);
}

} // namespace

// A place in the program that remembered where a Scope's name was found may
// use that entry again while the version stays the same.
TEST(Scope, AVersionKeepsEveryNameInItsEntry) {
    Scope scope;
    scope.set(intern("versiontest_a"), number(1));
    const uint64_t first = scope.version();
    const Ref<Value>* slot = scope.findSlot(intern("versiontest_a"));
    ASSERT_NE(slot, nullptr);

    // A new Value in the same entry: same version, the entry holds it.
    scope.set(intern("versiontest_a"), number(2));
    EXPECT_EQ(scope.version(), first);
    EXPECT_EQ((*slot)->intValue, 2);

    // A new name, a copy, a move, a fold: new versions, none seen before.
    std::vector<uint64_t> seen = {first};
    auto expectNew = [&](uint64_t version) {
        for (uint64_t old : seen)
            EXPECT_NE(version, old);
        seen.push_back(version);
    };
    scope.set(intern("versiontest_b"), number(3));
    expectNew(scope.version());
    Scope copy = scope;
    expectNew(copy.version());
    // A change through the copy leaves the original's entries and version alone.
    const uint64_t original = scope.version();
    copy.set(intern("versiontest_a"), number(4));
    expectNew(copy.version());
    EXPECT_EQ(scope.version(), original);
    EXPECT_EQ(scope.find(intern("versiontest_a"))->intValue, 2);
    for (int index = 0; index < 40; ++index)
        scope.set(intern("versiontest_many" + std::to_string(index)), number(index));
    expectNew(scope.version());
    const uint64_t beforeFold = scope.version();
    scope.compact();
    scope.set(intern("versiontest_c"), number(5));
    scope.compact();
    EXPECT_NE(scope.version(), beforeFold);
    Scope moved = std::move(scope);
    expectNew(moved.version());
    expectNew(scope.version());
    EXPECT_EQ(moved.find(intern("versiontest_a"))->intValue, 2);
}
