#include "value/gc.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "value/ref.h"

namespace brix::value {

size_t CycleCollector::allocatedSinceCollect_ = 0;
// OPTIMIZATION: while few nodes live, a collection comes after a few
// thousand new ones, not a hundred thousand: the cycles it breaks up are
// then still in the processor's cache, and fewer of them wait in memory.
size_t CycleCollector::threshold_ = 8192;
size_t CycleCollector::walked_ = 0;
size_t CycleCollector::trigger_ = 8192;

void detail::TrackedNodes::grow() {
    size_t larger = capacity == 0 ? 1024 : capacity * 2;
    void* moved = std::realloc(items, larger * sizeof(GcNode*));
    if (moved == nullptr)
        throw std::bad_alloc();
    items = static_cast<GcNode**>(moved);
    capacity = larger;
}

namespace {

constexpr uint32_t unreachable = 0;
constexpr uint32_t reachableMark = UINT32_MAX;

// The working state of a collection: a count per tracked node, kept beside
// the table so that the nodes themselves need no room for it. Kept from one
// collection to the next: arrays this large would otherwise be mapped fresh
// from the system, page by page, every time.
struct Collection {
    std::vector<uint32_t> counts;
    std::vector<GcNode*> pending;
    std::vector<GcNode*> garbage;
};

Collection* current = nullptr;

// The suspects waiting for the next maybeCollect, each held once.
std::vector<GcNode*>& suspects() {
    static auto* waiting = new std::vector<GcNode*>();
    return *waiting;
}

Collection& workspace() {
    static auto* collection = new Collection();
    return *collection;
}

// Gives back what a collection far larger than the present ones left behind.
template <class T> void trimCapacity(std::vector<T>& items, size_t needed) {
    if (items.capacity() > 4 * needed + 4096)
        std::vector<T>().swap(items);
}

} // namespace

void CycleCollector::suspect(GcNode* node) {
    node->retain();
    suspects().push_back(node);
    trigger_ = 0;
}

void CycleCollector::releaseSuspects() {
    std::vector<GcNode*>& waiting = suspects();
    // Breaking one group up may free others and add suspects of its own.
    while (!waiting.empty()) {
        GcNode* node = waiting.back();
        waiting.pop_back();
        node->releaseIfOnlyOwnerHolds();
        node->release();
    }
    trigger_ = threshold_;
}

void CycleCollector::collectOrReleaseSuspects() {
    releaseSuspects();
    if (allocatedSinceCollect_ >= threshold_)
        collect();
}

size_t CycleCollector::collect() {
    // Suspects are held from outside the graph: let them go first.
    releaseSuspects();
    allocatedSinceCollect_ = 0;
    walked_ = 0;
    detail::TrackedNodes& table = nodes();
    if (table.empty())
        return 0;
    Collection& collection = workspace();
    current = &collection;
    std::vector<uint32_t>& counts = collection.counts;
    trimCapacity(counts, table.size());

    // 1. Every tracked node starts with its full reference count...
    counts.resize(table.size());
    for (size_t index = 0; index < table.size(); ++index)
        counts[index] = table[index]->refCount_;
    // 2. ...less the references that come from other tracked nodes. What is
    //    left over comes from outside the graph: those nodes are roots.
    for (GcNode* node : table)
        node->traverse(
            [](GcNode* child, void*) {
                if (child->index_ != GcNode::untracked) {
                    uint32_t& count = current->counts[child->index_];
                    if (count > 0)
                        --count;
                }
            },
            nullptr);
    // 3. Mark everything reachable from a root.
    std::vector<GcNode*>& pending = collection.pending;
    for (size_t index = 0; index < table.size(); ++index)
        if (counts[index] != unreachable && counts[index] != reachableMark) {
            counts[index] = reachableMark;
            pending.push_back(table[index]);
        }
    while (!pending.empty()) {
        GcNode* node = pending.back();
        pending.pop_back();
        node->traverse(
            [](GcNode* child, void*) {
                if (child->index_ == GcNode::untracked)
                    return;
                uint32_t& count = current->counts[child->index_];
                if (count != reachableMark) {
                    count = reachableMark;
                    current->pending.push_back(child);
                }
            },
            nullptr);
    }
    // 4. The rest is garbage held only by garbage. Hold each node while all of
    //    them drop their references, then let go: nothing is freed while its
    //    neighbours still point at it (and the table only changes then).
    std::vector<GcNode*>& garbage = collection.garbage;
    garbage.clear();
    for (size_t index = 0; index < table.size(); ++index)
        if (counts[index] != reachableMark) {
            table[index]->retain();
            garbage.push_back(table[index]);
        }
    current = nullptr;
    for (GcNode* node : garbage)
        node->dropReferences();
    const size_t reclaimed = garbage.size();
    for (GcNode* node : garbage)
        node->release();
    garbage.clear();
    trimCapacity(garbage, reclaimed);
    trimCapacity(collection.pending, table.size());

    // 5. Tidy the live nodes. Tidying may free nodes, which takes them out
    //    of the table (the last one moves into the gap): walking from the
    //    end, every node is still reached, some twice, which does no harm.
    for (size_t index = table.size(); index > 0;) {
        index = std::min(index, table.size());
        if (index == 0)
            break;
        --index;
        table[index]->tidy();
    }

    // Walking a node's references (both passes above) counts as much as
    // walking the node.
    threshold_ = std::max<size_t>(8192, table.size() + walked_ / 2);
    trigger_ = suspects().empty() ? threshold_ : 0;
    return reclaimed;
}

} // namespace brix::value
