// Splits every input into statements and tokens. Besides not crashing, the
// result must keep its promises: at least one statement, each with at least
// one token, and no token longer than the text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "orderly.h"
#include "split/splitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    brix::fuzz::runOrderly([&] {
        brix::split::StatementList statements = brix::split::splitStatements(text);
        if (statements.empty())
            brix::fuzz::unexpectedOutcome("split", "no statement");
        size_t bytes = 0;
        for (const auto& statement : statements) {
            if (statement.empty())
                brix::fuzz::unexpectedOutcome("split", "a statement without tokens");
            for (const auto& token : statement)
                bytes += token.size();
        }
        // Tokens only keep bytes of the text; separators and line ends go.
        if (bytes > text.size())
            brix::fuzz::unexpectedOutcome("split", "more token bytes than text");
    });
    return 0;
}
