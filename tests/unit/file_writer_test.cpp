#include <gtest/gtest.h>

#include "support/builtin_calls.h"
#include "support/working_folder.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fs/file_builtins.h"
#include "fs/file_writer.h"

// How _writefile and _writebinfile write: a file is replaced whole or not at
// all, a failed write is an error, and what is not a regular file is
// written in place.
namespace {

namespace stdfs = std::filesystem;
using brix::fs::WriteOutcome;
using brix::testsupport::callBuiltin;
using brix::value::BuiltinFn;
using brix::value::Value;
using namespace std::string_literals;

Value text(std::string content) { return brix::testsupport::stringValue(std::move(content)); }

using brix::testsupport::contentOf;
using brix::testsupport::writeRaw;

std::vector<std::string> entriesOf(const stdfs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Both writing builtins with a value each writes as `content`.
struct Writer {
    const char* name;
    BuiltinFn builtin;
    Value (*data)(const std::string& content);
};
const Writer writers[] = {
    {"_writefile", brix::fs::builtinWriteFile, [](const std::string& content) { return text(content); }},
    {"_writebinfile", brix::fs::builtinWriteBinFile,
     [](const std::string& content) { return Value::bytes(std::string(content)); }},
};

class FileWriter : public ::testing::Test {
protected:
    // The mounts go before the folder they stand in.
    void TearDown() override {
        for (auto mounted = mounts_.rbegin(); mounted != mounts_.rend(); ++mounted)
            ::umount2(mounted->c_str(), MNT_DETACH);
    }
    // Mounts a tmpfs of `bytes` bytes on the new folder `where`; false where
    // this process may not mount (the test is then skipped).
    bool mountSmallDisk(const std::string& where, size_t bytes) {
        stdfs::create_directory(where);
        std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        mounts_.push_back(stdfs::absolute(where).string());
        return true;
    }
    bool bindMount(const std::string& source, const std::string& where) {
        if (::mount(source.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        mounts_.push_back(stdfs::absolute(where).string());
        return true;
    }
    brix::testsupport::WorkingFolder folder_{"brix-writer"};
    std::vector<std::string> mounts_;
};

TEST_F(FileWriter, AFailedWriteIsAnErrorNamingTheFileAndTheReason) {
    if (!stdfs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        try {
            callBuiltin(writer.builtin, {text("/dev/full"), writer.data("some bytes")});
            ADD_FAILURE() << "writing to /dev/full succeeded";
        } catch (const stdfs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::errc::no_space_on_device);
            EXPECT_NE(std::string(error.what()).find(writer.name), std::string::npos) << error.what();
            EXPECT_EQ(error.path1(), "/dev/full");
        }
        // Nothing to write is no failure, even there.
        EXPECT_NO_THROW(callBuiltin(writer.builtin, {text("/dev/full"), writer.data("")}));
    }
}

TEST_F(FileWriter, AFullDiskLeavesTheOldFileWholeAndNoTemporaryFile) {
    if (!mountSmallDisk("disk", 64 * 1024))
        GTEST_SKIP() << "this process may not mount a tmpfs";
    const std::string tooLarge(256 * 1024, 'n');
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        writeRaw("disk/old", "the old content");
        EXPECT_THROW(callBuiltin(writer.builtin, {text("disk/old"), writer.data(tooLarge)}), stdfs::filesystem_error);
        EXPECT_EQ(contentOf("disk/old"), "the old content");
        // A new file that does not fit is not left behind half written.
        EXPECT_THROW(callBuiltin(writer.builtin, {text("disk/new"), writer.data(tooLarge)}), stdfs::filesystem_error);
        EXPECT_EQ(entriesOf("disk"), std::vector<std::string>{"old"});
        // What fits still replaces the file.
        callBuiltin(writer.builtin, {text("disk/old"), writer.data("new")});
        EXPECT_EQ(contentOf("disk/old"), "new");
    }
}

TEST_F(FileWriter, AReplacedFileKeepsItsModeAndLeavesNothingBeside) {
    writeRaw("f", "a longer old content");
    ::chmod("f", 0640);
    callBuiltin(brix::fs::builtinWriteFile, {text("f"), text("abc")});
    EXPECT_EQ(contentOf("f"), "abc");
    struct stat status {};
    ASSERT_EQ(::stat("f", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(entriesOf("."), std::vector<std::string>{"f"});
}

TEST_F(FileWriter, WritingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    stdfs::create_directory("real");
    writeRaw("real/target", "old");
    stdfs::create_symlink("real/target", "link");
    callBuiltin(brix::fs::builtinWriteFile, {text("link"), text("new")});
    EXPECT_TRUE(stdfs::is_symlink("link"));
    EXPECT_EQ(contentOf("real/target"), "new");
    EXPECT_EQ(entriesOf("real"), std::vector<std::string>{"target"});

    // A link that leads nowhere yet creates the file it names.
    stdfs::create_symlink("real/later", "dangling");
    callBuiltin(brix::fs::builtinWriteFile, {text("dangling"), text("made")});
    EXPECT_TRUE(stdfs::is_symlink("dangling"));
    EXPECT_EQ(contentOf("real/later"), "made");
}

TEST_F(FileWriter, AFifoIsWrittenInPlaceAndStaysAFifo) {
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    // A reader that is already there lets the builtin open the FIFO at once.
    int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    callBuiltin(brix::fs::builtinWriteFile, {text("pipe"), text("through the pipe")});
    char buffer[64] = {};
    ssize_t count = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, count > 0 ? static_cast<size_t>(count) : 0), "through the pipe");
    EXPECT_TRUE(stdfs::is_fifo("pipe"));
}

TEST_F(FileWriter, AFileThatCannotBeRenamedOverIsWrittenInPlace) {
    // A file mounted onto another's place cannot be replaced by a rename,
    // but it can still be written.
    writeRaw("source", "old");
    writeRaw("mounted", "");
    if (!bindMount("source", "mounted"))
        GTEST_SKIP() << "this process may not mount";
    EXPECT_EQ(brix::fs::writeWholeFile("mounted", "written in place", "_writefile"), WriteOutcome::Written);
    EXPECT_EQ(contentOf("source"), "written in place");
    EXPECT_EQ(entriesOf("."), (std::vector<std::string>{"mounted", "source"}));
}

TEST_F(FileWriter, WhatCannotBeOpenedIsNotWritten) {
    stdfs::create_directory("folder");
    for (const std::string& path : {"missing/f"s, "folder"s, "folder/"s, ""s, "f/"s, "nul\0byte"s}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(brix::fs::writeWholeFile(path, "x", "_writefile"), WriteOutcome::NotOpened);
    }
    EXPECT_EQ(entriesOf("."), std::vector<std::string>{"folder"});
    EXPECT_TRUE(stdfs::is_empty("folder"));
}

TEST_F(FileWriter, AFileThatMayNotBeWrittenIsLeftAlone) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    writeRaw("read-only", "kept");
    ::chmod("read-only", 0444);
    EXPECT_EQ(brix::fs::writeWholeFile("read-only", "x", "_writefile"), WriteOutcome::NotOpened);
    EXPECT_EQ(contentOf("read-only"), "kept");
}

} // namespace
