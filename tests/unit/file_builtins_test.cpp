/*
 * Checks the file-system builtins from the outside: each test lays out files in a fresh folder,
 * calls a builtin through callBuiltin and compares the returned Value or the state on disk.
 * Fixtures are mostly laid out with writeRaw and outcomes read with contentOf, not with the
 * builtins, so a reader's fault cannot hide a matching one in a writer. Two kinds of error are
 * kept apart: a refusal by the operating system arrives as filesystem_error, while a path with a
 * NUL byte or a missing argument gives BrixError. Reading text and opening a file to write are the
 * exceptions, since a bad path there raises nothing.
 */
#include <gtest/gtest.h>

#include "support/builtin_calls.h"
#include "support/working_folder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "fs/file_builtins.h"
#include "value/error.h"

namespace {

namespace stdfs = std::filesystem;
using brix::value::BuiltinFn;
using brix::value::Scope;
using brix::value::Tag;
using brix::value::Value;
using namespace std::string_literals;

// Taking a std::string keeps embedded NUL bytes, but only if the caller writes the literal with
// the s suffix; a plain literal converts through const char* and ends at its first NUL.
Value text(std::string content) { return brix::testsupport::stringValue(std::move(content)); }
using brix::testsupport::callBuiltin;

using brix::testsupport::contentOf;
using brix::testsupport::writeRaw;

// Names stay in the order of the listing. Directory order is unspecified, so callers that expect
// several names sort the result before comparing it.
std::vector<std::string> listedNames(const Value& list) {
    std::vector<std::string> names;
    for (const auto& item : list.items) {
        EXPECT_EQ(item->typeName, Tag::String);
        names.push_back(item->text.str());
    }
    return names;
}

// Every test runs in a fresh temporary folder that is also the working
// directory, so relative paths are exercised as programs use them. The
// working directory of the test process comes back afterwards.
class FileBuiltins : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this member lives for one test body
    // and names such as "f" can be reused freely between tests.
    brix::testsupport::WorkingFolder folder_{"brix-fs"};
};

TEST_F(FileBuiltins, ReadFileDropsExactlyOneTrailingLineFeed) {
    struct Case {
        std::string content;
        std::string expected;
    };
    // Only the final line feed goes: "x\n\n" keeps its first one, and "a\r\nb\r\n" keeps the
    // carriage return before the dropped one. The last row is not valid UTF-8 and must come back
    // unchanged.
    const Case cases[] = {
        {"x", "x"},
        {"x\n", "x"},
        {"x\n\n", "x\n"},
        {"", ""},
        {"\n", ""},
        {"a\nb", "a\nb"},
        {"a\nb\n", "a\nb"},
        {"a\r\nb\r\n", "a\r\nb\r"},
        {"\r", "\r"},
        {"nul\0inside\n"s, "nul\0inside"s},
        {"\xff\xfe\n", "\xff\xfe"},
    };
    for (const Case& each : cases) {
        writeRaw("f", each.content);
        Value result = callBuiltin(brix::fs::builtinReadFile, {text("f")});
        EXPECT_EQ(result.typeName, Tag::String);
        EXPECT_EQ(result.text.str(), each.expected) << "content " << testing::PrintToString(each.content);
    }
}

// An unreadable path gives the same "" as an empty file, so a program cannot tell the two apart by
// this result. The binary reader throws for "missing" and "folder" instead.
TEST_F(FileBuiltins, ReadFileOfWhatCannotBeOpenedGivesEmptyText) {
    stdfs::create_directory("folder");
    // This file makes the "a\0b" case meaningful: a path cut at the NUL would open "a" and return
    // "secret".
    writeRaw("a", "secret");
    for (const std::string& path : {"missing"s, "folder"s, "missing/x"s, ""s, "a\0b"s}) {
        Value result = callBuiltin(brix::fs::builtinReadFile, {text(path)});
        EXPECT_EQ(result.typeName, Tag::String);
        EXPECT_EQ(result.text.str(), "") << testing::PrintToString(path);
    }
}

TEST_F(FileBuiltins, ReadFileReadsLargeFilesWhole) {
    std::string content;
    // The numbered lines differ from one another, so a block that is lost, doubled or swapped
    // changes the text, which a run of one repeated byte might not show.
    for (int line = 0; content.size() < 3 * 1024 * 1024; ++line)
        content += "line " + std::to_string(line) + "\n";
    writeRaw("big", content);
    Value result = callBuiltin(brix::fs::builtinReadFile, {text("big")});
    // The content ends in a line feed, which the reader drops.
    content.pop_back();
    EXPECT_EQ(result.text.str(), content);
}

TEST_F(FileBuiltins, ReadFileReadsFilesOfUnknownSizeToTheirEnd) {
    // A pipe reports no size: the reader must grow its buffer as it goes.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    // With the line feed this is 300001 bytes, more than a Linux pipe holds by default, so the
    // data cannot arrive in a single read.
    std::string content(300000, 'p');
    content += "\n";
    // Opening a FIFO for reading blocks until a writer opens it, so the two ends need separate
    // processes.
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        std::ofstream("pipe", std::ios::binary) << content;
        // The temporary stream was already flushed and closed at the end of its statement. Leaving
        // with _Exit keeps the child from running the fixture's destructor or the remaining tests.
        std::_Exit(0);
    }
    // The read must come before waitpid: the child cannot finish until its bytes are taken out of
    // the pipe, so waiting first would hang.
    Value result = callBuiltin(brix::fs::builtinReadFile, {text("pipe")});
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(result.text.str(), content.substr(0, content.size() - 1));
}

TEST_F(FileBuiltins, WriteFileWritesTheTextExactlyAndTruncates) {
    callBuiltin(brix::fs::builtinWriteFile, {text("f"), text("abc")});
    EXPECT_EQ(contentOf("f"), "abc");
    // This round trip is exact because "abc" has no trailing line feed; "ab\n\n" would be read
    // back as "ab\n".
    EXPECT_EQ(callBuiltin(brix::fs::builtinReadFile, {text("f")}).text.str(), "abc");

    // The old content has 22 bytes and the new one 4, so a writer that did not truncate would
    // leave a visible tail.
    writeRaw("long", "a much longer content\n");
    Value result = callBuiltin(brix::fs::builtinWriteFile, {text("long"), text("ab\n\n")});
    EXPECT_EQ(result.typeName, Tag::Unspecified);
    EXPECT_EQ(contentOf("long"), "ab\n\n");

    // Writing no bytes still has to create the file.
    callBuiltin(brix::fs::builtinWriteFile, {text("empty"), text("")});
    EXPECT_TRUE(stdfs::exists("empty"));
    EXPECT_EQ(stdfs::file_size("empty"), 0u);
}

TEST_F(FileBuiltins, WriteFileRendersItsArguments) {
    // Neither argument is a string: the path 5 becomes the name "5" and the data 42 becomes the
    // text "42". The binary writer does not render its data this way; a string given to it leaves
    // an empty file.
    callBuiltin(brix::fs::builtinWriteFile, {Value::integer(5), Value::integer(42)});
    EXPECT_EQ(contentOf("5"), "42");
}

// Silence covers paths that cannot be opened for writing. A write that fails after the opening, as
// on /dev/full, raises filesystem_error; the FileWriter tests hold that side.
TEST_F(FileBuiltins, WriteFailuresAreSilent) {
    writeRaw("a", "kept");
    stdfs::create_directory("folder");
    for (BuiltinFn writer : {brix::fs::builtinWriteFile, brix::fs::builtinWriteBinFile}) {
        for (const std::string& path : {"missing/f"s, "folder"s, "a\0b"s}) {
            Value result = callBuiltin(writer, {text(path), text("x")});
            EXPECT_EQ(result.typeName, Tag::Unspecified);
        }
    }
    // A writer does not create the parent folder its path lacks.
    EXPECT_FALSE(stdfs::exists("missing"));
    // The NUL byte must not cut the path down to "a".
    EXPECT_EQ(contentOf("a"), "kept");
}

TEST_F(FileBuiltins, BinaryFilesRoundTripEveryByte) {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    // The tail brings the total to 260 bytes and adds a CR LF pair, a second line feed and a final
    // NUL, which would show newline translation or a cut at the end.
    bytes += "\r\n\n\0"s;
    writeRaw("in", bytes);
    Value read = callBuiltin(brix::fs::builtinReadBinFile, {text("in")});
    EXPECT_EQ(read.typeName, Tag::Bytes);
    EXPECT_EQ(read.byteData().get(), bytes);

    // The Value just read is handed on as it is, so this also shows that the reader's result is
    // valid input for the writer.
    callBuiltin(brix::fs::builtinWriteBinFile, {text("out"), read});
    EXPECT_EQ(contentOf("out"), bytes);
}

TEST_F(FileBuiltins, ReadBinFileGivesExactlyTheFileSize) {
    // The odd three bytes keep the size from being a multiple of a usual block size, and the
    // marked first and last bytes show a lost or shifted edge.
    std::string big(5 * 1024 * 1024 + 3, 'b');
    big[0] = '\0';
    big.back() = '\xff';
    writeRaw("big", big);
    EXPECT_EQ(callBuiltin(brix::fs::builtinReadBinFile, {text("big")}).byteData().get(), big);

    writeRaw("three", "a\0c"s);
    EXPECT_EQ(callBuiltin(brix::fs::builtinReadBinFile, {text("three")}).byteData().get(), "a\0c"s);
}

// An empty file is a valid result here, unlike a missing one, which throws.
TEST_F(FileBuiltins, ReadBinFileOfAnEmptyFileGivesEmptyBytes) {
    writeRaw("empty", "");
    Value result = callBuiltin(brix::fs::builtinReadBinFile, {text("empty")});
    EXPECT_EQ(result.typeName, Tag::Bytes);
    EXPECT_EQ(result.byteData().get(), "");
}

// The wrong type raises no error, yet the old content is lost: the file is emptied.
TEST_F(FileBuiltins, WriteBinFileOfAValueThatIsNotBytesLeavesAnEmptyFile) {
    writeRaw("f", "old content");
    callBuiltin(brix::fs::builtinWriteBinFile, {text("f"), text("not bytes")});
    EXPECT_TRUE(stdfs::exists("f"));
    EXPECT_EQ(contentOf("f"), "");
}

TEST_F(FileBuiltins, ReadBinFileWithoutASizeIsFatal) {
    stdfs::create_directory("folder");
    for (const std::string& path : {"missing"s, "folder"s}) {
        try {
            callBuiltin(brix::fs::builtinReadBinFile, {text(path)});
            // Reached only if the call returned without throwing; ADD_FAILURE records that and
            // lets the loop go on to the next path.
            ADD_FAILURE() << "no error for " << path;
        } catch (const stdfs::filesystem_error& error) {
            // The message has to carry the builtin's name as programs write it, and path1 the path
            // as it was given.
            EXPECT_NE(std::string(error.what()).find("_readbinfile"), std::string::npos) << error.what();
            EXPECT_EQ(error.path1(), path);
        }
    }
    // "a" exists, so a path cut at the NUL would be read successfully and the expected error would
    // not come.
    writeRaw("a", "x");
    EXPECT_THROW(callBuiltin(brix::fs::builtinReadBinFile, {text("a\0b"s)}), brix::value::BrixError);
}

TEST_F(FileBuiltins, MkdirCreatesOneLevel) {
    Value result = callBuiltin(brix::fs::builtinMkdir, {text("d")});
    EXPECT_EQ(result.typeName, Tag::Unspecified);
    EXPECT_TRUE(stdfs::is_directory("d"));
    // An existing directory is fine.
    EXPECT_NO_THROW(callBuiltin(brix::fs::builtinMkdir, {text("d")}));
    // This works because "d" was made above. With its parent missing the same call fails, as "x/y"
    // does in the next test.
    EXPECT_NO_THROW(callBuiltin(brix::fs::builtinMkdir, {text("d/e")}));
    EXPECT_TRUE(stdfs::is_directory("d/e"));
}

TEST_F(FileBuiltins, MkdirFailuresAreFatal) {
    writeRaw("file", "x");
    // Three separate causes: the parent is missing, the name is taken by a regular file, and the
    // parent is a regular file.
    for (const std::string& path : {"x/y"s, "file"s, "file/sub"s}) {
        try {
            callBuiltin(brix::fs::builtinMkdir, {text(path)});
            ADD_FAILURE() << "no error for " << path;
        } catch (const stdfs::filesystem_error& error) {
            EXPECT_EQ(error.path1(), path);
            EXPECT_NE(std::string(error.what()).find("_mkdir"), std::string::npos) << error.what();
        }
    }
    EXPECT_FALSE(stdfs::exists("x"));
    try {
        callBuiltin(brix::fs::builtinMkdir, {text("d\0e"s)});
        ADD_FAILURE() << "no error for a path with a NUL byte";
    } catch (const brix::value::BrixError& error) {
        // The expected text is four characters, d, backslash, 0 and e: the message shows the NUL
        // in escaped form instead of ending at it.
        EXPECT_NE(std::string(error.what()).find("d\\0e"), std::string::npos) << error.what();
    }
    // A path cut at the NUL would have created "d".
    EXPECT_FALSE(stdfs::exists("d"));
}

TEST_F(FileBuiltins, RmRemovesFilesAndWholeTrees) {
    writeRaw("f", "x");
    stdfs::create_directories("tree/a/b");
    writeRaw("tree/a/b/leaf", "x");
    writeRaw("tree/top", "x");
    callBuiltin(brix::fs::builtinRm, {text("f")});
    callBuiltin(brix::fs::builtinRm, {text("tree")});
    EXPECT_FALSE(stdfs::exists("f"));
    EXPECT_FALSE(stdfs::exists("tree"));
    // A missing path is no error.
    EXPECT_NO_THROW(callBuiltin(brix::fs::builtinRm, {text("missing")}));
    EXPECT_NO_THROW(callBuiltin(brix::fs::builtinRm, {text("missing/deeper")}));
}

TEST_F(FileBuiltins, RmOfALinkRemovesTheLinkNotItsTarget) {
    stdfs::create_directory("target");
    writeRaw("target/keep", "x");
    stdfs::create_directory_symlink("target", "link");
    callBuiltin(brix::fs::builtinRm, {text("link")});
    // symlink_status looks at the link itself. A plain exists follows it, and would also give
    // false for a link left behind with its target gone.
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status("link")));
    EXPECT_TRUE(stdfs::exists("target/keep"));
}

TEST_F(FileBuiltins, RmFailuresAreFatal) {
    // The process file system refuses every removal, even the superuser's.
    EXPECT_THROW(callBuiltin(brix::fs::builtinRm, {text("/proc/self/status")}), stdfs::filesystem_error);
    // Permission bits do not hold back the superuser, so the removal below would succeed.
    if (::geteuid() == 0)
        return;
    stdfs::create_directories("locked/inner");
    writeRaw("locked/inner/f", "x");
    // Without the write bit no entry can be taken out of "locked". The folder "inner" is itself
    // writable, so its file may already be gone when the call fails.
    stdfs::permissions("locked", stdfs::perms::owner_read | stdfs::perms::owner_exec);
    EXPECT_THROW(callBuiltin(brix::fs::builtinRm, {text("locked")}), stdfs::filesystem_error);
    // The write bit comes back so that the tree can be deleted after the test.
    stdfs::permissions("locked", stdfs::perms::owner_all);
}

TEST_F(FileBuiltins, RmOfAPathWithANulByteIsFatalAndRemovesNothing) {
    writeRaw("a", "x");
    EXPECT_THROW(callBuiltin(brix::fs::builtinRm, {text("a\0b"s)}), brix::value::BrixError);
    EXPECT_TRUE(stdfs::exists("a"));
}

TEST_F(FileBuiltins, ListDirGivesEntryNamesOnly) {
    // "deeper" must not appear in the listing, which covers one level; the entries "." and ".."
    // are left out too.
    stdfs::create_directories("d/b/deeper");
    writeRaw("d/a", "x");
    writeRaw("d/.hidden", "x");
    Value result = callBuiltin(brix::fs::builtinListDir, {text("d")});
    EXPECT_EQ(result.typeName, Tag::List);
    std::vector<std::string> names = listedNames(result);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a", "b"}));

    stdfs::create_directory("empty");
    EXPECT_TRUE(callBuiltin(brix::fs::builtinListDir, {text("empty")}).items.empty());
    // The working directory by ".": names, not paths.
    names = listedNames(callBuiltin(brix::fs::builtinListDir, {text(".")}));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"d", "empty"}));
}

TEST_F(FileBuiltins, ListDirOfWhatIsNoDirectoryIsFatal) {
    writeRaw("file", "x");
    EXPECT_THROW(callBuiltin(brix::fs::builtinListDir, {text("missing")}), stdfs::filesystem_error);
    EXPECT_THROW(callBuiltin(brix::fs::builtinListDir, {text("file")}), stdfs::filesystem_error);
    // Cut at the NUL this path would be ".", which can be listed.
    EXPECT_THROW(callBuiltin(brix::fs::builtinListDir, {text(".\0x"s)}), brix::value::BrixError);
}

TEST_F(FileBuiltins, ExistsIsDirAndIsFileFollowLinks) {
    stdfs::create_directory("dir");
    writeRaw("file", "x");
    stdfs::create_directory_symlink("dir", "dirlink");
    stdfs::create_symlink("file", "filelink");
    // The link itself is there, but following it finds nothing, so all three answers are 0.
    stdfs::create_symlink("nowhere", "dangling");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    struct Case {
        std::string path;
        int64_t exists;
        int64_t isDirectory;
        int64_t isFile;
    };
    // The columns are exists, isDirectory and isFile. A FIFO or a device exists but is neither of
    // the other two, and "file/inside", which goes through a regular file, counts as absent and is
    // no error.
    const Case cases[] = {
        {"dir", 1, 1, 0},      {"file", 1, 0, 1},     {"missing", 0, 0, 0},     {"dirlink", 1, 1, 0},
        {"filelink", 1, 0, 1}, {"dangling", 0, 0, 0}, {"file/inside", 0, 0, 0}, {".", 1, 1, 0},
        {"fifo", 1, 0, 0},     {"/dev/null", 1, 0, 0},
    };
    for (const Case& each : cases) {
        Value exists = callBuiltin(brix::fs::builtinExists, {text(each.path)});
        Value isDirectory = callBuiltin(brix::fs::builtinIsDir, {text(each.path)});
        Value isFile = callBuiltin(brix::fs::builtinIsFile, {text(each.path)});
        EXPECT_EQ(exists.typeName, Tag::Integer);
        EXPECT_EQ(isDirectory.typeName, Tag::Integer);
        EXPECT_EQ(isFile.typeName, Tag::Integer);
        EXPECT_EQ(exists.intValue, each.exists) << each.path;
        EXPECT_EQ(isDirectory.intValue, each.isDirectory) << each.path;
        EXPECT_EQ(isFile.intValue, each.isFile) << each.path;
    }
}

TEST_F(FileBuiltins, ExistsAndIsDirFailWhenTheStatusIsUnknown) {
    // A link that points at itself has no status to follow.
    stdfs::create_symlink("loop", "loop");
    // Unlike the dangling link above, which answers 0, a loop makes following itself fail, and
    // that is raised instead of being reported as absent.
    EXPECT_THROW(callBuiltin(brix::fs::builtinExists, {text("loop")}), stdfs::filesystem_error);
    EXPECT_THROW(callBuiltin(brix::fs::builtinIsDir, {text("loop")}), stdfs::filesystem_error);
    EXPECT_THROW(callBuiltin(brix::fs::builtinIsFile, {text("loop")}), stdfs::filesystem_error);
    // "." exists, but "." followed by a NUL byte names nothing.
    EXPECT_THROW(callBuiltin(brix::fs::builtinExists, {text(".\0"s)}), brix::value::BrixError);
    EXPECT_THROW(callBuiltin(brix::fs::builtinIsDir, {text(".\0"s)}), brix::value::BrixError);
    EXPECT_THROW(callBuiltin(brix::fs::builtinIsFile, {text(".\0"s)}), brix::value::BrixError);
}

TEST_F(FileBuiltins, CdMovesTheWorkingDirectoryForLaterCalls) {
    Value here = callBuiltin(brix::fs::builtinWhereAmI);
    EXPECT_EQ(here.typeName, Tag::String);
    EXPECT_EQ(here.text.str(), folder_.path().string());

    stdfs::create_directory("sub");
    writeRaw("sub/a", "inside");
    // The same name stands in both folders with different content, so the text read tells which
    // directory a relative path was resolved against.
    writeRaw("a", "outside");
    Value result = callBuiltin(brix::fs::builtinCd, {text("sub")});
    EXPECT_EQ(result.typeName, Tag::Unspecified);
    EXPECT_EQ(callBuiltin(brix::fs::builtinWhereAmI).text.str(), (folder_.path() / "sub").string());
    EXPECT_EQ(callBuiltin(brix::fs::builtinReadFile, {text("a")}).text.str(), "inside");

    callBuiltin(brix::fs::builtinCd, {text("..")});
    EXPECT_EQ(callBuiltin(brix::fs::builtinWhereAmI).text.str(), folder_.path().string());
    EXPECT_EQ(callBuiltin(brix::fs::builtinReadFile, {text("a")}).text.str(), "outside");
}

TEST_F(FileBuiltins, WhereAmIOfTheRootIsTheRoot) {
    callBuiltin(brix::fs::builtinCd, {text("/")});
    EXPECT_EQ(callBuiltin(brix::fs::builtinWhereAmI).text.str(), "/");
}

TEST_F(FileBuiltins, CdFailuresAreFatalAndLeaveTheDirectory) {
    writeRaw("file", "x");
    stdfs::create_directory("sub");
    // An empty path is a failure too, not a way to stay in place.
    for (const std::string& path : {"missing"s, "file"s, ""s}) {
        try {
            callBuiltin(brix::fs::builtinCd, {text(path)});
            ADD_FAILURE() << "no error for " << path;
        } catch (const stdfs::filesystem_error& error) {
            EXPECT_NE(std::string(error.what()).find("_cd"), std::string::npos) << error.what();
        }
    }
    // "sub" exists, so a path cut at the NUL would move there and the check below would see it.
    EXPECT_THROW(callBuiltin(brix::fs::builtinCd, {text("sub\0x"s)}), brix::value::BrixError);
    EXPECT_EQ(stdfs::current_path(), folder_.path());
}

TEST_F(FileBuiltins, WhereAmIOfARemovedDirectoryIsFatal) {
    stdfs::create_directory("gone");
    callBuiltin(brix::fs::builtinCd, {text("gone")});
    // The absolute path is needed because the working directory is already "gone"; the relative
    // name would mean "gone/gone".
    stdfs::remove(folder_.path() / "gone");
    EXPECT_THROW(callBuiltin(brix::fs::builtinWhereAmI), stdfs::filesystem_error);
}

TEST_F(FileBuiltins, MissingArgumentsAreErrors) {
    // builtinWhereAmI is left out because it takes no argument.
    const BuiltinFn pathBuiltins[] = {
        brix::fs::builtinReadFile,  brix::fs::builtinReadBinFile,  brix::fs::builtinMkdir,
        brix::fs::builtinRm,        brix::fs::builtinListDir,      brix::fs::builtinExists,
        brix::fs::builtinCd,        brix::fs::builtinIsDir,        brix::fs::builtinIsFile,
        brix::fs::builtinWriteFile,
        brix::fs::builtinWriteBinFile,
    };
    for (BuiltinFn builtin : pathBuiltins)
        EXPECT_THROW(callBuiltin(builtin), brix::value::BrixError);
    // A writer without content writes nothing, not even an empty file.
    EXPECT_THROW(callBuiltin(brix::fs::builtinWriteFile, {text("f")}), brix::value::BrixError);
    EXPECT_THROW(callBuiltin(brix::fs::builtinWriteBinFile, {text("f")}), brix::value::BrixError);
    // One check serves both writers, since neither call may have created the file.
    EXPECT_FALSE(stdfs::exists("f"));
}

} // namespace
