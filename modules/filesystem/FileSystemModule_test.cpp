// "FileSystemModule" through the bridge against the simulated file-system service.
#include "modules/filesystem/FileSystemModule.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/HostHarness.h"
#include "testing/TestSupport.h"
#include "tools/services/ServiceTestSupport.h"

namespace QX::AF::ES::FileSystem {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using Errors = Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::FileSystemServiceErrors;

constexpr const char* kExe = "C:\\Kaviro\\Kaviro.exe";
constexpr const char* kNotes = "C:\\Kaviro\\notes.txt";
constexpr const char* kLocked = "C:\\Kaviro\\Locked.txt";

class FileSystemModuleTest : public ::Velmo::Tools::Services::Testing::SimulatorTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(files.Path() / "root" / "C" / "Kaviro");
        std::ofstream(files.Path() / "root" / "C" / "Kaviro" / "Kaviro.exe") << "MZ";
        std::ofstream(files.Path() / "root" / "C" / "Kaviro" / "notes.txt") << "a";
        Serve("FileSystemService", ParseJson(R"({"root": "root", "objects": {
                  "C:\\Kaviro\\Kaviro.exe": {"fileVersion": "1.21.0.0", "certSubject": "CN=QX"},
                  "C:\\Kaviro\\Locked.txt": {"$status": "0x20000005"}}})"),
              files.Path());
    }
    ::Velmo::Testing::TempDir files;
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};
};

TEST_F(FileSystemModuleTest, RegistersItsPromiseMethodsAndBothEnumerationsInOrder) {
    Json names = Json::array();
    for (const auto& m : host.Methods("FileSystemModule")) {
        EXPECT_EQ(m["kind"], "promise");
        names.push_back(m["name"]);
    }
    EXPECT_EQ(names, Json({"checkPathExists", "readTextFile", "writeTextFile", "createFolder", "enumerateDirectory",
                           "copyDirectory", "copyFile", "getFileSystemObject", "deleteFileSystemObject"}));
    EXPECT_EQ(host.Constants("FileSystemModule").dump(),
              R"({"TextEncodings_ANSI":0,"TextEncodings_UTF8":2,"TextEncodings_UTF16":4,"TextEncodings_UTF16BE":8,)"
              R"("WriteMode_OverWrite":0,"WriteMode_Append":2})");
}

TEST_F(FileSystemModuleTest, WriteTextFilePassesTheEncodingAndWriteModeNumbers) {
    EXPECT_EQ(*host.Call("FileSystemModule", "writeTextFile", {kNotes, "x", 2, 2}).result, true);
    auto sent = ParseJson(simulator->Host().Commands().back().Message);
    EXPECT_EQ(sent["encoding"], 2);
    EXPECT_EQ(sent["writeMode"], 2);
    EXPECT_EQ(*host.Call("FileSystemModule", "readTextFile", {kNotes}).result, "ax");
}

TEST_F(FileSystemModuleTest, GetFileSystemObjectSendsFourTextsAndNoCertificateSubject) {
    auto exe = *host.Call("FileSystemModule", "getFileSystemObject", {kExe}).result;
    ASSERT_EQ(exe.size(), 4u);
    auto it = exe.begin();
    EXPECT_EQ(it.key(), "fileVersion");
    EXPECT_EQ(it.value(), "1.21.0.0");
    EXPECT_EQ((++it).key(), "fileSize");
    EXPECT_EQ(it.value(), "2");
    EXPECT_EQ((++it).key(), "creationDate");
    EXPECT_TRUE(it.value().is_string());
    EXPECT_EQ((++it).key(), "modifiedDate");
    EXPECT_TRUE(it.value().is_string());
    // No version information: "", not null.
    EXPECT_EQ((*host.Call("FileSystemModule", "getFileSystemObject", {kNotes}).result)["fileVersion"], "");
}

TEST_F(FileSystemModuleTest, FoldersAreListedAsJsonTextCopiedAndDeleted) {
    EXPECT_EQ(*host.Call("FileSystemModule", "createFolder", {"C:\\Copy"}).result, true);
    EXPECT_EQ(*host.Call("FileSystemModule", "copyFile", {kNotes, "C:\\Copy\\notes.txt"}).result, true);
    EXPECT_EQ(*host.Call("FileSystemModule", "copyDirectory", {"C:\\Copy", "C:\\Copy2"}).result, true);
    auto listing = host.Call("FileSystemModule", "enumerateDirectory", {"C:\\Copy2", true}).result;
    ASSERT_TRUE(listing && listing->is_string());
    auto tree = ParseJson(listing->get<std::string>());
    EXPECT_EQ(tree.dump(), R"({"path":"C:\\Copy2","isDirectory":true,"foundSubItems":[)"
                           R"({"path":"C:\\Copy2\\notes.txt","isDirectory":false,"foundSubItems":null}]})");
    EXPECT_EQ(*host.Call("FileSystemModule", "deleteFileSystemObject", {"C:\\Copy2\\notes.txt", false}).result, true);
    EXPECT_EQ(*host.Call("FileSystemModule", "checkPathExists", {"C:\\Copy2\\notes.txt"}).result, false);
    EXPECT_EQ(*host.Call("FileSystemModule", "checkPathExists", {"C:\\Copy\\notes.txt"}).result, true);
}

TEST_F(FileSystemModuleTest, AServiceStatusRejectsWithTheMethodsPrefixAndTheTablesText) {
    const std::string text = *Errors::ErrorMessages().at(Errors::FileReadError);
    struct Case {
        const char* method;
        Json args;
        const char* prefix;
    };
    for (const auto& c : std::vector<Case>{
             {"checkPathExists", {kLocked}, "FileSystemModule.CheckPathExistsAsync error"},
             {"readTextFile", {kLocked}, "FileSystemModule.ReadTextFileAsync error"},
             {"writeTextFile", {kLocked, "x", 2, 0}, "FileSystemModule.WriteTextFileAsync error"},
             {"createFolder", {kLocked}, "FileSystemModule.CreateFolderAsync error"},
             {"enumerateDirectory", {kLocked, false}, "FileSystemModule.EnumerateDirectory error"},
             {"copyDirectory", {kLocked, "C:\\Other"}, "FileSystemModule.CopyDirectoryAsync error"},
             {"copyFile", {kLocked, "C:\\Other.txt"}, "FileSystemModule.CopyFileAsync error"},
             {"getFileSystemObject", {kLocked}, "FileSystemModule.GetFileSystemObjectAsync error"},
             {"deleteFileSystemObject", {kLocked, false}, "FileSystemModule.DeleteFileSystemObjectAsync error"},
         }) {
        auto answer = host.Call("FileSystemModule", c.method, c.args);
        EXPECT_FALSE(answer.ok()) << c.method;
        EXPECT_EQ(answer.error.value_or(""), std::string(c.prefix) + ": " + text) << c.method;
    }
}

}  // namespace
}  // namespace QX::AF::ES::FileSystem
