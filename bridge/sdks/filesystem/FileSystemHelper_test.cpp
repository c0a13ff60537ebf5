// The file-system SDK against a scripted service on real sockets: what it sends, how it reads replies,
// and how it fails.
#include "bridge/sdks/filesystem/FileSystemHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "bridge/testing/SdkTestHost.h"
#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs::FileSystemSDK {
namespace {

using namespace Testing;
using Enums::FileSystemServiceErrors;
using Enums::TextEncodings;
using Enums::WriteMode;
using FS = FileSystemHelper;

constexpr const char* Module = "FileSystemService";

// Scripts a success reply for all nine commands up front, so a test only has to script the reply
// it is about. The tests rely on a later Answer or AnswerResult for the same id taking the place
// of this one.
class FileSystemHelperTest : public SysInfoHostTest {
protected:
    FileSystemHelperTest() {
        // These six commands answer with a bare boolean; reading text, listing and describing need
        // a string or an object and are scripted separately below.
        for (std::uint32_t id : {2u, 8u, 0x20u, 0x80u, 0x100u, 0x200u}) AnswerResult(Module, id, "true");
        AnswerResult(Module, 4, "\"text\"");
        AnswerResult(Module, 0x10, R"({"path":"C:\\d","isDirectory":true})");
        AnswerResult(Module, 0x40, R"({"fileVersion":"1.0"})");
    }
};

// Messages are compared as whole text, so member order and spelling count: the listing sends
// doRecursiveSearch before path, while the deletion sends path first.
TEST_F(FileSystemHelperTest, EachOperationSendsItsIdAndMembersInOrder) {
    struct Case {
        std::function<void()> call;
        std::uint32_t id;
        std::string message;
    };
    // The write rows cover the defaults (encoding 2, writeMode 0), a non-ASCII text with UTF16BE
    // and Append (8 and 2), and the undeclared encoding 77, which goes out unchanged.
    const Case cases[] = {
        {[] { EXPECT_TRUE(FS::CheckPathExistsAsync("C:\\a").get()); }, 2, R"({"path":"C:\\a"})"},
        {[] { EXPECT_EQ(FS::ReadTextFileAsync("C:\\a.txt").get(), "text"); }, 4, R"({"path":"C:\\a.txt"})"},
        {[] { EXPECT_TRUE(FS::WriteTextFileAsync("C:\\a.txt", "hi").get()); }, 8,
         R"({"path":"C:\\a.txt","writeContents":"hi","encoding":2,"writeMode":0})"},
        {[] { FS::WriteTextFileAsync("C:\\a.txt", "\u00e9", TextEncodings::UTF16BE, WriteMode::Append).get(); }, 8,
         "{\"path\":\"C:\\\\a.txt\",\"writeContents\":\"\u00e9\",\"encoding\":8,\"writeMode\":2}"},
        {[] { FS::WriteTextFileAsync("C:\\a.txt", "x", static_cast<TextEncodings>(77)).get(); }, 8,
         R"({"path":"C:\\a.txt","writeContents":"x","encoding":77,"writeMode":0})"},
        {[] { FS::EnumerateDirectory("C:\\d", true).get(); }, 0x10, R"({"doRecursiveSearch":true,"path":"C:\\d"})"},
        {[] { FS::CopyDirectoryAsync("C:\\s", "C:\\d").get(); }, 0x20, R"({"path":"C:\\s","dstpath":"C:\\d"})"},
        {[] { FS::GetFileSystemObjectAsync("C:\\f").get(); }, 0x40, R"({"path":"C:\\f"})"},
        {[] { FS::CreateFolderAsync("C:\\n").get(); }, 0x80, R"({"path":"C:\\n"})"},
        {[] { FS::DeleteFileSystemObjectAsync("C:\\n", true).get(); }, 0x100,
         R"({"path":"C:\\n","deleteParentObject":true})"},
        {[] { FS::CopyFileAsync("C:\\s", "C:\\d").get(); }, 0x200, R"({"path":"C:\\s","dstpath":"C:\\d"})"},
    };
    // Each call waits on its future before the next begins, so the recorded commands line up with
    // the table by index.
    for (const auto& c : cases) c.call();
    auto sent = Commands();
    // Must be an ASSERT: the loop below runs over sent and indexes cases with the same number.
    ASSERT_EQ(sent.size(), std::size(cases));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].Module, Module);
        EXPECT_EQ(sent[i].Command, cases[i].id) << i;
        EXPECT_EQ(sent[i].Message, cases[i].message) << i;
    }
}

// The refusal comes from the request record's constructor, before there is a message to send,
// which is why the command list has to stay empty.
TEST_F(FileSystemHelperTest, RefusedArgumentsFailTheFutureNamingTheMemberAndSendNothing) {
    ::Velmo::Platform::Etw::TraceSession session;
    // Enabled before the first call, so that the warning logged for each refusal is captured.
    session.EnableProvider("Qx-Bridge-SystemInformation");
    struct Case {
        std::function<std::future<bool>()> call;
        const char* member;
    };
    // The order of the rows matters, since the log checks below pick lines by position. The row
    // with both path and contents empty expects "Path", because the constructor checks that member
    // first.
    const Case cases[] = {
        {[] { return FS::CheckPathExistsAsync(""); }, "Path"},
        {[] { return FS::CheckPathExistsAsync(std::nullopt); }, "Path"},
        {[] { return FS::WriteTextFileAsync("C:\\a.txt", ""); }, "WriteContents"},  // no empty file, no truncation
        {[] { return FS::WriteTextFileAsync("", ""); }, "Path"},
        {[] { return FS::CopyDirectoryAsync("C:\\s", ""); }, "DstPath"},
        {[] { return FS::CopyFileAsync(std::nullopt, "C:\\d"); }, "Path"},
        {[] { return FS::DeleteFileSystemObjectAsync("", false); }, "Path"},
    };
    for (const auto& c : cases) {
        auto failure = HsaFailureOf(c.call());
        EXPECT_EQ(failure.Message(), ::Velmo::Platform::Text::ArgumentNullText(c.member));
        // No service status exists for a refused argument, so the code is the default one.
        EXPECT_EQ(failure.HResult(), HsaClientException::DefaultHResult);
        EXPECT_TRUE(failure.InnerException());
    }
    // Run has no future to carry the failure, so the same refusal is thrown straight at the
    // caller.
    EXPECT_THROW(FS::EnumerateDirectory.Run("", false), HsaClientException);
    EXPECT_TRUE(Commands().empty());
    auto lines = Bridge::Testing::LinesOf(session, "Qx-Bridge-SystemInformation");
    ASSERT_FALSE(lines.empty());
    // Log lines follow the calls: index 0 is the empty path of the first row, index 4 the empty
    // destination of the fifth. The text names the request record, not the helper's operation.
    EXPECT_EQ(lines[0], (Bridge::Testing::LogLine{
                            "Warn", "UtilHelper.CheckPathExistsRequest - Value cannot be null. (Parameter 'Path')"}));
    EXPECT_EQ(lines[4], (Bridge::Testing::LogLine{
                            "Warn", "UtilHelper.CopyDirectoryRequest - Value cannot be null. (Parameter 'DstPath')"}));
}

// One reply covers three forms of the sub-item list: filled at the root, an empty array on the
// directory and no member at all on the file.
TEST_F(FileSystemHelperTest, ListingKeepsTheTreeAndTellsAMissingSubItemListFromAnEmptyOne) {
    AnswerResult(Module, 0x10, R"({"path":"C:\\d","isDirectory":true,"foundSubItems":[
        {"path":"C:\\d\\e","isDirectory":true,"foundSubItems":[]},
        {"path":"C:\\d\\f.txt","isDirectory":false}]})");
    auto root = FS::EnumerateDirectory("C:\\d", true).get();
    EXPECT_EQ(root.Path, "C:\\d");
    EXPECT_TRUE(root.IsDirectory);
    ASSERT_TRUE(root.FoundSubItems);
    ASSERT_EQ(root.FoundSubItems->size(), 2u);
    EXPECT_TRUE((*root.FoundSubItems)[0].FoundSubItems && (*root.FoundSubItems)[0].FoundSubItems->empty());
    EXPECT_EQ((*root.FoundSubItems)[1].Path, "C:\\d\\f.txt");
    EXPECT_FALSE((*root.FoundSubItems)[1].IsDirectory);
    EXPECT_FALSE((*root.FoundSubItems)[1].FoundSubItems);
    // Written back to JSON, the file's absent list still compares equal to null and not to an
    // empty array, so the distinction holds in both directions.
    EXPECT_EQ(root.ToJson()["foundSubItems"][1]["foundSubItems"], Json());
}

// Values such as "c" and "m" are no dates and the size is the string "12": the members are passed
// on as text, without parsing.
TEST_F(FileSystemHelperTest, FileDescriptionKeepsTheServicesTexts) {
    AnswerResult(Module, 0x40, R"({"fileVersion":"1.2.3.4","fileSize":"12","creationDate":"c","modifiedDate":"m",
                                  "certSubject":"CN=QX"})");
    auto object = FS::GetFileSystemObjectAsync("C:\\f.exe").get();
    EXPECT_EQ(object.FileVersion, "1.2.3.4");
    EXPECT_EQ(object.FileSize, "12");
    EXPECT_EQ(object.CreationDate, "c");
    EXPECT_EQ(object.ModifiedDate, "m");
    EXPECT_EQ(object.CertSubject, "CN=QX");
}

TEST_F(FileSystemHelperTest, AReplyWithoutResultGivesTheDefaultsButNoListingOrDescription) {
    // The 0 is the status that counts; the "status" member inside the body does not make the call
    // fail. With no "result", a boolean becomes false and the text nullopt, while a listing or
    // description has no object to be read from and throws.
    for (std::uint32_t id : {2u, 4u, 0x10u, 0x40u, 0x80u}) Answer(Module, id, 0, R"({"status":1})");
    EXPECT_FALSE(FS::CheckPathExistsAsync("C:\\a").get());
    EXPECT_FALSE(FS::CreateFolderAsync("C:\\a").get());
    EXPECT_EQ(FS::ReadTextFileAsync("C:\\a").get(), std::nullopt);
    EXPECT_THROW(FS::EnumerateDirectory("C:\\a", false).get(), JsonRecordError);
    EXPECT_THROW(FS::GetFileSystemObjectAsync("C:\\a").get(), JsonRecordError);
    // This time there is a result, but with a string where the sub-item array belongs, which
    // FromJson refuses.
    AnswerResult(Module, 0x10, R"({"path":"C:\\a","foundSubItems":"none"})");
    EXPECT_THROW(FS::EnumerateDirectory("C:\\a", false).get(), JsonRecordError);
}

TEST_F(FileSystemHelperTest, AServiceStatusFailsWithTheTablesTextUnfilled) {
    Answer(Module, 4, FileSystemServiceErrors::PathNotFoundError);
    // The exception carries the status itself as its code and the table's entry as its text, so
    // the path asked for does not appear in the message.
    EXPECT_HSA_FAILURE(FS::ReadTextFileAsync("C:\\missing.txt"), 0x20000006,
                       "unable to do operation path {0} doesn't exist");
    Answer(Module, 0x10, FileSystemServiceErrors::NotADirectoryError);
    // The listing has its own converter, yet a failing status surfaces as an HsaClientException
    // and not as a JsonRecordError.
    EXPECT_HSA_FAILURE(FS::EnumerateDirectory("C:\\f.txt", false), 0x2000000D, "provided path is not a directory");
}

TEST_F(FileSystemHelperTest, HostileRepliesFailAsUnreadable) {
    // Covers a body that is not JSON, a body that is an array, and results of the wrong type for a
    // boolean; all share one message, which is not in this service's table.
    for (const char* reply : {"not json", "[1,2]", R"({"result":{"a":1}})", R"({"result":[true]})"}) {
        Answer(Module, 2, 0, reply);
        auto failure = HsaFailureOf(FS::CheckPathExistsAsync("C:\\a"));
        EXPECT_EQ(failure.Message(), "unable to deserialize result object") << reply;
    }
    Answer(Module, 4, 0, R"({"result":{"text":1}})");
    EXPECT_EQ(HsaFailureOf(FS::ReadTextFileAsync("C:\\a")).Message(), "unable to deserialize result object");
    // An empty body is told apart from an unreadable one by its own message.
    Answer(Module, 4, 0, "");
    EXPECT_EQ(HsaFailureOf(FS::ReadTextFileAsync("C:\\a")).Message(), "result message is empty");
}

TEST_F(FileSystemHelperTest, TheSynchronousCoreThrowsWhatTheFutureCarries) {
    EXPECT_TRUE(FS::CheckPathExistsAsync.Run("C:\\a"));
    Answer(Module, 0x40, FileSystemServiceErrors::MaxPathError);
    try {
        FS::GetFileSystemObjectAsync.Run("C:\\long");
        // Without this, a Run that returned normally would skip the catch block and the test would
        // pass unnoticed.
        FAIL();
    } catch (const HsaClientException& e) {
        // MaxPathError is number 15, hence the final F.
        EXPECT_EQ(e.HResult(), 0x2000000F);
        EXPECT_EQ(e.Message(), "provide path length is more than MAX_PATH value");
    }
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::FileSystemSDK
