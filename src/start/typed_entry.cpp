#include "start/typed_entry.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "interp/engine.h"
#include "interp/failure.h"
#include "split/splitter.h"
#include "start/entry.h"
#include "term/input.h"
#include "value/output.h"

namespace brix::start {

using namespace value;

namespace {

constexpr std::string_view continuationPrompt = "... ";

// Whether the splitter would stop at the end of `entry` with something still
// open. Only then does it raise its error, so a balanced entry runs as is.
bool leftOpen(const std::string& entry) {
    try {
        split::splitStatements(entry);
        return false;
    } catch (const split::ParserError&) {
        return true;
    }
}

// The input has ended at the shell's prompt: brix ends as it would at its
// next `input`, but on a fresh line and without showing the prompt again.
[[noreturn]] void leaveShell() {
    output::write("\n");
    std::exit(output::finish(0));
}

// A typed entry has no file and line to name: the user has just typed it.
void reportError(const std::string& message) {
    output::flush();
    std::string line = errorLine(message, false);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    interp::StatementGuard::errorHandled();
}

} // namespace

void runExecText(const Text& text, Scope* visible, Scope* definition) {
    if (!term::takeTypedLine(text.view())) {
        interp::runText(text, visible, definition);
        return;
    }
    std::string entry(text.view());
    if (entry.empty() && term::inputEnded())
        leaveShell();
    while (leftOpen(entry)) {
        output::write(continuationPrompt);
        term::Continuation more = term::readContinuationLine();
        switch (more.kind) {
        case term::Continuation::Kind::Line: break;
        case term::Continuation::Kind::Cancelled: return;
        case term::Continuation::Kind::Ended: leaveShell();
        }
        entry += '\n';
        entry += more.text;
    }
    try {
        interp::runText(Text(std::move(entry)), visible, definition);
    } catch (const split::ParserError& error) {
        // Text split only while the entry runs (a block, a function body).
        reportError(error.message());
    } catch (const std::exception& error) {
        reportError(error.what());
    }
}

} // namespace brix::start
