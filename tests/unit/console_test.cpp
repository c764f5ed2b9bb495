#include <gtest/gtest.h>

#include "support/builtin_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "builtins/console.h"
#include "term/input.h"
#include "term/signals.h"
#include "value/error.h"
#include "value/output.h"

namespace {

using brix::value::BuiltinFn;
using brix::value::Scope;
using brix::value::Tag;
using brix::value::Value;
namespace input = brix::term;
namespace output = brix::value::output;
using namespace std::string_literals;

Value text(std::string content) { return brix::testsupport::stringValue(std::move(content)); }
using brix::testsupport::callBuiltin;

// Everything the descriptor's file holds, read from its start.
std::string fileContent(int descriptor) {
    std::string content;
    char block[4096];
    off_t offset = 0;
    for (ssize_t count; (count = ::pread(descriptor, block, sizeof block, offset)) > 0; offset += count)
        content.append(block, static_cast<size_t>(count));
    return content;
}

// Puts /dev/null on a standard descriptor that the test process was started
// without, so that the helpers below have something to save and restore
// (and a new file cannot land on that number by accident).
int openedStandardDescriptor(int descriptor) {
    if (::fcntl(descriptor, F_GETFD) == -1) {
        int empty = ::open("/dev/null", O_RDWR);
        if (empty >= 0 && empty != descriptor) {
            ::dup2(empty, descriptor);
            ::close(empty);
        }
    }
    return descriptor;
}

// Standard output (descriptor 1) goes to a temporary file while this lives.
class CapturedOutput {
public:
    CapturedOutput() : file_((openedStandardDescriptor(STDOUT_FILENO), std::tmpfile())) {
        output::flush();
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(::fileno(file_), STDOUT_FILENO);
    }
    ~CapturedOutput() {
        output::flush();
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        std::fclose(file_);
    }
    // What reached descriptor 1 so far, without flushing our buffer.
    std::string written() const { return fileContent(::fileno(file_)); }
    // Everything written so far, our buffer flushed first.
    std::string flushed() const {
        output::flush();
        return written();
    }

private:
    std::FILE* file_;
    int saved_ = -1;
};

// Standard input (descriptor 0) reads the given bytes from a file while
// this lives; the reader starts afresh on both sides.
class InputFrom {
public:
    explicit InputFrom(const std::string& content)
        : file_((openedStandardDescriptor(STDIN_FILENO), std::tmpfile())) {
        std::fwrite(content.data(), 1, content.size(), file_);
        std::fflush(file_);
        std::rewind(file_);
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(::fileno(file_), STDIN_FILENO);
        input::restart();
    }
    ~InputFrom() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
        std::fclose(file_);
        input::restart();
    }

private:
    std::FILE* file_;
    int saved_ = -1;
};

// --- print, setcurspos, _beep ---------------------------------------------

TEST(ConsoleOutput, PrintWritesTheTextAndTheChosenLineEnd) {
    struct Case {
        std::vector<Value> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {{text("a"), text("r")}, "a\r"},
        {{text("a"), text("nah")}, "a"},
        {{text("a"), text("n")}, "a\n"},
        {{text("a"), text("x")}, "a\n"},
        {{text("a"), text("R")}, "a\n"},
        {{text("a"), text("")}, "a\n"},
        {{text("a"), text("nah ")}, "a\n"},
        {{text("a"), Value::integer(5)}, "a\n"},
        {{text("a")}, "a\n"},
        {{Value::integer(3)}, "3\n"},
        {{text("")}, "\n"},
        {{text("\x1b[32mok\x1b[0m")}, "\x1b[32mok\x1b[0m\n"},
        {{text("nul\0byte"s), text("nah")}, "nul\0byte"s},
    };
    for (const Case& each : cases) {
        CapturedOutput captured;
        Scope scope;
        for (size_t index = 0; index < each.arguments.size(); ++index)
            scope.set(brix::value::argumentName(index), Value::createCopy(each.arguments[index]));
        Value result = brix::builtins::builtinPrint(scope);
        EXPECT_EQ(result.typeName, Tag::Unspecified);
        EXPECT_EQ(captured.flushed(), each.expected) << testing::PrintToString(each.expected);
    }
}

TEST(ConsoleOutput, PrintWithoutTextIsAnError) {
    CapturedOutput captured;
    EXPECT_THROW(callBuiltin(brix::builtins::builtinPrint), brix::value::BrixError);
    EXPECT_THROW(callBuiltin(brix::builtins::builtinPrint, {}), brix::value::BrixError);
    EXPECT_EQ(captured.flushed(), "");
}

TEST(ConsoleOutput, LineEndModesCompareWholeTexts) {
    EXPECT_EQ(brix::builtins::lineEndFor("r"), brix::builtins::LineEnd::CarriageReturn);
    EXPECT_EQ(brix::builtins::lineEndFor("nah"), brix::builtins::LineEnd::None);
    for (const char* mode : {"", "n", "rr", "Nah", "na", " r"})
        EXPECT_EQ(brix::builtins::lineEndFor(mode), brix::builtins::LineEnd::LineFeed) << mode;
}

TEST(ConsoleOutput, SetCursPosWritesRowThenColumn) {
    struct Case {
        Value column;
        Value row;
        std::string expected;
    };
    const Case cases[] = {
        {Value::integer(10), Value::integer(5), "\x1b[5;10H"},
        {Value::integer(0), Value::integer(-3), "\x1b[-3;0H"},
        {text("7"), text("2"), "\x1b[2;7H"},
        {Value::integer(2147483647), Value::integer(1), "\x1b[1;2147483647H"},
    };
    for (const Case& each : cases) {
        CapturedOutput captured;
        Value result = callBuiltin(brix::builtins::builtinSetCursPos, {each.column, each.row});
        EXPECT_EQ(result.typeName, Tag::Unspecified);
        EXPECT_EQ(captured.flushed(), each.expected);
    }
}

TEST(ConsoleOutput, SetCursPosConvertsTheRowFirst) {
    CapturedOutput captured;
    // The row is converted (and fails) before the missing column is noticed.
    Scope onlyRow;
    onlyRow.set(brix::value::argumentName(1), Value::createCopy(text("not a number")));
    EXPECT_THROW(brix::builtins::builtinSetCursPos(onlyRow), std::invalid_argument);
    EXPECT_THROW(callBuiltin(brix::builtins::builtinSetCursPos, {Value::integer(1)}), brix::value::BrixError);
    EXPECT_EQ(captured.flushed(), "");
}

TEST(ConsoleOutput, BeepWritesOneBell) {
    CapturedOutput captured;
    Value result = callBuiltin(brix::builtins::builtinBeep);
    EXPECT_EQ(result.typeName, Tag::Unspecified);
    EXPECT_EQ(captured.flushed(), "\a");
}

// --- input and getchar without a terminal ---------------------------------

std::string inputLine() {
    Value line = callBuiltin(brix::builtins::builtinInput);
    EXPECT_EQ(line.typeName, Tag::String);
    return line.text.str();
}

std::string getcharText() {
    Value key = callBuiltin(brix::builtins::builtinGetchar);
    EXPECT_EQ(key.typeName, Tag::String);
    return key.text.str();
}

TEST(ConsoleInput, InputGivesLinesWithoutTheirLineFeed) {
    InputFrom lines("hello\n\n  spaced \r\n\0nul\nlast"s);
    EXPECT_EQ(inputLine(), "hello");
    EXPECT_EQ(inputLine(), "");
    EXPECT_EQ(inputLine(), "  spaced \r");
    EXPECT_EQ(inputLine(), "\0nul"s);
    EXPECT_EQ(inputLine(), "last");
}

TEST(ConsoleInput, InputReadsLinesLongerThanItsBuffer) {
    std::string longLine(300000, 'x');
    longLine[70000] = 'y';
    InputFrom lines(longLine + "\nnext\n");
    EXPECT_EQ(inputLine(), longLine);
    EXPECT_EQ(inputLine(), "next");
}

TEST(ConsoleInput, InputFlushesPendingOutputBeforeReading) {
    CapturedOutput captured;
    InputFrom lines("answer\n");
    output::write("prompt? ");
    EXPECT_EQ(inputLine(), "answer");
    EXPECT_EQ(captured.written(), "prompt? ");
}

TEST(ConsoleInput, GetcharAndInputShareOneBuffer) {
    InputFrom lines("ab\ncd\n\xe0z");
    EXPECT_EQ(getcharText(), "a");
    EXPECT_EQ(inputLine(), "b");
    EXPECT_EQ(getcharText(), "c");
    EXPECT_EQ(getcharText(), "d");
    EXPECT_EQ(getcharText(), "\n");
    EXPECT_EQ(getcharText(), "\xe0");
    EXPECT_EQ(inputLine(), "z");
}

// Runs `body` in a child process with the given standard input and its
// standard output in a file, expects the child to end with status 0, and
// gives what it wrote. Each step of `body` writes its result, so the output
// shows how far the child got before input ended it.
std::string outputOfRunEndingInput(const std::string& content, const std::function<void()>& body) {
    openedStandardDescriptor(STDIN_FILENO);
    openedStandardDescriptor(STDOUT_FILENO);
    char path[] = "/tmp/brix-console-XXXXXX";
    int file = ::mkstemp(path);
    EXPECT_GE(file, 0);
    output::flush();
    EXPECT_EXIT(
        {
            InputFrom lines(content);
            ::dup2(file, STDOUT_FILENO);
            body();
            output::write("<no exit>");
            output::flush();
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(0), "");
    std::string written = fileContent(file);
    ::close(file);
    ::unlink(path);
    return written;
}

void echoInput() { output::write("[" + inputLine() + "]"); }
void echoGetchar() { output::write("<" + getcharText() + ">"); }

TEST(ConsoleInputEnd, InputGivesWhatItReadOnceThenEndsTheProcess) {
    auto threeInputs = [] {
        echoInput();
        echoInput();
        echoInput();
    };
    // The last line without a line feed meets the end: the next call exits.
    EXPECT_EQ(outputOfRunEndingInput("x\nlast", threeInputs), "[x][last]");
    // A final line feed is not the end yet: the call after it meets the end
    // with nothing read.
    EXPECT_EQ(outputOfRunEndingInput("x\n", threeInputs), "[x][]");
    EXPECT_EQ(outputOfRunEndingInput("", threeInputs), "[]");
}

TEST(ConsoleInputEnd, GetcharGivesNothingOnceThenEndsTheProcess) {
    EXPECT_EQ(outputOfRunEndingInput("ab",
                                     [] {
                                         echoGetchar();
                                         echoGetchar();
                                         echoGetchar();
                                         echoGetchar();
                                     }),
              "<a><b><>");
    // Once either builtin has met the end, the other one ends the process.
    EXPECT_EQ(outputOfRunEndingInput("q",
                                     [] {
                                         echoInput();
                                         echoGetchar();
                                     }),
              "[q]");
    EXPECT_EQ(outputOfRunEndingInput("",
                                     [] {
                                         echoGetchar();
                                         echoInput();
                                     }),
              "<>");
}

TEST(ConsoleInputEnd, PendingOutputIsWrittenBeforeTheProcessEnds) {
    EXPECT_EQ(outputOfRunEndingInput("",
                                     [] {
                                         inputLine();
                                         output::write("unflushed");
                                         inputLine();
                                     }),
              "unflushed");
}

// --- keys from a terminal --------------------------------------------------

std::string codes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

TEST(TerminalKeys, SequencesBecomeTheConsoleCodes) {
    struct Case {
        std::string sequence;
        std::string expected;
    };
    const Case cases[] = {
        {"A", "A"},
        {"\r", "\r"},
        {"\x7f", "\b"},
        {"\x1b", "\x1b"},
        {"\x1b[A", codes({224, 72})},
        {"\x1b[B", codes({224, 80})},
        {"\x1b[C", codes({224, 77})},
        {"\x1b[D", codes({224, 75})},
        {"\x1bOA", codes({224, 72})},
        {"\x1bOD", codes({224, 75})},
        {"\x1b[H", codes({224, 71})},
        {"\x1b[F", codes({224, 79})},
        {"\x1bOH", codes({224, 71})},
        {"\x1bOF", codes({224, 79})},
        {"\x1b[1~", codes({224, 71})},
        {"\x1b[7~", codes({224, 71})},
        {"\x1b[4~", codes({224, 79})},
        {"\x1b[8~", codes({224, 79})},
        {"\x1b[2~", codes({224, 82})},
        {"\x1b[3~", codes({224, 83})},
        {"\x1b[5~", codes({224, 73})},
        {"\x1b[6~", codes({224, 81})},
        {"\x1bOP", codes({0, 59})},
        {"\x1bOS", codes({0, 62})},
        {"\x1b[11~", codes({0, 59})},
        {"\x1b[15~", codes({0, 63})},
        {"\x1b[17~", codes({0, 64})},
        {"\x1b[21~", codes({0, 68})},
        {"\x1b[[A", codes({0, 59})},
        {"\x1b[[E", codes({0, 63})},
        {"\x1b[23~", codes({224, 133})},
        {"\x1b[24~", codes({224, 134})},
        // Modifiers are ignored: Ctrl-Up is Up, Shift-Delete is Delete.
        {"\x1b[1;5A", codes({224, 72})},
        {"\x1b[3;2~", codes({224, 83})},
        {"\x1b[1;2P", codes({0, 59})},
        // Sequences of no known key come through as they are.
        {"\x1b[99~", "\x1b[99~"},
        {"\x1b[16~", "\x1b[16~"},
        {"\x1b[Z", "\x1b[Z"},
        {"\x1b[?1A", "\x1b[?1A"},
        {"\x1bx", "\x1bx"},
        {"\x1bOx", "\x1bOx"},
        {"\x1b[", "\x1b["},
        {"\x1b[~", "\x1b[~"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(input::keyCodes(each.sequence), each.expected) << testing::PrintToString(each.sequence);
}

// A pseudo-terminal whose slave side is standard input while this lives.
class TerminalInput {
public:
    TerminalInput() {
        openedStandardDescriptor(STDIN_FILENO);
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        const char* name = ::ptsname(master_);
        slave_ = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
        if (slave_ < 0)
            return;
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(slave_, STDIN_FILENO);
        input::restart();
    }
    ~TerminalInput() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDIN_FILENO);
            ::close(saved_);
            input::restart();
        }
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    bool ready() const { return saved_ >= 0; }
    int master() const { return master_; }
    int slave() const { return slave_; }

    // Waits (a few seconds at most) until the terminal's line editing is
    // off (`raw`) or on again.
    bool waitForMode(bool raw) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            termios mode{};
            if (::tcgetattr(slave_, &mode) == 0 && ((mode.c_lflag & ICANON) == 0) == raw)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Types each key as a person at the keyboard would: once the codes of
    // the keys before it have all been taken (`taken` counts the calls of
    // getchar) and getchar has put the terminal in raw mode for it.
    std::thread typeKeys(std::vector<std::string> keys, const std::atomic<size_t>& taken) const {
        return std::thread([this, keys = std::move(keys), &taken] {
            size_t codesBefore = 0;
            for (const std::string& key : keys) {
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (taken < codesBefore && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (!waitForMode(true) || ::write(master_, key.data(), key.size()) < 0)
                    return;
                codesBefore += input::keyCodes(key).size();
            }
        });
    }

private:
    int master_ = -1;
    int slave_ = -1;
    int saved_ = -1;
};

unsigned keyCode() {
    std::optional<unsigned char> code = input::readKeyCode();
    EXPECT_TRUE(code.has_value());
    return code.value_or(0);
}

TEST(TerminalKeys, GetcharReadsOneKeyRawAndRestoresTheTerminal) {
    TerminalInput terminal;
    if (!terminal.ready())
        GTEST_SKIP() << "no pseudo-terminal available";
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal.slave(), &before), 0);

    std::atomic<size_t> taken{0};
    std::thread typist = terminal.typeKeys({"A", "\x1b[A", "\r", "\x7f", "\x1b[15~", "\x1b", "\x1bx"}, taken);
    std::vector<unsigned> got;
    for (int count = 0; count < 10; ++count) {
        got.push_back(keyCode());
        ++taken;
    }
    typist.join();
    EXPECT_EQ(got, (std::vector<unsigned>{'A', 224, 72, 13, 8, 0, 63, 27, 27, 'x'}));

    termios after{};
    ASSERT_EQ(::tcgetattr(terminal.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    // Nothing was echoed back to the terminal.
    pollfd echoed{terminal.master(), POLLIN, 0};
    EXPECT_EQ(::poll(&echoed, 1, 0), 0);
}

// Every signal that ends the process while getchar waits puts the terminal
// back in its own mode, and the process still ends by that signal.
TEST(TerminalKeys, ASignalDuringTheReadRestoresTheTerminal) {
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(strsignal(number));
        TerminalInput terminal;
        if (!terminal.ready())
            GTEST_SKIP() << "no pseudo-terminal available";
        output::flush();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            brix::term::installEndingSignalHandlers();
            brix::term::unblockEndingSignals();
            input::readKeyCode();
            std::_Exit(3);
        }
        ASSERT_TRUE(terminal.waitForMode(true));
        ::kill(child, number);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
        termios after{};
        ASSERT_EQ(::tcgetattr(terminal.slave(), &after), 0);
        EXPECT_NE(after.c_lflag & ICANON, 0u);
        EXPECT_NE(after.c_lflag & ECHO, 0u);
    }
}

} // namespace
