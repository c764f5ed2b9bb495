#pragma once

#include <cstdint>

#include "interp/failure.h"
#include "interp/trim.h"
#include "value/gc.h"

namespace brix::interp {

namespace detail {
// The statement budget (setStatementBudget): 0 for no limit, and what is left.
inline uint64_t statementBudget = 0;
inline uint64_t statementsLeft = 0;
} // namespace detail

// The steps before each statement of a run or a call frame: the trim, the
// collector's allowance and the budget.
template <class Run> inline void beforeStatement(Run& frame) {
    trimBeforeStatement(frame);
    value::CycleCollector::maybeCollect();
    // Every statement counts, empty ones too: a loop over an empty body
    // must run out of budget as well.
    if (detail::statementBudget != 0) {
        if (detail::statementsLeft == 0)
            fail("statement budget exhausted");
        --detail::statementsLeft;
    }
}

} // namespace brix::interp
