/*
 * Reduces the arguments to one CommandLine and holds the usage wording. A single pass gathers
 * flags and the file, stopping at the first argument it cannot accept; the action is chosen only
 * after the pass, so a bad argument outranks --help wherever it stands.
 */
#include "start/command_line.h"

#include <string_view>

namespace brix::start {

CommandLine parseCommandLine(std::span<const char* const> arguments) {
    CommandLine result;
    // Returns a copy of the result, so a --warn read before the bad argument stays set beside the
    // problem.
    auto refuse = [&result](std::string problem) {
        result.action = CommandLine::Action::UsageError;
        result.problem = std::move(problem);
        return result;
    };
    bool help = false;
    bool version = false;
    for (std::string_view argument : arguments) {
        // The empty test has to precede front(), which is undefined on an empty view. A lone "-"
        // is refused as an unknown option.
        if (argument == "--help")
            help = true;
        else if (argument == "--version")
            version = true;
        else if (argument == "--warn")
            result.warnings = true;
        else if (argument.empty())
            return refuse("an empty argument names no program file");
        else if (argument.front() == '-')
            return refuse("unknown option \"" + std::string(argument) + "\"");
        else if (result.program)
            return refuse("only one program file can be run, \"" + std::string(argument) + "\" is one too many");
        else
            result.program = std::string(argument);
    }
    // Help wins over version in either order; a file named beside them stays in program, though
    // the action is not Run.
    if (help)
        result.action = CommandLine::Action::Help;
    else if (version)
        result.action = CommandLine::Action::Version;
    return result;
}

std::string usageSynopsis() {
    return "usage: brix [--warn] [FILE]\n"
           "       brix --help | --version\n";
}

std::string usageText() {
    // The synopsis already ends its last line, so this line feed makes a blank one.
    return usageSynopsis() + "\n"
           "Without FILE, brix runs main.BRIX in the working folder; where there is\n"
           "none, it writes the built-in shell to main.BRIX for the next start.\n"
           "With FILE, it runs that program file the same way and writes no file.\n"
           "\n"
           "  --warn     report the language's silent traps on standard error\n"
           "             (BRIX_WARN=1 in the environment does the same)\n"
           "  --help     show this text\n"
           "  --version  show the version of brix\n";
}

} // namespace brix::start
