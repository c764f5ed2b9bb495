#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "interp/warnings.h"
#include "start/command_line.h"
#include "start/entry.h"
#include "start/leave.h"
#include "term/signals.h"
#include "value/output.h"

namespace {

// Whether the environment asks for warnings: BRIX_WARN=1.
bool warningsFromEnvironment() {
    const char* setting = std::getenv("BRIX_WARN");
    return setting && std::strcmp(setting, "1") == 0;
}

void writeStandardError(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// Why the program file cannot be run ("" when it can): checked before brix
// writes anything, so that a mistyped name leaves no output behind.
std::string unreadableReason(const std::string& path) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::strerror(errno);
    struct stat status {};
    bool directory = ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
    ::close(descriptor);
    return directory ? "it is a directory" : "";
}

} // namespace

// brix runs main.BRIX in the working directory, or on a first start writes
// the built-in shell there; `brix FILE` runs that file instead (see
// start/command_line.h).
int main(int argc, char** argv) {
    using brix::start::CommandLine;
    CommandLine commandLine =
        brix::start::parseCommandLine(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
    switch (commandLine.action) {
    case CommandLine::Action::UsageError:
        writeStandardError("brix: " + commandLine.problem + "\n" + brix::start::usageSynopsis());
        return 2;
    case CommandLine::Action::Help: {
        std::string usage = brix::start::usageText();
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    case CommandLine::Action::Version: std::fputs("brix " BRIX_VERSION "\n", stdout); return 0;
    case CommandLine::Action::Run: break;
    }
    brix::interp::warningsEnabled = commandLine.warnings || warningsFromEnvironment();
    if (commandLine.program) {
        std::string reason = unreadableReason(*commandLine.program);
        if (!reason.empty()) {
            writeStandardError("brix: error: cannot read the program file \"" + *commandLine.program + "\": " + reason +
                               "\n");
            return 1;
        }
        brix::start::runProgramFileInstead(*commandLine.program);
    }
    // From here on a signal that ends brix first writes out what BRIX printed
    // and puts the terminal right (see term/signals.h).
    brix::term::installEndingSignalHandlers();
    int status = brix::start::runOnLargeStack();
    // Leave at once: the values still alive need no tidying up.
    brix::start::leaveNow(brix::value::output::finish(status));
}
