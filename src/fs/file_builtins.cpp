#include "fs/file_builtins.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "builtins/arguments.h"
#include "fs/descriptor.h"
#include "fs/file_writer.h"
#include "value/convert.h"
#include "value/error.h"

namespace brix::fs {

using value::Value;

namespace {

namespace stdfs = std::filesystem;

// Reads are done in blocks of this size when the file's size is unknown.
constexpr size_t readBlock = size_t{1} << 16;

// A path as the system sees it ends at its first NUL byte, so a path text that
// holds one would quietly name a different file. Such a text names no file.
bool holdsNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// The path as it can be shown in a one-line message: a NUL byte is written
// as \0 so that the message is not cut short at it.
std::string shownPath(std::string_view path) {
    std::string shown;
    for (char byte : path) {
        if (byte == '\0')
            shown += "\\0";
        else
            shown += byte;
    }
    return shown;
}

// Every fatal failure of these builtins goes through here, so the messages
// read alike: the builtin, what it could not do, the system's reason and the
// path.
[[noreturn]] void fail(std::string_view builtin, std::string_view action, const std::string& path,
                       std::error_code reason) {
    throw stdfs::filesystem_error(std::string(builtin) + " " + std::string(action), stdfs::path(path), reason);
}

// The path argument of a builtin whose failures are fatal. A path that holds
// a NUL byte is refused here, before the system could see a shorter one.
std::string fatalPathArgument(const value::Scope& arguments, std::string_view builtin) {
    std::string path = builtins::textArgument(arguments, 0, builtin);
    if (holdsNul(path))
        throw value::BrixError(std::string(builtin) + ": the path \"" + shownPath(path) +
                               "\" holds a NUL byte and names no file");
    return path;
}

// Opens a file for reading; a path with a NUL byte opens nothing.
Descriptor openForReading(const std::string& path) {
    if (holdsNul(path))
        return Descriptor(-1);
    return Descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// Reads into bytes [0, size) of `buffer` until it is full, the file ends or
// a read fails; returns how many bytes arrived.
size_t readInto(int descriptor, char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t count = ::read(descriptor, buffer + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += static_cast<size_t>(count);
    }
    return done;
}

// Everything the descriptor yields until its end or its first failed read
// (a directory, for one, yields nothing). Regular files are read in one
// block of their size; other files grow the buffer as they go.
std::string readAll(int descriptor) {
    size_t capacity = readBlock;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        // One byte more than the size, so that the end shows at once.
        capacity = static_cast<size_t>(status.st_size) + 1;
    std::string data(capacity, '\0');
    size_t used = 0;
    for (;;) {
        size_t count = readInto(descriptor, data.data() + used, data.size() - used);
        used += count;
        if (used < data.size())
            break;
        data.resize(data.size() * 2);
    }
    data.resize(used);
    return data;
}

// The status of the path with links followed, for `_exists` and `_isdir`: a
// path that does not exist is an answer, any other failure is fatal.
stdfs::file_type statusType(const std::string& path, std::string_view builtin) {
    std::error_code reason;
    stdfs::file_status status = stdfs::status(path, reason);
    if (status.type() == stdfs::file_type::not_found)
        return stdfs::file_type::not_found;
    if (reason)
        fail(builtin, "cannot determine the status of", path, reason);
    return status.type();
}

} // namespace

std::string readWholeFile(const std::string& path) {
    Descriptor file = openForReading(path);
    return file.isOpen() ? readAll(file.get()) : std::string();
}

Value builtinReadFile(value::Scope arguments) {
    // 1. The path; a file that cannot be opened simply has no lines.
    std::string path = builtins::textArgument(arguments, 0, "_readfile");
    Descriptor file = openForReading(path);
    if (!file.isOpen())
        return Value::string(std::string());
    // 2.-4. Joining the file's lines with line feeds and dropping the last
    // one gives the text itself, less one line feed where it ends in one.
    std::string text = readAll(file.get());
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return Value::string(std::move(text));
}

Value builtinWriteFile(value::Scope arguments) {
    std::string path = builtins::textArgument(arguments, 0, "_writefile");
    std::string content = builtins::textArgument(arguments, 1, "_writefile");
    writeWholeFile(path, content, "_writefile");
    return Value();
}

Value builtinReadBinFile(value::Scope arguments) {
    // 1.-2. The size comes from the file's status, not from reading it; a
    // size that cannot be determined (a missing file) is fatal.
    std::string path = fatalPathArgument(arguments, "_readbinfile");
    std::error_code reason;
    uintmax_t size = stdfs::file_size(path, reason);
    if (reason)
        fail("_readbinfile", "cannot determine the size of", path, reason);
    // 3. An empty file gives an empty value.
    if (size == 0)
        return Value::bytes(std::string());
    // 4. Exactly `size` bytes: a read that stops short (or a file that
    // cannot be opened) leaves the rest zero.
    std::string data(static_cast<size_t>(size), '\0');
    Descriptor file = openForReading(path);
    if (file.isOpen())
        readInto(file.get(), data.data(), data.size());
    return Value::bytes(std::move(data));
}

Value builtinWriteBinFile(value::Scope arguments) {
    std::string path = builtins::textArgument(arguments, 0, "_writebinfile");
    std::string data = value::asBytes(builtins::requireArgument(arguments, 1, "_writebinfile"));
    writeWholeFile(path, data, "_writebinfile");
    return Value();
}

Value builtinMkdir(value::Scope arguments) {
    std::string path = fatalPathArgument(arguments, "_mkdir");
    std::error_code reason;
    // An existing directory gives false and no error; a non-directory of the
    // same name gives an error.
    stdfs::create_directory(path, reason);
    if (reason)
        fail("_mkdir", "cannot create the directory", path, reason);
    return Value();
}

Value builtinRm(value::Scope arguments) {
    std::string path = fatalPathArgument(arguments, "_rm");
    std::error_code reason;
    // A missing path removes nothing and reports no error. Links are removed,
    // never followed.
    stdfs::remove_all(path, reason);
    if (reason)
        fail("_rm", "cannot remove", path, reason);
    return Value();
}

Value builtinListDir(value::Scope arguments) {
    // 1. One level of the directory.
    std::string path = fatalPathArgument(arguments, "_listdir");
    std::error_code reason;
    stdfs::directory_iterator entries(path, reason);
    if (reason)
        fail("_listdir", "cannot list the directory", path, reason);
    // 2.-3. One string per entry, its last component only; the iterator
    // never yields "." or "..".
    Value result = Value::list();
    auto& items = result.items.mutate();
    while (entries != stdfs::directory_iterator()) {
        items.push_back(Value::createCopy(Value::string(entries->path().filename().string())));
        entries.increment(reason);
        if (reason)
            fail("_listdir", "cannot go on listing the directory", path, reason);
    }
    return result;
}

Value builtinExists(value::Scope arguments) {
    std::string path = fatalPathArgument(arguments, "_exists");
    return Value::integer(statusType(path, "_exists") != stdfs::file_type::not_found ? 1 : 0);
}

Value builtinCd(value::Scope arguments) {
    std::string path = fatalPathArgument(arguments, "_cd");
    std::error_code reason;
    stdfs::current_path(path, reason);
    if (reason)
        fail("_cd", "cannot enter the directory", path, reason);
    return Value();
}

Value builtinIsDir(value::Scope arguments) {
    std::string path = fatalPathArgument(arguments, "_isdir");
    return Value::integer(statusType(path, "_isdir") == stdfs::file_type::directory ? 1 : 0);
}

Value builtinIsFile(value::Scope arguments) {
    std::string path = fatalPathArgument(arguments, "_isfile");
    return Value::integer(statusType(path, "_isfile") == stdfs::file_type::regular ? 1 : 0);
}

Value builtinWhereAmI(value::Scope) {
    std::error_code reason;
    stdfs::path here = stdfs::current_path(reason);
    if (reason)
        throw stdfs::filesystem_error("_whereami cannot determine the working directory", reason);
    return Value::string(here.string());
}

} // namespace brix::fs
