#include "fs/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "fs/descriptor.h"

namespace brix::fs {

namespace {

namespace stdfs = std::filesystem;

std::error_code lastError() { return {errno, std::generic_category()}; }

[[noreturn]] void failWrite(std::string_view builtin, const std::string& path, std::error_code reason) {
    throw stdfs::filesystem_error(std::string(builtin) + " cannot write the file", stdfs::path(path), reason);
}

// Writes every byte, or gives the reason of the first write that failed.
std::error_code writeAll(int descriptor, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        // A write that takes nothing would go on taking nothing.
        if (count == 0)
            return std::make_error_code(std::errc::io_error);
        done += static_cast<size_t>(count);
    }
    return {};
}

// Writes every byte and closes the file: the reason of the first of the two
// that failed, or none.
std::error_code writeAndClose(Descriptor& file, std::string_view bytes) {
    std::error_code reason = writeAll(file.get(), bytes);
    std::error_code closing = file.close();
    return reason ? reason : closing;
}

// The folder part of a path ("." for a bare name) and its last component.
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path whose last component names a file that a rename can put in place:
// not empty (as in "" or "dir/"), and not "." or "..".
bool namesAFile(const std::string& path) {
    std::string name = lastComponent(path);
    return !name.empty() && name != "." && name != "..";
}

// Creates a new, empty file beside `target` with a name nothing else uses,
// readable and writable as a new file would be (less the umask); gives its
// path in `temporaryPath`. Closed (not open) when no file can be made there.
Descriptor createTemporaryBeside(const std::string& target, std::string& temporaryPath) {
    static unsigned counter = 0;
    std::string folder = folderOf(target);
    // A long name is shortened, so that the temporary name stays within
    // what a folder entry may hold.
    std::string stem = ".";
    stem += lastComponent(target).substr(0, 64);
    stem += ".brix-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folder + "/" + stem + std::to_string(counter++);
        int descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
            return Descriptor(descriptor);
        if (errno != EEXIST)
            break;
    }
    return Descriptor(-1);
}

// Writes the file where it is: it is opened (created when missing) and
// truncated, then written.
WriteOutcome writeInPlace(const std::string& path, std::string_view bytes, std::string_view builtin) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.isOpen())
        return WriteOutcome::NotOpened;
    std::error_code reason = writeAndClose(file, bytes);
    if (reason)
        failWrite(builtin, path, reason);
    return WriteOutcome::Written;
}

// Creates the file, which was not there, and writes it. A write that fails
// removes the file again: no half-written file stays behind, and there was
// no old content to keep. Gives nullopt when the file appeared meanwhile.
std::optional<WriteOutcome> createNew(const std::string& path, std::string_view bytes, std::string_view builtin) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.isOpen()) {
        if (errno == EEXIST)
            return std::nullopt;
        return WriteOutcome::NotOpened;
    }
    std::error_code reason = writeAndClose(file, bytes);
    if (reason) {
        ::unlink(path.c_str());
        failWrite(builtin, path, reason);
    }
    return WriteOutcome::Written;
}

// Writes `bytes` to a temporary file beside `target` and renames it over
// `target`, whose status is `existing`. Falls back to writing in place when
// no temporary file can be made or given the old file's owner, or when it
// cannot be renamed over `target`.
WriteOutcome replaceByRename(const std::string& path, const std::string& target, const struct stat& existing,
                             std::string_view bytes, std::string_view builtin) {
    std::string temporaryPath;
    Descriptor temporary = createTemporaryBeside(target, temporaryPath);
    if (!temporary.isOpen())
        return writeInPlace(path, bytes, builtin);
    // The owner first: changing it clears set-user-ID and set-group-ID bits,
    // which the mode then puts back.
    bool sameOwner = existing.st_uid == ::geteuid() && existing.st_gid == ::getegid();
    if ((!sameOwner && ::fchown(temporary.get(), existing.st_uid, existing.st_gid) != 0) ||
        ::fchmod(temporary.get(), existing.st_mode & 07777) != 0) {
        // The replacement could not look like the old file, so the old file
        // itself is written.
        temporary.close();
        ::unlink(temporaryPath.c_str());
        return writeInPlace(path, bytes, builtin);
    }
    // Not synced to the disk before the rename: a program that saves its
    // state in a loop would wait for the disk at every save (three times
    // slower here), and the common Linux file systems already write a file
    // renamed over another before the rename itself.
    std::error_code reason = writeAndClose(temporary, bytes);
    if (reason) {
        ::unlink(temporaryPath.c_str());
        failWrite(builtin, path, reason);
    }
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        // The name cannot be taken over (a file mounted onto its place, a
        // sticky folder where the file belongs to another user), but the
        // file may still be written where it is.
        ::unlink(temporaryPath.c_str());
        return writeInPlace(path, bytes, builtin);
    }
    return WriteOutcome::Written;
}

} // namespace

WriteOutcome writeWholeFile(const std::string& path, std::string_view bytes, std::string_view builtin) {
    // A path as the system sees it ends at its first NUL byte: such a text
    // names no file.
    if (path.find('\0') != std::string::npos)
        return WriteOutcome::NotOpened;

    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        // A new file. Anything else (a missing folder, a path ending in "/")
        // is left to open(), which fails as it always did.
        if (errno != ENOENT || !namesAFile(path))
            return writeInPlace(path, bytes, builtin);
        if (std::optional<WriteOutcome> outcome = createNew(path, bytes, builtin))
            return *outcome;
        // It appeared meanwhile: it is replaced like any existing file.
        if (::lstat(path.c_str(), &entry) != 0)
            return writeInPlace(path, bytes, builtin);
    }

    // A symbolic link stays: the file it leads to is the one replaced. A
    // link that leads nowhere (or in a circle) is left to open().
    std::string target = path;
    if (S_ISLNK(entry.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
        if (!resolved)
            return writeInPlace(path, bytes, builtin);
        target = resolved.get();
        if (::stat(target.c_str(), &entry) != 0)
            return writeInPlace(path, bytes, builtin);
    }

    // Devices, FIFOs, sockets and directories are never replaced: opening
    // them writes to them or fails, as it always did.
    if (!S_ISREG(entry.st_mode) || !namesAFile(target))
        return writeInPlace(path, bytes, builtin);

    // A file this process may not write stays as it is, even where its
    // folder would allow replacing it.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return WriteOutcome::NotOpened;

    return replaceByRename(path, target, entry, bytes, builtin);
}

} // namespace brix::fs
