// The simulated file system: how it maps and confines paths, then the file-system SDK against it.
#include "tools/services/SimulatedFileSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "bridge/sdks/filesystem/FileSystemHelper.h"
#include "testing/TestSupport.h"
#include "tools/services/ServiceTestSupport.h"

namespace Velmo::Tools::Services {
namespace {

using namespace Testing;
using namespace Qx::Bridge::Client::SDKs::FileSystemSDK;
using Enums::FileSystemServiceErrors;
using Enums::TextEncodings;
using Enums::WriteMode;
using FS = FileSystemHelper;
namespace fs = std::filesystem;

// A profile folder with "files" as the root: C:\Data\Readme.TXT, C:\Data\Sub\deep.bin, and outside the
// root a secret file that a link inside points at.
class ProfileFolder {
public:
    // Lays out the tree on disk. The folders come first because an output stream creates no
    // missing parents, and Write would then silently leave no file.
    ProfileFolder() {
        fs::create_directories(Root() / "C" / "Data" / "Sub");
        Write(Root() / "C" / "Data" / "Readme.TXT", "hello");
        // The length 4 is given because the bytes end in a zero, which a plain C string would
        // drop. They are a UTF-16 byte-order mark (FF FE) followed by 41 00, so the file reads as
        // "A".
        Write(Root() / "C" / "Data" / "Sub" / "deep.bin", std::string("\xff\xfe\x41\x00", 4));
        Write(dir.Path() / "secret.txt", "outside");
        // The target exists, so a refusal of this path comes from where the link leads and not
        // from a missing file.
        fs::create_symlink(dir.Path() / "secret.txt", Root() / "C" / "Data" / "link.txt");
        // This link leads to the profile folder, which itself holds "files", so a walk that
        // followed it would go round in circles.
        fs::create_directory_symlink(dir.Path(), Root() / "C" / "Escape");
    }
    fs::path Root() const { return dir.Path() / "files"; }
    const fs::path& Folder() const { return dir.Path(); }
    static void Write(const fs::path& file, const std::string& bytes) {
        // Binary mode keeps line ends and zeros as given. The temporary stream closes at the end
        // of the statement, so the bytes are on disk before the next call looks for them.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        // Stream-buffer iterators skip no white space and keep zeros, so the result can be
        // compared byte for byte with what the service wrote.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    ::Velmo::Testing::TempDir dir;
};

// Both keys differ in case from the disk or from the requests, so they are found only if the
// service folds them. No Locked.txt exists on disk: its status comes from the entry alone.
Json Data() {
    return ParseJson(R"({"root": "files", "objects": {
        "C:\\Data\\Readme.txt": {"fileVersion": "1.2.3.4", "certSubject": "CN=QX"},
        "c:\\locked.txt": {"$status": "0x20000005"}}})");
}

TEST(FileSystemServiceRules, PathsResolveInsideTheRootOrAreRefused) {
    ProfileFolder profile;
    SimulatedFileSystem service(Data(), profile.Folder());
    struct Case {
        std::string path;
        // The alternative held here also tells the loop which kind of outcome to demand.
        std::variant<std::int32_t, std::string> expected;  // a status, or the local path below the root
    };
    // The length limit counts the whole Windows path: 3 characters of "C:\" plus 257 make 260,
    // which is MAX_PATH and refused, while 3 plus 255 make 258 and pass. Extra ".." steps stop at
    // the drive, so the etc\passwd case lands in C/etc/passwd below the root. The D: case shows
    // that a path need not exist to be resolved.
    const Case cases[] = {
        {"c:\\data\\readme.txt", std::string("C/Data/Readme.TXT")},
        {"C:/Data/./Sub/../Readme.txt", std::string("C/Data/Readme.TXT")},
        {"C:\\..\\..\\..\\etc\\passwd", std::string("C/etc/passwd")},
        {"C:", std::string("C")},
        {"D:\\New\\file.txt", std::string("D/New/file.txt")},
        {"\\\\server\\share\\x", FileSystemServiceErrors::PathNotAllowedError},
        {"Data\\Readme.txt", FileSystemServiceErrors::PathNotAllowedError},
        {"/etc/passwd", FileSystemServiceErrors::PathNotAllowedError},
        {"C:\\Data\\a?b", FileSystemServiceErrors::PathNotAllowedError},
        {"C:\\Data\\a:b", FileSystemServiceErrors::PathNotAllowedError},
        {"C:\\Data\\link.txt", FileSystemServiceErrors::PathNotAllowedError},
        {"C:\\Escape\\secret.txt", FileSystemServiceErrors::PathNotAllowedError},
        {"C:\\" + std::string(257, 'a'), FileSystemServiceErrors::MaxPathError},
        {"C:\\" + std::string(255, 'a'), std::string("C/" + std::string(255, 'a'))},
        {"", FileSystemServiceErrors::PathNullError},
    };
    for (const auto& c : cases) {
        auto got = service.Resolve(c.path);
        if (auto* status = std::get_if<std::int32_t>(&c.expected)) {
            // Asserted, not just expected, because std::get on the wrong alternative would throw
            // instead of naming the failing path.
            ASSERT_TRUE(std::holds_alternative<std::int32_t>(got)) << c.path;
            EXPECT_EQ(std::get<std::int32_t>(got), *status) << c.path;
        } else {
            ASSERT_TRUE(std::holds_alternative<SimulatedFileSystem::Resolved>(got)) << c.path;
            // Compared with the service's own root, which is canonical. The profile's root could
            // be spelled differently if the temporary folder is itself reached through a link.
            EXPECT_EQ(std::get<SimulatedFileSystem::Resolved>(got).local,
                      service.Root() / std::get<std::string>(c.expected))
                << c.path;
        }
    }
}

TEST(FileSystemServiceRules, AProfileWithoutARootFolderIsRefused) {
    ProfileFolder profile;
    // Three ways to be refused: no root named, a root that is not there, and an "objects" key that
    // is not an absolute Windows path.
    for (const char* data : {"{}", R"({"root": "missing"})", R"({"root": "files", "objects": {"relative": {}}})"})
        EXPECT_THROW(SimulatedFileSystem(ParseJson(data), profile.Folder()), std::invalid_argument) << data;
}

class FileSystemThroughTheSdk : public SimulatorTest {
protected:
    // The profile member is constructed before SetUp runs, so the root exists when the service is
    // built. Each test gets a new fixture and so a new tree.
    void SetUp() override { Serve("FileSystemService", Data(), profile.Folder()); }
    ProfileFolder profile;
};

TEST_F(FileSystemThroughTheSdk, TextWrittenInEachEncodingReadsBack) {
    const std::string text = "Gr\u00fc\u00dfe \u20ac";
    struct Case {
        TextEncodings encoding;
        std::string bytes;
    };
    // The UTF-16 rows hold 2 bytes of mark and 7 characters of 2 bytes, hence the length 16. The
    // euro sign is not in Latin-1, so ANSI writes "?" for it. The ANSI literal is split before
    // "e", which would otherwise count as a further hex digit of \xDF.
    const Case cases[] = {
        {TextEncodings::UTF8, text},
        {TextEncodings::UTF16, std::string("\xFF\xFEG\0r\0\xFC\0\xDF\0"
                                           "e\0 \0\xAC\x20",
                                           16)},
        {TextEncodings::UTF16BE, std::string("\xFE\xFF\0G\0r\0\xFC\0\xDF\0"
                                             "e\0 \x20\xAC",
                                             16)},
        {TextEncodings::ANSI, std::string("Gr\xFC\xDF"
                                          "e ?")},
    };
    for (const auto& c : cases) {
        // Every round writes the same file. The last row's 7 bytes replace 16, so the exact
        // comparison below also shows that the default mode truncates.
        EXPECT_TRUE(FS::WriteTextFileAsync("C:\\Data\\out.txt", text, c.encoding).get());
        EXPECT_EQ(ProfileFolder::Read(profile.Root() / "C" / "Data" / "out.txt"), c.bytes);
        // No encoding is passed when reading: the byte-order mark decides, and the ANSI bytes fall
        // back to Latin-1 because FC cannot occur in UTF-8.
        EXPECT_EQ(FS::ReadTextFileAsync("c:\\data\\OUT.txt").get(),
                  c.encoding == TextEncodings::ANSI ? "Gr\u00fc\u00dfe ?" : text);
    }
    // Appending to a file that does not exist creates it.
    EXPECT_TRUE(FS::WriteTextFileAsync("C:\\Data\\log.txt", "one", TextEncodings::UTF16, WriteMode::Append).get());
    EXPECT_TRUE(FS::WriteTextFileAsync("C:\\Data\\log.txt", "+two", TextEncodings::UTF16, WriteMode::Append).get());
    // A second byte-order mark written by the second append would show up here as an extra
    // character between "one" and "+two".
    EXPECT_EQ(FS::ReadTextFileAsync("C:\\Data\\log.txt").get(), "one+two");
    EXPECT_EQ(FS::ReadTextFileAsync("C:\\Data\\Sub\\deep.bin").get(), "A");
}

TEST_F(FileSystemThroughTheSdk, ListingsAreSortedAndGoDeepOnlyWhenAsked) {
    auto flat = FS::EnumerateDirectory("C:\\data", false).get();
    // The answer keeps the spelling of the request, "data", although the folder on disk is "Data".
    EXPECT_EQ(flat.Path, "C:\\data");
    ASSERT_TRUE(flat.FoundSubItems);
    std::vector<std::string> names;
    for (const auto& item : *flat.FoundSubItems) names.push_back(*item.Path);
    // Each child joins the requested spelling of the parent to the name on disk. The order ignores
    // case: by byte values "link.txt" would come after "Readme.TXT" and "Sub". The link is listed
    // even though reading through it is refused.
    EXPECT_THAT(names, ::testing::ElementsAre("C:\\data\\link.txt", "C:\\data\\Readme.TXT", "C:\\data\\Sub"));
    const auto& sub = flat.FoundSubItems->at(2);
    EXPECT_TRUE(sub.IsDirectory);
    // A folder that was not entered has no list at all, which differs from an empty list.
    EXPECT_FALSE(sub.FoundSubItems);

    auto deep = FS::EnumerateDirectory("C:\\Data", true).get();
    const auto& deepSub = deep.FoundSubItems->at(2);
    ASSERT_TRUE(deepSub.FoundSubItems);
    ASSERT_EQ(deepSub.FoundSubItems->size(), 1u);
    EXPECT_EQ(deepSub.FoundSubItems->at(0).Path, "C:\\Data\\Sub\\deep.bin");
    EXPECT_FALSE(deepSub.FoundSubItems->at(0).IsDirectory);
}

TEST_F(FileSystemThroughTheSdk, FoldersCopiesAndDeletions) {
    EXPECT_TRUE(FS::CheckPathExistsAsync("C:\\DATA\\readme.txt").get());
    EXPECT_FALSE(FS::CheckPathExistsAsync("C:\\Data\\nothing").get());
    EXPECT_TRUE(FS::CreateFolderAsync("C:\\Backup").get());
    // Creating a folder that already exists succeeds too.
    EXPECT_TRUE(FS::CreateFolderAsync("C:\\Backup").get());
    EXPECT_TRUE(FS::CopyFileAsync("C:\\Data\\Readme.txt", "C:\\Backup\\Readme.txt").get());
    EXPECT_EQ(FS::ReadTextFileAsync("C:\\Backup\\Readme.txt").get(), "hello");
    // The contents go straight into the target, giving Backup\Sub\deep.bin and not
    // Backup\Sub\Sub\deep.bin.
    EXPECT_TRUE(FS::CopyDirectoryAsync("C:\\Data\\Sub", "C:\\Backup\\Sub").get());
    EXPECT_TRUE(FS::CheckPathExistsAsync("C:\\Backup\\Sub\\deep.bin").get());

    // With false the folder is emptied but stays; with true, below, it goes as well.
    EXPECT_TRUE(FS::DeleteFileSystemObjectAsync("C:\\Backup", false).get());
    EXPECT_TRUE(FS::CheckPathExistsAsync("C:\\Backup").get());
    EXPECT_FALSE(FS::CheckPathExistsAsync("C:\\Backup\\Sub").get());
    EXPECT_TRUE(FS::DeleteFileSystemObjectAsync("C:\\Backup", true).get());
    EXPECT_FALSE(FS::CheckPathExistsAsync("C:\\Backup").get());
    EXPECT_TRUE(fs::exists(profile.Folder() / "secret.txt"));
}

TEST_F(FileSystemThroughTheSdk, AFileDescriptionJoinsTheFolderAndTheProfile) {
    auto object = FS::GetFileSystemObjectAsync("C:\\Data\\README.txt").get();
    EXPECT_EQ(object.FileVersion, "1.2.3.4");
    EXPECT_EQ(object.CertSubject, "CN=QX");
    // The size is decimal text: "hello" has 5 bytes.
    EXPECT_EQ(object.FileSize, "5");
    EXPECT_THAT(*object.ModifiedDate,
                ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"));
    EXPECT_EQ(FS::GetFileSystemObjectAsync("C:\\Data\\Sub\\deep.bin").get().FileVersion, "");
}

TEST_F(FileSystemThroughTheSdk, StatusesTheServiceMeetsOnItsOwnCarryTheTablesText) {
    struct Case {
        std::function<HsaClientException()> call;
        std::int32_t status;
    };
    // Wraps a call so that it runs only when the loop reaches it, and gives calls with different
    // result types one common signature for the table.
    auto failure = [](auto call) { return [call] { return FailureOf(call); }; };
    // The write to C:\Nowhere fails because writing makes no parent folders. Copying C:\Data into
    // its own subfolder is refused, as the copy would otherwise contain itself. The casts send the
    // numbers 3 and 1, which the service turns down before writing.
    const Case cases[] = {
        {failure([] { return FS::ReadTextFileAsync("C:\\Data\\missing.txt"); }),
         FileSystemServiceErrors::PathNotFoundError},
        {failure([] { return FS::ReadTextFileAsync("C:\\Data"); }), FileSystemServiceErrors::NotAFileError},
        {failure([] { return FS::EnumerateDirectory("C:\\Data\\Readme.txt", false); }),
         FileSystemServiceErrors::NotADirectoryError},
        {failure([] { return FS::WriteTextFileAsync("C:\\Nowhere\\x.txt", "x"); }),
         FileSystemServiceErrors::ParentPathNotFoundError},
        {failure([] { return FS::ReadTextFileAsync("C:\\Escape\\secret.txt"); }),
         FileSystemServiceErrors::PathNotAllowedError},
        {failure([] { return FS::CheckPathExistsAsync("C:\\" + std::string(300, 'x')); }),
         FileSystemServiceErrors::MaxPathError},
        {failure([] { return FS::WriteTextFileAsync("C:\\x.txt", "x", static_cast<TextEncodings>(3)); }),
         FileSystemServiceErrors::TextEncodingNullError},
        {failure(
             [] { return FS::WriteTextFileAsync("C:\\x.txt", "x", TextEncodings::UTF8, static_cast<WriteMode>(1)); }),
         FileSystemServiceErrors::WriteModeNullError},
        {failure([] { return FS::CopyDirectoryAsync("C:\\Data", "C:\\Data\\Sub\\Copy"); }),
         FileSystemServiceErrors::PathNotAllowedError},
        {failure([] { return FS::ReadTextFileAsync("C:\\Locked.txt"); }), FileSystemServiceErrors::FileReadError},
    };
    const auto& table = Enums::FileSystemServiceErrors::ErrorMessages();
    for (const auto& c : cases) {
        auto e = c.call();
        EXPECT_EQ(e.HResult(), c.status);
        // The text must be the table's own entry for the status; at() throws if the table has
        // none.
        EXPECT_EQ(e.Message(), *table.at(c.status));
    }
}

class FileSystemTable : public SimulatorTest {
protected:
    // Nothing is served in a SetUp here, because the profile data is first built from the error
    // table.
    ProfileFolder profile;
};

TEST_F(FileSystemTable, EveryStatusOfTheTableReachesTheCallerWithItsText) {
    Json data{{"root", "files"}, {"objects", Json::object()}};
    auto rows = RowsOf(Enums::FileSystemServiceErrors::ErrorMessages());
    // One entry for each row, under a path ending in the status in decimal. No C:\Fails folder
    // exists, so the entry must answer before the disk is consulted.
    for (const auto& row : rows) data["objects"]["C:\\Fails\\" + std::to_string(row.status)] = StatusData(row.status);
    Serve("FileSystemService", data, profile.Folder());
    // Pins the size of the table; with no rows the loop below would pass without checking
    // anything.
    ASSERT_EQ(rows.size(), 15u);
    for (const auto& row : rows) {
        std::string path = "C:\\Fails\\" + std::to_string(row.status);
        // In the copy the listed path is the destination and the source is a real file, so this
        // also shows that a status applies to the second path of a command.
        for (auto e : {FailureOf([&] { return FS::ReadTextFileAsync(path); }),
                       FailureOf([&] { return FS::EnumerateDirectory(path, true); }),
                       FailureOf([&] { return FS::CopyFileAsync("C:\\Data\\Readme.txt", path); })}) {
            EXPECT_EQ(e.HResult(), row.status);
            EXPECT_EQ(e.Message(), row.text);
        }
    }
}

}  // namespace
}  // namespace Velmo::Tools::Services
