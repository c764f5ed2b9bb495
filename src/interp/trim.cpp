#include "interp/trim.h"

#include <utility>
#include <vector>

#include "interp/frame.h"

namespace brix::interp {

using namespace value;

using detail::staleValues;

namespace detail {

void noteStaleValue(Value& target, uint64_t frameId) {
    if (target.pendingTrim) {
        // Already waiting; a known view beats an unknown one.
        if (frameId != 0)
            for (auto& entry : staleValues)
                if (entry.value.get() == &target)
                    entry.frameId = frameId;
        return;
    }
    target.pendingTrim = true;
    staleValues.push_back({Ref<Value>(&target), frameId});
}

void trimStale(Frame& frame) {
    auto& values = staleValues;
    bool scan = false;
    for (auto& entry : values) {
        if (!entry.value->pendingTrim)
            continue;
        if (entry.frameId == frame.id) {
            entry.value->trim();
            entry.value->pendingTrim = false;
        } else {
            scan = true;
        }
    }
    if (scan) {
        auto trimVisible = [](NameId, Value* value) {
            if (value->pendingTrim) {
                value->trim();
                value->pendingTrim = false;
            }
        };
        frame.working().forEach(trimVisible);
        frame.definitions().forEach(trimVisible);
    }
    // Forget what was trimmed and what nothing else holds any more.
    std::erase_if(values, [](StaleValue& entry) {
        if (entry.value->pendingTrim && entry.value->refCount() == 1)
            entry.value->pendingTrim = false;
        return !entry.value->pendingTrim;
    });
}

} // namespace detail

} // namespace brix::interp
