// Splits every input into statements and tokens. Besides not crashing, the
// result must keep its promises: at least one statement, each with at least
// one token, no token longer than the text, and exactly what the splitter's
// rules give when they are applied one byte at a time (the same statements,
// or the same parser error). The first statement taken as views, with and
// without a map of the brackets, is the same again; and under the nesting
// limit every form stops alike.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    } catch (const brix::split::NestingError& nestingError) {
        error = nestingError.what();
        return {};
    }
}

// The first statement as views, as one statement of strings.
brix::split::StatementList firstAsViews(std::string_view text, int maxDepth, bool mapped) {
    const brix::split::BracketMap map(mapped ? text : std::string_view());
    const std::vector<std::string_view> views =
        brix::split::splitFirstStatement(text, maxDepth, mapped ? &map : nullptr);
    return {brix::split::Statement(views.begin(), views.end())};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    brix::fuzz::runOrderly([&] {
        std::string error;
        std::string referenceError;
        // No limit on nesting here: the rules taken byte by byte have none.
        const brix::split::StatementList statements =
            outcomeOf([](std::string_view t) { return brix::split::splitStatements(t, 0, INT_MAX); }, text, error);
        const brix::split::StatementList reference = outcomeOf(
            [](std::string_view t) { return brix::testsupport::splitOneByteAtATime(t); }, text, referenceError);
        if (error != referenceError || statements != reference)
            brix::fuzz::unexpectedOutcome("split", "cut otherwise than byte by byte");
        for (bool mapped : {false, true}) {
            std::string firstError;
            const brix::split::StatementList first =
                outcomeOf([&](std::string_view t) { return firstAsViews(t, INT_MAX, mapped); }, text, firstError);
            if (firstError != error || (error.empty() && first.front() != statements.front()))
                brix::fuzz::unexpectedOutcome("split", "first statement as views cut otherwise");
        }
        // Under the nesting limit every form ends the same way.
        std::string limitedError, viewsError, mappedError;
        outcomeOf([](std::string_view t) { return brix::split::splitStatements(t); }, text, limitedError);
        outcomeOf([](std::string_view t) { return firstAsViews(t, brix::split::maxNesting, false); }, text, viewsError);
        outcomeOf([](std::string_view t) { return firstAsViews(t, brix::split::maxNesting, true); }, text, mappedError);
        if (viewsError != limitedError || mappedError != limitedError)
            brix::fuzz::unexpectedOutcome("split", "nesting limit met otherwise");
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
