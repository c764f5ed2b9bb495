#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace brix::value {

class GcNode;

namespace detail {
// The table of tracked nodes. A plain aggregate rather than a std::vector, so
// that it is set up before any code runs (no guard on each use) with every
// standard library; it is never freed, since nodes may still be released
// while the process exits.
struct TrackedNodes {
    GcNode** items = nullptr;
    size_t count = 0;
    size_t capacity = 0;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    GcNode*& operator[](size_t index) { return items[index]; }
    GcNode* back() const { return items[count - 1]; }
    GcNode** begin() { return items; }
    GcNode** end() { return items + count; }
    void push_back(GcNode* node) {
        if (count == capacity)
            grow();
        items[count++] = node;
    }
    void pop_back() { --count; }
    void grow();
};
} // namespace detail

// Called once for every GcNode a node holds a reference to.
using GcVisitor = void (*)(GcNode* child, void* context);

// GcNode is the base of every heap object that can hold references to Values:
// Values themselves, list buffers and scope buffers. References are counted
// (so most objects are reclaimed the moment the last holder lets go), and the
// cycle collector reclaims the rest: a bound method's `owner` points back at
// the object whose attributes hold the method, and a list element may hold its
// own list.
//
// A GcNode made with Tracking::Heap is known to the collector; one made with
// Tracking::None (a Value on the C++ stack) is invisible to it, and whatever it
// references counts as referenced from outside, which keeps it alive.
class GcNode {
public:
    enum class Tracking : uint8_t { None, Heap };

    explicit GcNode(Tracking tracking);
    GcNode(const GcNode&) = delete;
    GcNode& operator=(const GcNode&) = delete;
    virtual ~GcNode();

    void retain() { ++refCount_; }
    void release() {
        if (--refCount_ == 0)
            delete this;
    }
    uint32_t refCount() const { return refCount_; }
    bool isTracked() const { return index_ != untracked; }

    // Reports every GcNode this node references.
    virtual void traverse(GcVisitor visit, void* context) = 0;
    // Drops every reference this node holds, so a cycle it is part of falls apart.
    virtual void dropReferences() = 0;
    // Called on the live nodes after a collection: a node may give back
    // memory it holds without need, changing nothing a program can see.
    virtual void tidy() {}
    // Called on a suspect (see CycleCollector::suspect) once nothing is
    // being worked on: a node that can tell that only its own cycle holds
    // it breaks the cycle up. The collector still holds it then.
    virtual void releaseIfOnlyOwnerHolds() {}

private:
    friend class CycleCollector;
    static constexpr uint32_t untracked = UINT32_MAX;
    uint32_t refCount_ = 0;
    // The node's place in the collector's table of tracked nodes.
    uint32_t index_ = untracked;
};

// The collector of unreachable cycles, over every tracked GcNode. It finds the
// nodes that no reference from outside the tracked graph (a C++ local, a scope
// on the interpreter's stack) keeps alive and breaks them up.
class CycleCollector {
public:
    // Collects when enough tracked nodes were made since the last collection
    // that the work pays for itself (amortised constant cost per allocation).
    static void maybeCollect() {
        if (allocatedSinceCollect_ >= trigger_)
            collectOrReleaseSuspects();
    }
    // Runs a full collection now; returns how many nodes it reclaimed.
    static size_t collect();
    static size_t trackedCount() { return nodes().size(); }
    // Reports, from a traversal, references walked beyond the node itself
    // (the elements of a long list): the next collection waits for as many
    // more allocations, so that walking them stays a constant cost per
    // allocation.
    static void noteWalked(size_t count) { walked_ += count; }
    // Notes a node that may be held by nothing but a cycle of its own
    // making: at the next maybeCollect it is asked to break that cycle up
    // (releaseIfOnlyOwnerHolds), which costs far less than a collection.
    // It is held till then, so it cannot be freed while code works on it.
    static void suspect(GcNode* node);

private:
    friend class GcNode;
    // Tracked nodes sit in one table (not a linked list): a collection walks
    // it in order, and a node costs 4 bytes of bookkeeping instead of two
    // pointers.
    static void link(GcNode* node) {
        detail::TrackedNodes& table = nodes();
        node->index_ = static_cast<uint32_t>(table.size());
        table.push_back(node);
        ++allocatedSinceCollect_;
    }
    static void unlink(GcNode* node) {
        detail::TrackedNodes& table = nodes();
        GcNode* last = table.back();
        last->index_ = node->index_;
        table[node->index_] = last;
        table.pop_back();
        node->index_ = GcNode::untracked;
    }
    static detail::TrackedNodes& nodes();
    static void collectOrReleaseSuspects();
    static void releaseSuspects();

    static size_t allocatedSinceCollect_;
    static size_t threshold_;
    // What maybeCollect compares with: the threshold, or 0 while suspects wait.
    static size_t trigger_;
    static size_t walked_;
};

namespace detail {
inline constinit TrackedNodes trackedNodes;
} // namespace detail

inline detail::TrackedNodes& CycleCollector::nodes() { return detail::trackedNodes; }

// Most GcNodes are Values on the C++ stack: making and dropping those must
// cost next to nothing.
inline GcNode::GcNode(Tracking tracking) {
    if (tracking == Tracking::Heap)
        CycleCollector::link(this);
}

inline GcNode::~GcNode() {
    if (index_ != untracked)
        CycleCollector::unlink(this);
}

} // namespace brix::value
