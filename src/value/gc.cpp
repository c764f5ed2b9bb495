#include "value/gc.h"

#include <algorithm>
#include <vector>

#include "value/ref.h"

namespace brix::value {

namespace {

// The list head is a node of its own kind that holds nothing.
class ListHead final : public GcNode {
public:
    ListHead() : GcNode(Tracking::None) {}
    void traverse(GcVisitor, void*) override {}
    void dropReferences() override {}
};

constexpr uint32_t unreachable = 0;
constexpr uint32_t reachableMark = UINT32_MAX;

} // namespace

static ListHead& listHead() {
    static ListHead* head = new ListHead();
    return *head;
}

size_t CycleCollector::trackedCount_ = 0;
size_t CycleCollector::allocatedSinceCollect_ = 0;
size_t CycleCollector::threshold_ = 100000;

void CycleCollector::link(GcNode* node) {
    GcNode& head = listHead();
    if (!head.next_) {
        head.next_ = &head;
        head.previous_ = &head;
    }
    node->tracked_ = true;
    node->next_ = head.next_;
    node->previous_ = &head;
    head.next_->previous_ = node;
    head.next_ = node;
    ++trackedCount_;
    ++allocatedSinceCollect_;
}

void CycleCollector::unlink(GcNode* node) {
    node->previous_->next_ = node->next_;
    node->next_->previous_ = node->previous_;
    node->tracked_ = false;
    --trackedCount_;
}

size_t CycleCollector::collect() {
    GcNode& head = listHead();
    allocatedSinceCollect_ = 0;
    if (!head.next_ || head.next_ == &head)
        return 0;

    // 1. Every tracked node starts with its full reference count...
    for (GcNode* node = head.next_; node != &head; node = node->next_)
        node->scratch_ = node->refCount_;
    // 2. ...less the references that come from other tracked nodes. What is
    //    left over comes from outside the graph: those nodes are roots.
    for (GcNode* node = head.next_; node != &head; node = node->next_)
        node->traverse(
            [](GcNode* child, void*) {
                if (child->tracked_ && child->scratch_ > 0)
                    --child->scratch_;
            },
            nullptr);
    // 3. Mark everything reachable from a root.
    std::vector<GcNode*> pending;
    for (GcNode* node = head.next_; node != &head; node = node->next_)
        if (node->scratch_ != unreachable && node->scratch_ != reachableMark) {
            node->scratch_ = reachableMark;
            pending.push_back(node);
        }
    while (!pending.empty()) {
        GcNode* node = pending.back();
        pending.pop_back();
        node->traverse(
            [](GcNode* child, void* context) {
                if (child->tracked_ && child->scratch_ != reachableMark) {
                    child->scratch_ = reachableMark;
                    static_cast<std::vector<GcNode*>*>(context)->push_back(child);
                }
            },
            &pending);
    }
    // 4. The rest is garbage held only by garbage. Hold each node while all of
    //    them drop their references, then let go: nothing is freed while its
    //    neighbours still point at it.
    std::vector<Ref<GcNode>> garbage;
    for (GcNode* node = head.next_; node != &head; node = node->next_)
        if (node->scratch_ != reachableMark)
            garbage.emplace_back(node);
    for (auto& node : garbage)
        node->dropReferences();
    size_t reclaimed = garbage.size();
    garbage.clear();

    threshold_ = std::max<size_t>(100000, trackedCount_);
    return reclaimed;
}

} // namespace brix::value
