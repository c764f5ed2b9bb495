#pragma once

#include <cstdint>

namespace brix::interp {

// A number no other run or call frame has had, to tell runs apart.
namespace detail {
inline uint64_t nextRunId = 1;
}
inline uint64_t newRunId() { return detail::nextRunId++; }

} // namespace brix::interp
