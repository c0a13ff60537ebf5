/*
 * Checks atomic writes on real files in a fresh folder per test: failure part way, permissions and
 * links, refusal to replace, and abandonment. The tests read the content back and count the
 * folder's entries, which exposes a temporary left behind.
 */
#include "platform/core/AtomicFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Velmo::Platform {
namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    AtomicFileTest() {
        // mkdtemp replaces the X characters in the string's own buffer, so afterwards pattern
        // holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-atomic-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        dir = pattern;
    }
    ~AtomicFileTest() override {
        // The write limit is shared by the whole process, so it is lifted here even when a test
        // ends early; otherwise later tests would fail too.
        AtomicFile::FailWritesAfterForTesting(std::nullopt);
        std::filesystem::remove_all(dir);
    }
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The folder's entries, so a test sees a temporary left behind.
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
    }
    std::filesystem::path dir;
};

TEST_F(AtomicFileTest, AWriteFailingPartWayLeavesTheOldContentAndNoTemporary) {
    auto target = dir / "doc.json";
    WriteFileAtomically(target, "old");
    // The new content is 20 bytes long, so 4 of them reach the temporary before the write fails.
    AtomicFile::FailWritesAfterForTesting(4);
    try {
        WriteFileAtomically(target, "a longer new content");
        FAIL() << "the write succeeded";
    } catch (const AtomicFileError& e) {
        EXPECT_EQ(e.FailedStep(), AtomicFileError::Step::Write);
        EXPECT_EQ(e.code().value(), EIO);
    }
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Entries(), 1u);
    AtomicFile::FailWritesAfterForTesting(std::nullopt);
    WriteFileAtomically(target, "new");
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsPermissionsAndALinkIsReplacedNotFollowed) {
    auto target = dir / "mode";
    WriteFileAtomically(target, "x", 0600);
    ::chmod(target.c_str(), 0640);
    WriteFileAtomically(target, "y");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The second write asked for the default 0666, so 0640 can only come from the replaced file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    auto outside = dir / "outside";
    WriteFileAtomically(outside, "keep");
    auto link = dir / "link";
    std::filesystem::create_symlink(outside, link);
    // The rename acts on the link's own name, so the link becomes a regular file and the file it
    // pointed to is untouched.
    WriteFileAtomically(link, "new");
    EXPECT_EQ(Read(outside), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Read(link), "new");
}

TEST_F(AtomicFileTest, CommitIfAbsentNeverReplacesAndCanTakeAnotherName) {
    auto first = dir / "EXE.png";
    WriteFileAtomically(first, "earlier");
    AtomicFile file(first);
    file.Write("later");
    // A refusal keeps the flushed temporary, so the same object can commit under the next name
    // without writing again.
    EXPECT_FALSE(file.CommitIfAbsent(first));
    EXPECT_TRUE(file.CommitIfAbsent(dir / "EXE (2).png"));
    EXPECT_EQ(Read(first), "earlier");
    EXPECT_EQ(Read(dir / "EXE (2).png"), "later");
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(AtomicFileTest, AnUncommittedFileLeavesNothing) {
    {
        AtomicFile file(dir / "never");
        file.Write("content");
    }
    EXPECT_EQ(Entries(), 0u);
    // The parent folder does not exist, so creating the temporary fails in the constructor.
    EXPECT_THROW(AtomicFile(dir / "missing" / "x"), AtomicFileError);
}

}  // namespace
}  // namespace Velmo::Platform
