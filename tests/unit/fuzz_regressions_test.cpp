// Faults found by the fuzz targets in fuzz/, each kept as the smallest input
// that showed it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "interp/engine.h"
#include "value/error.h"
#include "value/scope.h"
#include "value/text.h"

namespace {

using namespace brix;

// Runs a whole program with a statement budget, as fuzz_run does, in a child
// process that a watchdog ends after a few seconds, and exits with 0 when
// the run ended with the budget's error. A loop the budget cannot stop thus
// fails the test instead of hanging it.
void runOutOfBudgetAndExit(const std::string& program) {
    ::alarm(5);
    interp::setStatementBudget(1000);
    value::Text text{program};
    try {
        value::Scope scope;
        interp::run(interp::prepareProgram(text), &scope, nullptr);
    } catch (const value::BrixError& error) {
        std::_Exit(std::string(error.what()) == "statement budget exhausted" ? 0 : 1);
    }
    std::_Exit(2);
}

// fuzz_run timed out on loops whose body runs no statement at all: the
// budget counted only statements with tokens, and a block of one character,
// or an empty one, is a single empty statement. Every statement a run takes
// must count, or a fuzzed loop runs forever.
TEST(FuzzRegressionsDeathTest, StatementBudgetStopsLoopsWithoutStatements) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* programs[] = {
        "until 1 {}\n",              // an empty block
        "until 1 0\n",               // a one-character body, found as "until (i < 2) 0"
        "until 1 {\n\n}\n",          // a block of empty lines
        "each (0 : 100000) {}\n",    // an empty body for every element
        "until 1 {x = 1}\n",         // an ordinary loop, for comparison
    };
    for (const char* program : programs)
        EXPECT_EXIT(runOutOfBudgetAndExit(program), testing::ExitedWithCode(0), "") << program;
}

} // namespace
