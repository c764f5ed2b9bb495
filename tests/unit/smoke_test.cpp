/*
 * Splits one assignment and expects a single statement of three tokens.
 */
#include <gtest/gtest.h>

#include "split/splitter.h"

TEST(Smoke, SplitsOneStatement) {
    auto statements = brix::split::splitStatements("x = 1");
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0], (brix::split::Statement{"x", "=", "1"}));
}
