// "FileSystemModule" through the bridge against a file-system service answering from a script.
#include "modules/filesystem/FileSystemModule.h"

#include <gtest/gtest.h>

#include "bridge/testing/SdkTestHost.h"
#include "testing/HostHarness.h"

namespace QX::AF::ES::FileSystem {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using Errors = Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::FileSystemServiceErrors;

constexpr const char* Module = "FileSystemService";
// The file need not exist, since the scripted service never looks at the disk.
constexpr const char* kNotes = "C:\\Kaviro\\notes.txt";

class FileSystemModuleTest : public Qx::Bridge::Client::SDKs::Testing::SysInfoHostTest {
protected:
    // Reads the latest command the service received. At least one must have been sent before,
    // because back() on an empty list is undefined.
    Json LastMessage() const { return ParseJson(Commands().back().Message); }
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

TEST_F(FileSystemModuleTest, RegistersItsPromiseMethodsAndBothEnumerationsInOrder) {
    Json names = Json::array();
    for (const auto& m : js.Methods("FileSystemModule")) {
        EXPECT_EQ(m["kind"], "promise");
        names.push_back(m["name"]);
    }
    // JSON arrays compare element by element, so this fixes the order of registration as well as
    // the names.
    EXPECT_EQ(names, Json({"checkPathExists", "readTextFile", "writeTextFile", "createFolder", "enumerateDirectory",
                           "copyDirectory", "copyFile", "getFileSystemObject", "deleteFileSystemObject"}));
    // The dumped text fixes the order of the constants too. The numbers are not consecutive (0, 2,
    // 4, 8 and 0, 2), so a position in the list cannot stand in for a value.
    EXPECT_EQ(js.Constants("FileSystemModule").dump(),
              R"({"TextEncodings_ANSI":0,"TextEncodings_UTF8":2,"TextEncodings_UTF16":4,"TextEncodings_UTF16BE":8,)"
              R"("WriteMode_OverWrite":0,"WriteMode_Append":2})");
}

TEST_F(FileSystemModuleTest, WriteTextFilePassesTheEncodingAndWriteModeNumbers) {
    // The 8 here is the command number of writeTextFile; the 8 in the call below is the UTF16BE
    // encoding. That they are equal means nothing.
    AnswerResult(Module, 8, "true");
    EXPECT_EQ(*js.Call("FileSystemModule", "writeTextFile", {kNotes, "x", 8, 2}).result, true);
    EXPECT_EQ(LastMessage()["encoding"], 8);
    EXPECT_EQ(LastMessage()["writeMode"], 2);
}

TEST_F(FileSystemModuleTest, ReadTextFileResolvesTheTextAndAnAbsentOneAsEmpty) {
    AnswerResult(Module, 4, R"("a\nb")");
    EXPECT_EQ(*js.Call("FileSystemModule", "readTextFile", {kNotes}).result, "a\nb");
    // The second answer replaces the first for the same command, so one test can cover both a text
    // and a null result.
    AnswerResult(Module, 4, "null");
    EXPECT_EQ(*js.Call("FileSystemModule", "readTextFile", {kNotes}).result, "");
}

TEST_F(FileSystemModuleTest, GetFileSystemObjectResolvesFourTextsWithoutTheCertificateSubject) {
    // The certificate subject is in the reply on purpose: the exact comparison below fails if it
    // ever reaches the JavaScript.
    AnswerResult(Module, 0x40,
                 R"({"fileVersion":"1.21.0.0","fileSize":"2","creationDate":"c","modifiedDate":"m",)"
                 R"("certSubject":"CN=QX"})");
    EXPECT_EQ(js.Call("FileSystemModule", "getFileSystemObject", {kNotes}).result->dump(),
              R"({"fileVersion":"1.21.0.0","fileSize":"2","creationDate":"c","modifiedDate":"m"})");
    // Three of the four details are missing here, and each has to come out as "" and not as null
    // or as a missing field.
    AnswerResult(Module, 0x40, R"({"fileSize":"1"})");
    EXPECT_EQ(js.Call("FileSystemModule", "getFileSystemObject", {kNotes}).result->dump(),
              R"({"fileVersion":"","fileSize":"1","creationDate":"","modifiedDate":""})");
}

TEST_F(FileSystemModuleTest, EnumerateDirectoryResolvesTheTreeAsJsonText) {
    // The inner item has no "foundSubItems" in the reply, yet the expected text has it as null.
    // The result is therefore written anew from the SDK's object, not passed through as received.
    AnswerResult(Module, 0x10,
                 R"({"path":"C:\\Copy","isDirectory":true,"foundSubItems":[)"
                 R"({"path":"C:\\Copy\\notes.txt","isDirectory":false}]})");
    auto listing = js.Call("FileSystemModule", "enumerateDirectory", {"C:\\Copy", true}).result;
    // This has to be an ASSERT, because the next check dereferences `listing`.
    ASSERT_TRUE(listing && listing->is_string());
    EXPECT_EQ(*listing, R"({"path":"C:\\Copy","isDirectory":true,"foundSubItems":[)"
                        R"({"path":"C:\\Copy\\notes.txt","isDirectory":false,"foundSubItems":null}]})");
}

TEST_F(FileSystemModuleTest, AServiceStatusRejectsWithTheMethodsPrefixAndTheTablesText) {
    // The text is looked up in the SDK's own table, so rewording a message there does not break
    // this test. at() throws if the code has no entry.
    const std::string text = *Errors::ErrorMessages().at(Errors::FileReadError);
    struct Case {
        const char* method;
        std::uint32_t command;
        Json args;
        const char* prefix;
    };
    // There is one case for each registered method, so a new method needs a row here. The
    // arguments only have to be valid enough to reach the service; 2 and 0 for writeTextFile are
    // UTF8 and OverWrite.
    for (const auto& c : std::vector<Case>{
             {"checkPathExists", 2, {kNotes}, "FileSystemModule.CheckPathExistsAsync error"},
             {"readTextFile", 4, {kNotes}, "FileSystemModule.ReadTextFileAsync error"},
             {"writeTextFile", 8, {kNotes, "x", 2, 0}, "FileSystemModule.WriteTextFileAsync error"},
             {"createFolder", 0x80, {kNotes}, "FileSystemModule.CreateFolderAsync error"},
             {"enumerateDirectory", 0x10, {kNotes, false}, "FileSystemModule.EnumerateDirectory error"},
             {"copyDirectory", 0x20, {kNotes, "C:\\Other"}, "FileSystemModule.CopyDirectoryAsync error"},
             {"copyFile", 0x200, {kNotes, "C:\\Other.txt"}, "FileSystemModule.CopyFileAsync error"},
             {"getFileSystemObject", 0x40, {kNotes}, "FileSystemModule.GetFileSystemObjectAsync error"},
             {"deleteFileSystemObject", 0x100, {kNotes, false}, "FileSystemModule.DeleteFileSystemObjectAsync error"},
         }) {
        // Each command fails with the same status, which leaves the prefix as the only difference
        // between the expected messages.
        Answer(Module, c.command, Errors::FileReadError);
        auto answer = js.Call("FileSystemModule", c.method, c.args);
        EXPECT_FALSE(answer.ok()) << c.method;
        // value_or turns a missing error into a failed comparison that names the method, where a
        // plain dereference would be undefined.
        EXPECT_EQ(answer.error.value_or(""), std::string(c.prefix) + ": " + text) << c.method;
        // This shows that the name is bound to its own SDK function, which the shared error text
        // alone could not prove.
        EXPECT_EQ(Commands().back().Command, c.command) << c.method;
    }
}

}  // namespace
}  // namespace QX::AF::ES::FileSystem
