#include "platform/core/ConfinedFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Velmo::Platform::ConfinedFolder;
using Velmo::Platform::FileAccessError;
namespace fs = std::filesystem;

struct Folder : ::testing::Test {
    fs::path root;
    ConfinedFolder folder{[this] {
        std::string pattern = (fs::temp_directory_path() / "confined-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        return root;
    }()};
    ~Folder() override { fs::remove_all(root); }

    std::string Content(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// A file-size limit stands in for a full disk: a write beyond it stops part way and then fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int);
};

TEST_F(Folder, AFailedAppendLeavesTheFileAsItWasAndCreatesNothing) {
    folder.WriteFile("log.txt", std::string(100, 'a'));
    {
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
    const std::string longest(255, 'n');
    folder.WriteFile(longest, "x");
    EXPECT_EQ(Content(root / longest), "x");
    EXPECT_THROW(folder.WriteFile(".velmo-abcd1234.tmp", "x"), std::invalid_argument);
}

TEST_F(Folder, StaleTemporaryFilesAreRemovedWhenTheFolderIsNextWritten) {
    auto make = [&](const std::string& name, bool old) {
        std::ofstream(root / name) << "partial";
        if (!old) return;
        timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (root / name).c_str(), times, 0), 0);
    };
    make(".velmo-stale000.tmp", true);   // left by a killed writer
    make(".velmo-young000.tmp", false);  // may belong to a writer that has not locked it yet
    make(".velmo-held0000.tmp", true);   // a writer still holds it
    make(".velmo-NOTOURS0.tmp", true);   // another pattern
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
