#include "value/output.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace brix::value::output {

namespace {

constexpr size_t blockSize = 1 << 16;

struct Buffer {
    std::string pending;
    bool toTerminal;
    Buffer() : toTerminal(isatty(STDOUT_FILENO) == 1) { pending.reserve(blockSize); }
    ~Buffer() { flush(); }
};

Buffer& buffer() {
    static Buffer instance;
    return instance;
}

} // namespace

void flush() {
    auto& pending = buffer().pending;
    size_t done = 0;
    while (done < pending.size()) {
        ssize_t written = ::write(STDOUT_FILENO, pending.data() + done, pending.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            break; // Output errors are ignored.
        }
        done += static_cast<size_t>(written);
    }
    pending.clear();
}

void write(std::string_view bytes) {
    auto& state = buffer();
    state.pending.append(bytes);
    if (state.pending.size() >= blockSize)
        flush();
}

void write(char byte) {
    auto& state = buffer();
    state.pending.push_back(byte);
    if (state.pending.size() >= blockSize)
        flush();
}

void lineEnd() {
    auto& state = buffer();
    state.pending.push_back('\n');
    if (state.toTerminal || state.pending.size() >= blockSize)
        flush();
}

} // namespace brix::value::output
