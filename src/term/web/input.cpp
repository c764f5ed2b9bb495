#include "term/input.h"

#include <emscripten.h>

#include <cstdlib>

#include "start/leave.h"
#include "value/output.h"

// Standard input in the browser: the page (or a host script under Node) gives
// brix its lines and keys through `Module.brixHost` (see web/README.md):
//
//   readLine()  the next line without its line feed, or null at the end of
//               input;
//   readKey()   the next getchar code (0 to 255), or -1 at the end of input;
//   typed       true when a person types the lines (the page's line field),
//               false for scripted input;
//   lineCutByEnd()  true when the line readLine gave last had no line feed:
//               the input ended right after it.
//
// Both wait as a read of standard input does: in the page, brix runs in a
// worker of its own, which blocks until the page answers (the page itself
// never waits). What brix printed so far is handed over before every wait.

namespace brix::term {

namespace {

EM_JS(char*, hostReadLine, (), {
    const line = Module.brixHost.readLine();
    if (line === null || line === undefined)
        return 0;
    return allocateUTF8(line);
});

EM_JS(int, hostReadKey, (), { return Module.brixHost.readKey(); });

EM_JS(int, hostLinesAreTyped, (), { return Module.brixHost.typed ? 1 : 0; });

EM_JS(int, hostLineCutByEnd, (), { return Module.brixHost.lineCutByEnd && Module.brixHost.lineCutByEnd() ? 1 : 0; });

struct Reader {
    bool ended = false;
    std::string typedLine;
    bool typedLineWaiting = false;
};

Reader& reader() {
    static Reader instance;
    return instance;
}

// The input has ended and the program asked for more: brix ends normally.
[[noreturn]] void endProcess() { start::leaveNow(value::output::finish(0)); }

// The next line from the host; nothing at the end of input.
std::optional<std::string> nextLine() {
    value::output::flush();
    char* line = hostReadLine();
    if (!line)
        return std::nullopt;
    std::string text(line);
    std::free(line);
    return text;
}

} // namespace

std::string readLine() {
    Reader& state = reader();
    if (state.ended)
        endProcess();
    state.typedLineWaiting = false;
    std::optional<std::string> line = nextLine();
    if (!line) {
        state.ended = true;
        return std::string();
    }
    // The call that meets the end marks it, as with a pipe.
    if (hostLineCutByEnd())
        state.ended = true;
    if (hostLinesAreTyped()) {
        state.typedLine = *line;
        state.typedLineWaiting = true;
    }
    return *line;
}

std::optional<unsigned char> readKeyCode() {
    Reader& state = reader();
    state.typedLineWaiting = false;
    if (state.ended)
        endProcess();
    value::output::flush();
    int code = hostReadKey();
    if (code < 0) {
        state.ended = true;
        return std::nullopt;
    }
    return static_cast<unsigned char>(code);
}

std::string keyCodes(std::string_view sequence) { return std::string(sequence); }

bool takeTypedLine(std::string_view text) {
    Reader& state = reader();
    if (!state.typedLineWaiting || text != state.typedLine)
        return false;
    state.typedLineWaiting = false;
    return true;
}

bool inputEnded() { return reader().ended; }

Continuation readContinuationLine() {
    Reader& state = reader();
    state.typedLineWaiting = false;
    if (state.ended || !hostLinesAreTyped())
        return {Continuation::Kind::Ended, std::string()};
    std::optional<std::string> line = nextLine();
    if (!line) {
        state.ended = true;
        return {Continuation::Kind::Ended, std::string()};
    }
    return {Continuation::Kind::Line, std::move(*line)};
}

void restart() { reader() = Reader(); }

} // namespace brix::term
