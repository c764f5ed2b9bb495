#pragma once

#include <string>
#include <vector>

namespace brix::split {

// One statement: its tokens, in order. Tokens may be empty.
using Statement = std::vector<std::string>;
// Statements in text order: what the splitter makes of a source text.
using StatementList = std::vector<Statement>;

} // namespace brix::split
