#include "interp/trim.h"

#include <utility>
#include <vector>

#include "interp/call_frame.h"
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

namespace {

// Trims the values noted with this run's id; true when some other value is
// waiting, which is trimmed only if the run's scopes hold it.
bool trimNotedBy(uint64_t runId) {
    bool scan = false;
    for (auto& entry : staleValues) {
        if (!entry.value->pendingTrim)
            continue;
        if (entry.frameId == runId) {
            entry.value->trim();
            entry.value->pendingTrim = false;
        } else {
            scan = true;
        }
    }
    return scan;
}

void trimIfWaiting(NameId, Value* value) {
    if (value->pendingTrim) {
        value->trim();
        value->pendingTrim = false;
    }
}

// Forgets what was trimmed and what nothing else holds any more.
void forgetTrimmed() {
    std::erase_if(staleValues, [](StaleValue& entry) {
        if (entry.value->pendingTrim && entry.value->refCount() == 1)
            entry.value->pendingTrim = false;
        return !entry.value->pendingTrim;
    });
}

} // namespace

void trimStale(Frame& frame) {
    if (trimNotedBy(frame.id)) {
        frame.working().forEach(trimIfWaiting);
        frame.definitions().forEach(trimIfWaiting);
    }
    forgetTrimmed();
}

void trimStale(const CallFrame& frame) {
    if (trimNotedBy(frame.id))
        frame.scope().forEach(trimIfWaiting);
    forgetTrimmed();
}

} // namespace detail

} // namespace brix::interp
