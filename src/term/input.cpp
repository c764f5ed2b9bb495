#include "term/input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "term/line_editor.h"
#include "term/signals.h"
#include "value/output.h"

namespace brix::term {

namespace {

constexpr size_t blockSize = size_t{1} << 16;
constexpr unsigned char escape = 27;

// How long the rest of an escape sequence may take to arrive after its
// escape byte. A terminal sends a key's sequence in one piece; a lone escape
// byte is the Esc key itself.
constexpr int sequenceTimeoutMilliseconds = 100;
// Longer sequences are no key we know; the cap keeps a stream of parameter
// bytes from being read as one key forever.
constexpr size_t longestSequence = 32;

// How long a terminal may take to answer the request for the cursor's
// position. One that does not answer in time is not asked again.
constexpr int cursorReportTimeoutMilliseconds = 500;

// The state of standard input: the block read last, how much of it is used,
// the second code of a two-code key, and whether the end was met; for lines
// edited at a terminal, the lines entered so far and whether the terminal
// answers the request for the cursor's position.
struct Reader {
    std::string block;
    size_t position = 0;
    size_t filled = 0;
    std::string pendingCodes;
    bool ended = false;
    LineHistory history;
    bool reportsCursor = true;
    // The line that readLine gave last, when it was edited at the terminal
    // and nothing has taken it since (see takeTypedLine).
    std::string typedLine;
    bool typedLineWaiting = false;
};

Reader& reader() {
    static Reader instance;
    return instance;
}

// The input has ended and the program asked for more: the process ends
// normally, its output flushed.
[[noreturn]] void endProcess() {
    std::exit(value::output::finish(0));
}

// Waits until descriptor 0 has something to read, or `timeout` milliseconds
// (negative: no limit). False on timeout or failure.
bool waitReadable(int timeout) {
    for (;;) {
        pollfd request{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&request, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

// Reads once from descriptor 0 into `buffer`: the count of bytes read, or 0
// at the end of input and on any failure (both end what BRIX can read). A
// descriptor left non-blocking by whoever started us is waited on instead of
// being taken for the end.
size_t readSome(char* buffer, size_t size) {
    for (;;) {
        ssize_t count = ::read(STDIN_FILENO, buffer, size);
        if (count >= 0)
            return static_cast<size_t>(count);
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitReadable(-1))
            continue;
        return 0;
    }
}

// Fills the block anew; false at the end of input. Output is flushed first,
// because the read may block.
bool refill(Reader& state) {
    value::output::flush();
    if (state.block.size() < blockSize)
        state.block.resize(blockSize);
    state.position = 0;
    state.filled = readSome(state.block.data(), state.block.size());
    return state.filled > 0;
}

// The next byte of the buffered input, or nothing at its end.
std::optional<unsigned char> bufferedByte(Reader& state) {
    if (state.position == state.filled && !refill(state))
        return std::nullopt;
    return static_cast<unsigned char>(state.block[state.position++]);
}

// Puts bytes that were read from the terminal but are meant for later (keys
// typed while the editor waited for the cursor's position) after the
// buffered ones, so that the next reads take them first.
void keepForLater(Reader& state, std::string_view bytes) {
    if (bytes.empty())
        return;
    std::string kept = state.block.substr(state.position, state.filled - state.position);
    kept.append(bytes);
    state.position = 0;
    state.filled = kept.size();
    kept.resize(std::max(kept.size(), blockSize));
    state.block = std::move(kept);
}

// --- Terminal keys -------------------------------------------------------

// The raw mode, put on again when the process is continued after Ctrl-Z.
termios rawMode;

// What became of a Ctrl-Z while the terminal was raw, for the line editor:
// the process was stopped and continued (the screen may show anything now,
// so the line is drawn anew), or it was not stopped at all (a process group
// without a shell to come back to ignores Ctrl-Z) and only the cursor went to
// the end of the line. The handler also writes a byte into the wake-up pipe,
// because the kernel may resume a wait for a key after the stop instead of
// ending it.
enum Resumption : sig_atomic_t { NotStopped, Continued, StopIgnored };
volatile sig_atomic_t resumption = NotStopped;
volatile sig_atomic_t continueSignalArrived = 0;
std::array<int, 2> wakeUpPipe{-1, -1};

struct sigaction previousStopAction;
bool stopHandlerInstalled = false;

void noteContinueSignal(int) { continueSignalArrived = 1; }

// Ctrl-Z while the terminal is raw: the shell that takes the terminal over
// gets it in its own mode, and the process stops as it would have. When it is
// continued (fg), the raw mode comes back and the editor learns of it.
void stopWithTerminalRestored(int) {
    int savedErrno = errno;
    putTerminalRight();
    struct sigaction ours {};
    ::sigaction(SIGTSTP, &previousStopAction, &ours);
    // SIGCONT comes only if the process really stops.
    struct sigaction onContinue {};
    struct sigaction previousContinue {};
    onContinue.sa_handler = noteContinueSignal;
    sigemptyset(&onContinue.sa_mask);
    continueSignalArrived = 0;
    ::sigaction(SIGCONT, &onContinue, &previousContinue);
    ::raise(SIGTSTP);
    // The signal is blocked while its handler runs; unblocking delivers it,
    // and the process stops right here until it is continued.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::sigaction(SIGCONT, &previousContinue, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
    resumption = continueSignalArrived ? Continued : StopIgnored;
    if (wakeUpPipe[1] >= 0 && ::write(wakeUpPipe[1], "", 1) < 0) {
        // A full pipe wakes the editor all the same.
    }
    errno = savedErrno;
}

// Installs `handler` for `number` unless the process ignores the signal (a
// signal the process ignores stays ignored); keeps the previous action.
bool installHandler(int number, void (*handler)(int), struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN)
        return false;
    ::sigaction(number, &action, nullptr);
    return true;
}

// The terminal in raw, unechoed mode for the life of this guard; its own
// mode comes back on every way out.
class RawTerminal {
public:
    // With Interrupt::Cancels, Ctrl-C reaches the editor as byte 3 instead
    // of interrupting the process; Ctrl-Z and Ctrl-\\ still act.
    explicit RawTerminal(Interrupt interrupt = Interrupt::Ignored) {
        termios ownMode{};
        active_ = ::tcgetattr(STDIN_FILENO, &ownMode) == 0;
        if (!active_)
            return;
        // Before the mode changes, so that a signal that ends the process
        // finds it (see signals.h).
        rememberTerminalMode(ownMode);
        resumption = NotStopped;
        stopHandlerInstalled = installHandler(SIGTSTP, stopWithTerminalRestored, previousStopAction);
        rawMode = ownMode;
        // No line editing, no echo, no Ctrl-V quoting, and Enter as CR (13)
        // the way the Windows console gives it. Ctrl-C still interrupts and
        // Ctrl-Z still stops.
        rawMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
        rawMode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
        rawMode.c_cc[VMIN] = 1;
        rawMode.c_cc[VTIME] = 0;
        if (interrupt == Interrupt::Cancels)
            rawMode.c_cc[VINTR] = _POSIX_VDISABLE;
        // TCSANOW keeps the keys that were typed ahead.
        ::tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
    ~RawTerminal() {
        if (!active_)
            return;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &rememberedTerminalMode());
        forgetTerminalMode();
        if (stopHandlerInstalled)
            ::sigaction(SIGTSTP, &previousStopAction, nullptr);
    }

private:
    bool active_ = false;
};

// One byte from the terminal, waiting at most `timeout` milliseconds
// (negative: no limit); nothing on timeout or at the end.
std::optional<unsigned char> terminalByte(int timeout) {
    if (timeout >= 0 && !waitReadable(timeout))
        return std::nullopt;
    char byte = 0;
    if (readSome(&byte, 1) == 0)
        return std::nullopt;
    return static_cast<unsigned char>(byte);
}

// Whether a byte ends an escape sequence of the "ESC [" kind.
bool isFinalByte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }

// The next byte of a key: one kept in the buffer, else one from the
// terminal within `timeout` milliseconds (see terminalByte).
std::optional<unsigned char> keyByte(Reader& state, int timeout) {
    if (state.position < state.filled)
        return static_cast<unsigned char>(state.block[state.position++]);
    return terminalByte(timeout);
}

// The bytes of one key from the terminal (the buffered bytes first): one
// byte, or the escape sequence that follows an escape byte. Nothing at the
// end of input.
std::optional<std::string> terminalKey(Reader& state) {
    std::optional<unsigned char> first = keyByte(state, -1);
    if (!first)
        return std::nullopt;
    std::string sequence(1, static_cast<char>(*first));
    if (*first != escape)
        return sequence;
    auto more = [&]() {
        std::optional<unsigned char> next = keyByte(state, sequenceTimeoutMilliseconds);
        if (next)
            sequence += static_cast<char>(*next);
        return next;
    };
    std::optional<unsigned char> introducer = more();
    if (introducer == '[') {
        std::optional<unsigned char> next = more();
        if (next == '[')
            more(); // The Linux console's F1 to F5: ESC [ [ A to E.
        while (next && !isFinalByte(*next) && sequence.size() < longestSequence)
            next = more();
    } else if (introducer == 'O') {
        more();
    }
    return sequence;
}

// The code of a key that the Windows console reports as two codes.
constexpr unsigned char cursorKeyPrefix = 224;
constexpr unsigned char functionKeyPrefix = 0;

std::string twoCodes(unsigned char prefix, unsigned char code) {
    return std::string{static_cast<char>(prefix), static_cast<char>(code)};
}

// The key of a cursor-movement final byte (A to D, H, F) or of an F1 to F4
// final byte (P to S); "" for any other byte.
std::string keyOfFinalByte(char finalByte) {
    switch (finalByte) {
    case 'A': return twoCodes(cursorKeyPrefix, 72); // up
    case 'B': return twoCodes(cursorKeyPrefix, 80); // down
    case 'C': return twoCodes(cursorKeyPrefix, 77); // right
    case 'D': return twoCodes(cursorKeyPrefix, 75); // left
    case 'H': return twoCodes(cursorKeyPrefix, 71); // home
    case 'F': return twoCodes(cursorKeyPrefix, 79); // end
    case 'P': return twoCodes(functionKeyPrefix, 59);
    case 'Q': return twoCodes(functionKeyPrefix, 60);
    case 'R': return twoCodes(functionKeyPrefix, 61);
    case 'S': return twoCodes(functionKeyPrefix, 62);
    default: return std::string();
    }
}

// The key of "ESC [ number ~" (modifiers after a ";" are ignored); "" for a
// number that names no key.
std::string keyOfNumber(int number) {
    switch (number) {
    case 1:
    case 7: return twoCodes(cursorKeyPrefix, 71); // home
    case 2: return twoCodes(cursorKeyPrefix, 82); // insert
    case 3: return twoCodes(cursorKeyPrefix, 83); // delete
    case 4:
    case 8: return twoCodes(cursorKeyPrefix, 79); // end
    case 5: return twoCodes(cursorKeyPrefix, 73); // page up
    case 6: return twoCodes(cursorKeyPrefix, 81); // page down
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return twoCodes(functionKeyPrefix, static_cast<unsigned char>(59 + number - 11)); // F1 to F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return twoCodes(functionKeyPrefix, static_cast<unsigned char>(64 + number - 17)); // F6 to F10
    case 23: return twoCodes(cursorKeyPrefix, 133);                                         // F11
    case 24: return twoCodes(cursorKeyPrefix, 134);                                         // F12
    default: return std::string();
    }
}

// The key of the part after "ESC [": parameters (digits and ";") and a final
// byte; "" when it names no key.
std::string keyOfControlSequence(std::string_view body) {
    if (body.size() == 2 && body[0] == '[' && body[1] >= 'A' && body[1] <= 'E')
        return twoCodes(functionKeyPrefix, static_cast<unsigned char>(59 + body[1] - 'A'));
    if (body.empty())
        return std::string();
    char finalByte = body.back();
    std::string_view parameters = body.substr(0, body.size() - 1);
    if (parameters.find_first_not_of("0123456789;") != std::string_view::npos)
        return std::string();
    std::string_view first = parameters.substr(0, parameters.find(';'));
    if (finalByte != '~')
        return keyOfFinalByte(finalByte);
    if (first.empty() || first.size() > 2)
        return std::string();
    int number = 0;
    for (char digit : first)
        number = number * 10 + (digit - '0');
    return keyOfNumber(number);
}

// --- Line editing ------------------------------------------------------

// Lines are edited when a person types them: standard input and standard
// output are both a terminal, and one that understands cursor movement.
bool editsLines() {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        return false;
    const char* terminal = std::getenv("TERM");
    return terminal && *terminal && std::strcmp(terminal, "dumb") != 0;
}

// The terminal's count of columns; 0 when it does not say.
int terminalWidth() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

// Asks the terminal where the cursor is (the column right after the prompt)
// and waits a little for its answer. Keys typed before or after the answer
// are kept for the editor. Nothing when the terminal does not answer; it is
// not asked again in this process then.
std::optional<int> askStartColumn(Reader& state) {
    if (!state.reportsCursor)
        return std::nullopt;
    value::output::write("\x1b[6n");
    value::output::flush();
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(cursorReportTimeoutMilliseconds);
    std::string received;
    std::optional<int> column;
    for (;;) {
        column = takeCursorReport(received);
        if (column)
            break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !waitReadable(static_cast<int>(left)))
            break;
        std::array<char, 256> block;
        size_t count = readSome(block.data(), block.size());
        if (count == 0)
            break;
        received.append(block.data(), count);
    }
    if (!column)
        state.reportsCursor = false;
    keepForLater(state, received);
    return column;
}

// Writes the editor's bytes and notes, for the signal handlers, how to get
// from the cursor to the end of the line. A signal in between would find a
// note that does not fit the screen, so signals wait meanwhile.
void show(std::string_view bytes, const LineEditor& editor) {
    sigset_t signals = endingSignals();
    sigset_t previous;
    sigaddset(&signals, SIGTSTP);
    ::sigprocmask(SIG_BLOCK, &signals, &previous);
    value::output::write(bytes);
    value::output::flush();
    setSignalEpilogue(editor.state() == EditState::Editing ? editor.cursorToEnd() : std::string());
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Waits until a key can be read. When the process was stopped and continued
// meanwhile, the line is drawn anew where the cursor is now; when Ctrl-Z did
// not stop it, the cursor goes back into the line.
void waitForKey(Reader& state, LineEditor& editor) {
    if (wakeUpPipe[0] < 0 && ::pipe2(wakeUpPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        wakeUpPipe = {-1, -1};
    for (;;) {
        if (resumption == Continued) {
            resumption = NotStopped;
            ScreenGeometry geometry{terminalWidth(), askStartColumn(state)};
            show(editor.redrawHere(geometry), editor);
        } else if (resumption == StopIgnored) {
            resumption = NotStopped;
            show(editor.cursorMovedToEnd(), editor);
        }
        if (state.position < state.filled)
            return;
        std::array<pollfd, 2> requests{pollfd{STDIN_FILENO, POLLIN, 0}, pollfd{wakeUpPipe[0], POLLIN, 0}};
        int ready = ::poll(requests.data(), wakeUpPipe[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0 && requests[1].revents != 0) {
            std::array<char, 16> drained;
            while (::read(wakeUpPipe[0], drained.data(), drained.size()) > 0) {
            }
            continue;
        }
        return;
    }
}

// Whether a byte is text to insert, as opposed to a control key or the start
// of an escape sequence.
bool isTextByte(unsigned char byte) { return byte >= 0x20 && byte != 0x7F; }

// Adds to `key`, a text byte, the text bytes that are there already (pasted
// text), so that the editor draws them at once instead of byte by byte. Stops
// before anything else, which stays for the next key.
void takePastedText(Reader& state, std::string& key) {
    constexpr size_t mostAtOnce = 4096;
    while (key.size() < mostAtOnce) {
        if (state.position < state.filled) {
            auto next = static_cast<unsigned char>(state.block[state.position]);
            if (!isTextByte(next))
                return;
            key += static_cast<char>(next);
            ++state.position;
            continue;
        }
        // Byte by byte from the terminal, so that nothing after the text is
        // taken from it before its time.
        std::optional<unsigned char> byte = terminalByte(0);
        if (!byte)
            return;
        if (!isTextByte(*byte)) {
            keepForLater(state, std::string_view(reinterpret_cast<const char*>(&*byte), 1));
            return;
        }
        key += static_cast<char>(*byte);
    }
}

// One line edited at the terminal (see line_editor.h): its text and how
// the editor ended. The terminal is raw while the line is edited and in its
// own mode again afterwards. Finished lines go into the history.
struct EditedLine {
    std::string text;
    EditState how;
};

EditedLine editLine(Reader& state, Interrupt interrupt) {
    RawTerminal raw(interrupt);
    LineEditor editor(state.history, ScreenGeometry{terminalWidth(), askStartColumn(state)}, interrupt);
    // Whatever way the line is left, signals find no stale bytes to write.
    struct EpilogueGuard {
        ~EpilogueGuard() { setSignalEpilogue(std::string_view()); }
    } epilogueGuard;
    for (;;) {
        waitForKey(state, editor);
        std::optional<std::string> key = terminalKey(state);
        if (!key) {
            // The terminal is gone: what was typed is the last line.
            state.ended = true;
            return {editor.text(), EditState::EndOfInput};
        }
        if (key->size() == 1 && isTextByte(static_cast<unsigned char>((*key)[0])))
            takePastedText(state, *key);
        editor.resize(terminalWidth());
        show(editor.press(*key), editor);
        switch (editor.state()) {
        case EditState::Editing: break;
        case EditState::Finished: {
            std::string line = editor.text();
            state.history.add(line);
            return {std::move(line), EditState::Finished};
        }
        case EditState::EndOfInput: state.ended = true; return {std::string(), EditState::EndOfInput};
        case EditState::Cancelled: return {std::string(), EditState::Cancelled};
        }
    }
}

// The next line from the buffered input, as it comes: the bytes up to the
// next line feed, which is dropped; at the end, what came before it.
std::string bufferedLine(Reader& state) {
    std::string line;
    for (;;) {
        if (state.position == state.filled && !refill(state)) {
            state.ended = true;
            return line;
        }
        const char* start = state.block.data() + state.position;
        size_t available = state.filled - state.position;
        const void* lineFeed = std::memchr(start, '\n', available);
        if (lineFeed) {
            size_t length = static_cast<size_t>(static_cast<const char*>(lineFeed) - start);
            line.append(start, length);
            state.position += length + 1;
            return line;
        }
        line.append(start, available);
        state.position = state.filled;
    }
}

// A person types the lines: standard input and output are both a terminal,
// whether or not the lines are edited by brix.
bool atTerminal() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

} // namespace

std::string readLine() {
    Reader& state = reader();
    value::output::flush();
    if (state.ended)
        endProcess();
    state.typedLineWaiting = false;
    std::string line = editsLines() ? editLine(state, Interrupt::Ignored).text : bufferedLine(state);
    if (atTerminal()) {
        state.typedLine = line;
        state.typedLineWaiting = true;
    }
    return line;
}

std::optional<unsigned char> readKeyCode() {
    Reader& state = reader();
    state.typedLineWaiting = false;
    if (!state.pendingCodes.empty()) {
        auto code = static_cast<unsigned char>(state.pendingCodes.front());
        state.pendingCodes.erase(0, 1);
        return code;
    }
    if (state.ended)
        endProcess();
    // Bytes already taken from descriptor 0 come first, terminal or not.
    if (state.position < state.filled || !::isatty(STDIN_FILENO)) {
        std::optional<unsigned char> byte = bufferedByte(state);
        if (!byte)
            state.ended = true;
        return byte;
    }
    // Our choice: whatever was written so far is on the screen while the
    // program waits for a key.
    value::output::flush();
    std::optional<std::string> key;
    {
        RawTerminal raw;
        key = terminalKey(state);
    }
    if (!key) {
        state.ended = true;
        return std::nullopt;
    }
    std::string codes = keyCodes(*key);
    state.pendingCodes = codes.substr(1);
    return static_cast<unsigned char>(codes[0]);
}

std::string keyCodes(std::string_view sequence) {
    // Backspace sends DEL on most terminals; the Windows console gives 8.
    if (sequence == "\x7f")
        return std::string(1, '\b');
    if (sequence.size() >= 3 && sequence[0] == static_cast<char>(escape)) {
        std::string key;
        if (sequence[1] == '[')
            key = keyOfControlSequence(sequence.substr(2));
        else if (sequence[1] == 'O' && sequence.size() == 3)
            key = keyOfFinalByte(sequence[2]);
        if (!key.empty())
            return key;
    }
    return std::string(sequence);
}

bool takeTypedLine(std::string_view text) {
    Reader& state = reader();
    if (!state.typedLineWaiting || text != state.typedLine || !atTerminal())
        return false;
    state.typedLineWaiting = false;
    return true;
}

bool inputEnded() { return reader().ended; }

Continuation readContinuationLine() {
    Reader& state = reader();
    value::output::flush();
    state.typedLineWaiting = false;
    if (state.ended || !atTerminal())
        return {Continuation::Kind::Ended, std::string()};
    if (!editsLines()) {
        // A terminal that brix does not edit on (TERM unset or "dumb") reads
        // the line itself; Ctrl-C there interrupts as always.
        std::string line = bufferedLine(state);
        if (state.ended)
            return {Continuation::Kind::Ended, std::move(line)};
        return {Continuation::Kind::Line, std::move(line)};
    }
    EditedLine line = editLine(state, Interrupt::Cancels);
    switch (line.how) {
    case EditState::Finished: return {Continuation::Kind::Line, std::move(line.text)};
    case EditState::Cancelled: return {Continuation::Kind::Cancelled, std::string()};
    default: return {Continuation::Kind::Ended, std::move(line.text)};
    }
}

void restart() { reader() = Reader(); }

} // namespace brix::term
