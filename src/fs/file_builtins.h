#pragma once

#include "value/value.h"

namespace brix::fs {

// The file and directory builtins. Each takes its own copy of the argument
// scope (the calling convention of every builtin), reads "arg0" (and "arg1"
// where it writes) as text with `render`, performs one operation on the
// file system and wraps the result in a fresh Value. Relative paths are
// resolved against the process working directory, which `_cd` changes for
// everything that runs after it. Paths are used exactly as given: it is
// these builtins' job to open whatever the program names.
//
// Failures come in two kinds. The silent ones are part of the language:
// `_readfile` of a file that cannot be opened gives "", and `_writefile` or
// `_writebinfile` of a file that cannot be created write nothing. Every
// other failure is fatal: it raises std::filesystem::filesystem_error (or
// BrixError for a path that holds a NUL byte, which no file can be named by)
// with a message that names the builtin and the path. That includes a write
// that fails once its file is open (a full disk): the file then keeps its
// old content (see writeWholeFile).

// Every byte of the file, or nothing when it cannot be opened (a path with
// a NUL byte names no file) or yields nothing (a directory).
std::string readWholeFile(const std::string& path);

// _readfile: the text of the file with one trailing line feed dropped (the
// file is read as lines, each joined with a line feed, the last one
// removed). Every other byte is kept. A file that cannot be opened gives "".
value::Value builtinReadFile(value::Scope arguments);

// _writefile: makes the text of "arg1" the whole content of the file "arg0",
// exactly, with no line end added; an existing file is replaced as a whole
// or not at all (writeWholeFile). Silent when the file cannot be created;
// fatal when writing it fails.
value::Value builtinWriteFile(value::Scope arguments);

// _readbinfile: every byte of the file "arg0" as a "bytes" value; an empty
// file gives an empty value. Fatal when the file's size cannot be determined
// (a missing file included). A file that exists but cannot be read gives as
// many zero bytes as its size says, as would a short read for its tail.
value::Value builtinReadBinFile(value::Scope arguments);

// _writebinfile: makes the bytes of "arg1" the whole content of the file
// "arg0", as _writefile does; a value that is not "bytes" has none, so the
// file is left empty. Silent when the file cannot be created; fatal when
// writing it fails.
value::Value builtinWriteBinFile(value::Scope arguments);

// _mkdir: creates the one directory "arg0". An existing directory is no
// error; a missing parent or a non-directory of that name is fatal.
value::Value builtinMkdir(value::Scope arguments);

// _rm: removes "arg0" and, for a directory, everything below it. A path that
// does not exist is no error; anything that cannot be removed is fatal.
value::Value builtinRm(value::Scope arguments);

// _listdir: the names (last path component only) of the entries of the
// directory "arg0", in the order the system enumerates them, without "."
// and "..". Fatal when "arg0" is not a directory that can be read.
value::Value builtinListDir(value::Scope arguments);

// _exists: the integer 1 when "arg0" names anything (links followed), 0 when
// it does not exist. Fatal when its status cannot be determined.
value::Value builtinExists(value::Scope arguments);

// _cd: makes "arg0" the process working directory. Fatal when it cannot be
// entered.
value::Value builtinCd(value::Scope arguments);

// _isdir: the integer 1 when "arg0" (links followed) is a directory, 0 when
// it is anything else or does not exist. Fatal when its status cannot be
// determined.
value::Value builtinIsDir(value::Scope arguments);

// _isfile: the integer 1 when "arg0" (links followed) is a regular file, 0
// when it is anything else (a directory, a FIFO, a device, a socket) or does
// not exist. Fatal when its status cannot be determined. It tells the files
// that can be read whole from those that would block or never end.
value::Value builtinIsFile(value::Scope arguments);

// _whereami: the process working directory as an absolute path, with no
// separator at its end (except the root itself, "/"). Fatal when it cannot
// be determined.
value::Value builtinWhereAmI(value::Scope arguments);

} // namespace brix::fs
