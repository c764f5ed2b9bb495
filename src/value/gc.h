#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace brix::value {

class GcNode;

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
    bool isTracked() const { return tracked_; }

    // Reports every GcNode this node references.
    virtual void traverse(GcVisitor visit, void* context) = 0;
    // Drops every reference this node holds, so a cycle it is part of falls apart.
    virtual void dropReferences() = 0;

private:
    friend class CycleCollector;
    uint32_t refCount_ = 0;
    uint32_t scratch_ = 0;
    bool tracked_ = false;
    GcNode* previous_ = nullptr;
    GcNode* next_ = nullptr;
};

// The collector of unreachable cycles, over every tracked GcNode. It finds the
// nodes that no reference from outside the tracked graph (a C++ local, a scope
// on the interpreter's stack) keeps alive and breaks them up.
class CycleCollector {
public:
    // Collects when enough tracked nodes were made since the last collection
    // that the work pays for itself (amortised constant cost per allocation).
    static void maybeCollect() {
        if (allocatedSinceCollect_ >= threshold_)
            collect();
    }
    // Runs a full collection now; returns how many nodes it reclaimed.
    static size_t collect();
    static size_t trackedCount() { return trackedCount_; }

private:
    friend class GcNode;
    static void link(GcNode* node);
    static void unlink(GcNode* node);

    static size_t trackedCount_;
    static size_t allocatedSinceCollect_;
    static size_t threshold_;
};

// Most GcNodes are Values on the C++ stack: making and dropping those must
// cost next to nothing.
inline GcNode::GcNode(Tracking tracking) {
    if (tracking == Tracking::Heap)
        CycleCollector::link(this);
}

inline GcNode::~GcNode() {
    if (tracked_)
        CycleCollector::unlink(this);
}

} // namespace brix::value
