/*
 * Exercises ConfinedFolder against a real directory that each test gets new and loses again at its
 * end. The tests act through the class and then look at the disk directly with std::filesystem, so
 * a wrong result cannot hide behind the class's own view. Several end by counting directory
 * entries, which catches a leftover temporary file whatever its name.
 */
#include "platform/core/ConfinedFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/TestSupport.h"

namespace {

using Velmo::Platform::ConfinedFolder;
using Velmo::Platform::FileAccessError;
using Velmo::Testing::FileSizeLimit;
namespace fs = std::filesystem;

struct Folder : ::testing::Test {
    fs::path root;
    // root must be declared before folder: this initialiser assigns it, and it has to be
    // constructed by then. mkdtemp replaces the X letters in place, so the pattern is a writable
    // string.
    ConfinedFolder folder{[this] {
        std::string pattern = (fs::temp_directory_path() / "confined-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        return root;
    }()};
    ~Folder() override { fs::remove_all(root); }

    // A missing file reads as an empty string here, so tests of absence use fs::exists instead.
    std::string Content(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(Folder, AFailedAppendLeavesTheFileAsItWasAndCreatesNothing) {
    folder.WriteFile("log.txt", std::string(100, 'a'));
    {
        // The limit lies above the 100 bytes already there, so the append can start before it
        // fails and has something to cut back.
        FileSizeLimit full(150);
        EXPECT_THROW(folder.AppendFile("log.txt", std::string(3000, 'b')), FileAccessError);
        EXPECT_THROW(folder.AppendFile("new.txt", std::string(3000, 'b')), FileAccessError);
    }
    EXPECT_EQ(Content(root / "log.txt"), std::string(100, 'a'));  // a retry cannot duplicate anything
    EXPECT_FALSE(fs::exists(root / "new.txt"));
    folder.AppendFile("log.txt", "b");
    EXPECT_EQ(fs::file_size(root / "log.txt"), 101u);
}

TEST_F(Folder, WritesUseAShortTemporaryNameSoTheLongestNamesWork) {
    // The temporary name has 19 characters (7 + 8 + 4). One made by adding a suffix to this
    // 255-character name would exceed the usual limit for a file name.
    const std::string longest(255, 'n');
    folder.WriteFile(longest, "x");
    EXPECT_EQ(Content(root / longest), "x");
    EXPECT_THROW(folder.WriteFile(".velmo-abcd1234.tmp", "x"), std::invalid_argument);
}

TEST_F(Folder, StaleTemporaryFilesAreRemovedWhenTheFolderIsNextWritten) {
    auto make = [&](const std::string& name, bool old) {
        // The stream is a temporary, closed at the end of this statement. Were it still open, its
        // later flush would renew the modification time set below.
        std::ofstream(root / name) << "partial";
        if (!old) return;
        // The access time is left alone and the modification time goes back an hour, far beyond
        // the ten seconds of StaleAfter.
        timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (root / name).c_str(), times, 0), 0);
    };
    make(".velmo-stale000.tmp", true);   // left by a killed writer
    make(".velmo-young000.tmp", false);  // may belong to a writer that has not locked it yet
    make(".velmo-held0000.tmp", true);   // a writer still holds it
    make(".velmo-NOTOURS0.tmp", true);   // another pattern
    // An flock lock belongs to the open file description, so it also conflicts with a separate
    // open made by this same process.
    int held = ::open((root / ".velmo-held0000.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    folder.WriteFile("doc.txt", "content");
    ::close(held);
    EXPECT_FALSE(fs::exists(root / ".velmo-stale000.tmp"));
    for (const char* kept : {".velmo-young000.tmp", ".velmo-held0000.tmp", ".velmo-NOTOURS0.tmp", "doc.txt"})
        EXPECT_TRUE(fs::exists(root / kept)) << kept;
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 4);  // the write left no temporary file
}

}  // namespace

namespace {

TEST_F(Folder, CreateFileNeverReplacesAndLeavesNothingWhenItDoesNot) {
    folder.WriteFile("EXE.png", "earlier");
    EXPECT_FALSE(folder.CreateFile("EXE.png", "later"));
    EXPECT_EQ(Content(root / "EXE.png"), "earlier");
    EXPECT_TRUE(folder.CreateFile("EXE (2).png", "later", 0600));
    EXPECT_EQ(Content(root / "EXE (2).png"), "later");
    struct stat st {};
    ASSERT_EQ(::stat((root / "EXE (2).png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The link's target does not exist, so a check that followed the link would find nothing and
    // create "elsewhere".
    fs::create_symlink(root / "elsewhere", root / "link.png");
    EXPECT_FALSE(folder.CreateFile("link.png", "x"));
    EXPECT_FALSE(fs::exists(root / "elsewhere"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 3);
}

TEST_F(Folder, FoldersAreMadeOnceAndDeletionsTakeOnlyRegularFiles) {
    folder.CreateFolder("icons");
    folder.WriteFile("icons/a.png", "a");
    folder.CreateFolder("icons");
    EXPECT_EQ(Content(root / "icons" / "a.png"), "a");
    fs::create_directory(root / "real");
    // The link leads to a real folder, yet it is refused both as the last part of a name and,
    // further down, as a part on the way to "kept".
    fs::create_directory_symlink(root / "real", root / "linked");
    EXPECT_THROW(folder.CreateFolder("linked"), FileAccessError);
    EXPECT_THROW(folder.CreateFolder("missing/inner"), FileAccessError);

    EXPECT_TRUE(folder.DeleteFile("icons/a.png"));
    EXPECT_FALSE(fs::exists(root / "icons" / "a.png"));
    EXPECT_FALSE(folder.DeleteFile("icons/a.png"));
    folder.WriteFile("real/kept", "k");
    fs::create_symlink(root / "real" / "kept", root / "icons" / "link.png");
    EXPECT_THROW(folder.DeleteFile("icons/link.png"), FileAccessError);
    EXPECT_THROW(folder.DeleteFile("linked/kept"), FileAccessError);
    EXPECT_TRUE(fs::is_symlink(root / "icons" / "link.png"));
    EXPECT_TRUE(fs::exists(root / "real" / "kept"));
}

}  // namespace
