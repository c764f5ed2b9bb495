#pragma once

#include <cstdint>
#include <string>

#include "interp/frame.h"
#include "interp/prepared.h"

namespace brix::interp {

// The statement forms, each run on the frame of the run it belongs to.
void executeStatement(const PreparedStatement& statement, Frame& frame);
void executeKeyword(const PreparedStatement& statement, Frame& frame);
// Runs the body of a "compare" whose condition held, as a run of its own
// with the frame's block scope as its visible scope and no definition scope,
// and passes its "end" on to the frame.
void runCompareBody(const PreparedBlock& block, Frame& frame);
// "class name body".
void executeClass(const PreparedStatement& statement, Frame& frame);
// "[name[key]] = value": a call of the object's setsqbr.
void bracketStore(const PreparedStatement& statement, const value::Scope& scope);

} // namespace brix::interp
