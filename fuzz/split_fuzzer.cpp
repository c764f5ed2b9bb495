// Splits every input into statements and tokens. Besides not crashing, the
// result must keep its promises: at least one statement, each with at least
// one token, no token longer than the text, and exactly what the splitter's
// rules give when they are applied one byte at a time (the same statements,
// or the same parser error).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "orderly.h"
#include "split/splitter.h"
#include "support/reference_splitter.h"

namespace {

// The statements of `split(text)`, or the parser error's message in `error`.
template <class Split>
brix::split::StatementList outcomeOf(Split split, std::string_view text, std::string& error) {
    try {
        return split(text);
    } catch (const brix::split::ParserError& parserError) {
        error = parserError.message();
        return {};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    brix::fuzz::runOrderly([&] {
        std::string error;
        std::string referenceError;
        const brix::split::StatementList statements =
            outcomeOf([](std::string_view t) { return brix::split::splitStatements(t); }, text, error);
        const brix::split::StatementList reference = outcomeOf(
            [](std::string_view t) { return brix::testsupport::splitOneByteAtATime(t); }, text, referenceError);
        if (error != referenceError || statements != reference)
            brix::fuzz::unexpectedOutcome("split", "cut otherwise than byte by byte");
        if (!error.empty())
            return;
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
