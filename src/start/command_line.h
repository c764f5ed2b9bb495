#pragma once

#include <optional>
#include <span>
#include <string>

namespace brix::start {

// What the command line asks for.
//
//   brix                  runs main.BRIX (or writes the built-in shell there)
//   brix FILE             runs FILE the way main.BRIX is run, writing no file
//   brix --warn [FILE]    the same, reporting the language's silent traps
//   brix --help           the usage text
//   brix --version        the version
//
// Options may stand before or after the file; a file whose name starts with
// "-" is written as "./-name". Anything else (an unknown option, a second
// file, an empty argument) is a usage error.
struct CommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    // The program file to run instead of main.BRIX (Action::Run only).
    std::optional<std::string> program;
    bool warnings = false;
    // Why the command line is not understood (Action::UsageError only).
    std::string problem;
};

// Reads the arguments after the program's own name.
CommandLine parseCommandLine(std::span<const char* const> arguments);

// The two lines of usage that follow the message of a usage error.
std::string usageSynopsis();

// The text that --help writes: the synopsis and what the options do.
std::string usageText();

} // namespace brix::start
