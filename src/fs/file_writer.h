#pragma once

#include <string>
#include <string_view>

namespace brix::fs {

// What became of a whole-file write.
enum class WriteOutcome {
    // The file now holds exactly the bytes given.
    Written,
    // The file could not be opened for writing (a missing folder, a file
    // that may not be written, a directory, a path with a NUL byte): nothing
    // was written and nothing changed. BRIX passes over this silently.
    NotOpened,
};

// Writes `bytes` as the whole content of the file at `path`, so that a
// failure part-way never leaves a mixture of old and new content behind:
//
// - A regular file is written to a temporary file beside it, which then
//   replaces it by a rename: readers see either the old content or the new
//   one, and a failed write leaves the old file as it was. The replacement
//   keeps the old file's permission bits and owner, and a symbolic link
//   stays a link: the file it points to is the one replaced.
// - A file that is not there yet is created and written; a failed write
//   removes it again.
// - Anything that is not a regular file (a device such as /dev/full, a FIFO)
//   is written in place and never replaced.
// - Where no temporary file can be made beside a regular file (a folder
//   that may not be written), or it cannot take the file's name (a file
//   mounted onto its place), the file is written in place.
//
// A write or close that fails once the file is open raises
// std::filesystem::filesystem_error naming `builtin`, the path as given and
// the system's reason; any temporary file is removed first. Nothing is synced
// to the disk: the promise is about failed writes, as on a full disk, not
// about power cuts.
WriteOutcome writeWholeFile(const std::string& path, std::string_view bytes, std::string_view builtin);

} // namespace brix::fs
