#pragma once

#include <cstdint>
#include <vector>

#include "value/value.h"

namespace brix::interp {

class Frame;
class CallFrame;

// Before every statement, BRIX trims every Value in the run's lookup view:
// payloads that do not belong to a value's tag are cleared. Only values that
// an assignment, "add" or an argument left with such payloads can need it, so
// they are noted here when that happens and the trim before a statement
// looks at them alone.
//
// `frameId` is the id of the run whose lookup view surely holds the value (its
// assignment target found by name), or 0 when that is not known.
inline void noteStale(value::Value& value, uint64_t frameId);

// The trim before a statement of `frame`.
inline void trimBeforeStatement(Frame& frame);
inline void trimBeforeStatement(const CallFrame& frame);

namespace detail {
struct StaleValue {
    value::Ref<value::Value> value;
    uint64_t frameId;
};
// The values noted and not yet trimmed. Looked at before every statement,
// so it is a plain global rather than a function-local static; never
// destroyed, since Values may still be released while the process exits.
inline std::vector<StaleValue>& staleValues = *new std::vector<StaleValue>();
inline bool anyStale() { return !staleValues.empty(); }
void trimStale(Frame& frame);
void trimStale(const CallFrame& frame);
void noteStaleValue(value::Value& value, uint64_t frameId);
} // namespace detail

// Most values have nothing stale: that check is inline.
inline void noteStale(value::Value& value, uint64_t frameId) {
    if (value.isTracked() && value.hasObservableStalePayload())
        detail::noteStaleValue(value, frameId);
}

inline void trimBeforeStatement(Frame& frame) {
    if (detail::anyStale())
        detail::trimStale(frame);
}

inline void trimBeforeStatement(const CallFrame& frame) {
    if (detail::anyStale())
        detail::trimStale(frame);
}

} // namespace brix::interp
