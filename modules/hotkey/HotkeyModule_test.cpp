// "HotkeyModule" through the bridge, against a scripted key service on real sockets and the package's real
// cache and temporary folders.
#include "modules/hotkey/HotkeyModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "platform/json/Json.h"
#include "platform/nativerpc/NativeRpcTestSupport.h"
#include "platform/nativerpc/ServiceHost.h"
#include "platform/nativerpc/hotkey/HotKeyProtocol.h"
#include "testing/HostHarness.h"
#include "testing/PackageScope.h"

namespace QX::AppFramework::Hotkey {
namespace {

namespace NativeRpc = ::Velmo::Platform::NativeRpc;
using NativeRpc::HotKey::HotKeyCommand;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;

// Compared as a whole, so a change in either half of the message, before or after the colon, fails
// the tests for rejected reads.
constexpr const char* Unavailable = "Hotkey Service is not available: hotkey service is not available";

// Binary mode keeps every byte, including the NUL inside the icon written below. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A missing folder counts as empty; without the check directory_iterator would throw.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(folder))
        for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path());
    return files;
}

class HotkeyModuleTest : public ::testing::Test {
protected:
    // Only names the endpoint. A test that wants a running service calls host.Start() itself, and
    // one that leaves it out sees the service as stopped.
    HotkeyModuleTest() { host.AddEndpoint(std::string(NativeRpc::HotKey::Endpoint)); }

    // Scripts the reply to one command. Calling it again for the same command replaces the earlier
    // reply, even after Start(), which the tests use to turn a success into a failure. The handler
    // runs after this method has returned, so it captures copies.
    void Answer(HotKeyCommand command, std::int32_t status, std::optional<std::string> reply = std::nullopt) {
        host.On(std::string(NativeRpc::HotKey::ServiceModule), static_cast<std::uint32_t>(command),
                [status, reply](const std::string&, const NativeRpc::ProgressSink&) {
                    return NativeRpc::ServiceReply{status, reply};
                });
    }
    // A rejection is recorded as a failure but does not stop the test; the caller then gets a null
    // value to compare.
    Json Resolved(const std::string& method, Json args = Json::array()) {
        auto answer = js.Call("HotkeyModule", method, std::move(args));
        EXPECT_TRUE(answer.ok()) << method << ": " << answer.error.value_or("");
        return answer.result.value_or(Json());
    }
    std::string Rejected(const std::string& method, Json args = Json::array()) {
        auto answer = js.Call("HotkeyModule", method, std::move(args));
        EXPECT_FALSE(answer.ok()) << method;
        return answer.error.value_or("");
    }
    // Needs at least one command to have reached the host, since back() on an empty list is
    // undefined.
    Json LastMessage() const { return ParseJson(host.Commands().back().Message); }

    std::filesystem::path Cache() const { return package.DataFolder() / "LocalCache"; }
    std::filesystem::path Temp() const { return package.DataFolder() / "TempState"; }

    ::Velmo::Testing::PackageScope package;
    NativeRpc::Testing::TempRpcFolder folder;  // before the host: its sockets go first
    // Members are destroyed in reverse order: the harness, then this host, then the socket folder,
    // then the package.
    NativeRpc::ServiceHost host;
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

// Arrays compare element by element, so the order counts as well as the names. It differs from the
// helper interface, which has getCachedIconPath before readPKConfig.
TEST_F(HotkeyModuleTest, RegistersTenPromiseMethodsInOrder) {
    Json expected = Json::array();
    for (const char* name :
         {"getUserAppIconPath", "setUserAppIconPath", "readUserAppInfo", "savePKConfig", "readPKConfig",
          "getCachedIconPath", "saveIcon", "deleteIcon", "getThumbnailImage", "readPKState"})
        expected.push_back({{"name", name}, {"kind", "promise"}});
    EXPECT_EQ(js.Methods("HotkeyModule"), expected);
    EXPECT_EQ(js.Constants("HotkeyModule"), Json::object());
}

TEST_F(HotkeyModuleTest, EmptyArgumentsSettleAtOnceWithoutTheServiceOrAFolder) {
    // The service is running on purpose: zero connections at the end then shows that the module
    // answered by itself, not that nothing was listening.
    host.Start();
    EXPECT_EQ(Resolved("savePKConfig", {"", "{}"}), false);
    EXPECT_EQ(Resolved("savePKConfig", {"alice", ""}), false);
    // A null user id is treated like an empty one.
    EXPECT_EQ(Resolved("savePKConfig", {nullptr, "{}"}), false);
    EXPECT_EQ(Resolved("readPKConfig", {""}), "");
    EXPECT_EQ(Resolved("saveIcon", {""}), "");
    EXPECT_EQ(Resolved("deleteIcon", {""}), false);
    EXPECT_TRUE(host.Opens().empty());
    // Neither icon folder may appear as a side effect of a call that had nothing to do.
    EXPECT_FALSE(std::filesystem::exists(Cache() / "AppIconsCC"));
    EXPECT_FALSE(std::filesystem::exists(Cache() / "CachedIcons"));
}

// The host is never started here. The two key reads reject, while readUserAppInfo resolves an
// empty text although its helper operation returns an optional just as theirs do.
TEST_F(HotkeyModuleTest, WithTheServiceStoppedReadsRejectAndTheRestGiveEmptyResults) {
    EXPECT_EQ(Rejected("readPKState"), Unavailable);
    EXPECT_EQ(Rejected("readPKConfig", {"alice"}), Unavailable);
    EXPECT_EQ(Resolved("readUserAppInfo"), "");
    EXPECT_EQ(Resolved("setUserAppIconPath", {Cache().string()}), "");
    EXPECT_EQ(Resolved("savePKConfig", {"alice", "{}"}), false);
}

TEST_F(HotkeyModuleTest, ServiceTextsPassThroughUnchanged) {
    Answer(HotKeyCommand::ReadPKConfig, 0, R"({"Keys":[]})");
    // The outer spaces and the inner blank would be lost if the module parsed the text and wrote
    // it again.
    Answer(HotKeyCommand::ReadPKState, 0, " {\"Keys\": [\"\u00e9\"]} ");
    Answer(HotKeyCommand::ReadUserAppInfo, 0, "");
    host.Start();
    EXPECT_EQ(Resolved("readPKConfig", {"alice"}), R"({"Keys":[]})");
    EXPECT_EQ(LastMessage(), Json({{"UserId", "alice"}}));
    EXPECT_EQ(Resolved("readPKState"), " {\"Keys\": [\"\u00e9\"]} ");
    EXPECT_EQ(Resolved("readUserAppInfo"), "");
    // A failure status brings no text: the unavailable service again.
    Answer(HotKeyCommand::ReadPKState, 2);
    EXPECT_EQ(Rejected("readPKState"), Unavailable);
    // Each operation is a connection of its own.
    EXPECT_EQ(host.Opens().size(), 4u);
}

TEST_F(HotkeyModuleTest, SavesReadTheServicesOutcomeAndTheIconFolderIsSentBelowTheCache) {
    Answer(HotKeyCommand::SavePKConfig, 0);
    Answer(HotKeyCommand::SetUserAppIconPath, 0);
    host.Start();
    EXPECT_EQ(Resolved("savePKConfig", {"alice", R"({"Keys":[1]})"}), true);
    // ConfigData travels as one text holding JSON, not as a nested object.
    EXPECT_EQ(LastMessage(), Json({{"UserId", "alice"}, {"ConfigData", R"({"Keys":[1]})"}}));
    Answer(HotKeyCommand::SavePKConfig, 87);
    EXPECT_EQ(Resolved("savePKConfig", {"alice", "x"}), false);

    // The method returns the cache folder itself, yet creates AppIconsCC below it.
    const Json cache = Resolved("getUserAppIconPath");
    EXPECT_EQ(cache, Cache().string());
    EXPECT_TRUE(std::filesystem::is_directory(Cache() / "AppIconsCC"));
    // The module appends the subfolder with a forward slash, and the same joined path is both sent
    // to the service and resolved to the caller.
    const std::string icons = Cache().string() + "/AppIconsCC";
    EXPECT_EQ(Resolved("setUserAppIconPath", {cache}), icons);
    EXPECT_EQ(LastMessage(), Json({{"FolderPath", icons}}));
    Answer(HotKeyCommand::SetUserAppIconPath, 5);
    EXPECT_EQ(Resolved("setUserAppIconPath", {cache}), "");
}

TEST_F(HotkeyModuleTest, SavedIconsAreNewCopiesAndNamesNeverLeaveTheirFolders) {
    // Called for its side effect: it creates AppIconsCC, which ofstream would not do.
    Resolved("getUserAppIconPath");
    // The length is given because the literal holds a NUL: 1 + 3 + 1 + 4 = 9 bytes. Without it the
    // string would end after "PNG".
    std::ofstream(Cache() / "AppIconsCC" / "arena.png", std::ios::binary) << std::string("\x89PNG\0icon", 9);
    const std::string first = Resolved("saveIcon", {"arena.png"});
    const std::string second = Resolved("saveIcon", {"arena.png"});
    const std::regex guidPng("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.png");
    for (const std::filesystem::path copy : {first, second}) {
        EXPECT_EQ(copy.parent_path(), Cache() / "CachedIcons");
        EXPECT_TRUE(std::regex_match(copy.filename().string(), guidPng)) << copy;
    }
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadAll(first), std::string("\x89PNG\0icon", 9));
    EXPECT_EQ(Resolved("getCachedIconPath"), (Cache() / "CachedIcons").string());

    EXPECT_EQ(Resolved("saveIcon", {"nope.png"}), "");
    std::filesystem::create_directories(package.DataFolder() / "LocalState");
    std::ofstream(package.DataFolder() / "LocalState" / "settings.db") << "secret";
    // A link that sits inside the icon folder but points out of it must be refused just like a
    // name with "..".
    std::filesystem::create_symlink(package.DataFolder() / "LocalState" / "settings.db",
                                    Cache() / "AppIconsCC" / "linked.png");
    for (const char* name : {"../LocalState/settings.db", "..\\x", "linked.png", ".", ".."})
        EXPECT_EQ(Resolved("saveIcon", {name}), "") << name;
    // Only the two good copies exist, so the refused saves left nothing behind.
    EXPECT_EQ(FilesIn(Cache() / "CachedIcons").size(), 2u);

    // deleteIcon takes a bare file name, whereas saveIcon resolved a full path, hence the
    // filename() step.
    EXPECT_EQ(Resolved("deleteIcon", {std::filesystem::path(first).filename().string()}), true);
    EXPECT_FALSE(std::filesystem::exists(first));
    std::ofstream(package.DataFolder() / "x") << "keep";
    std::filesystem::create_symlink(package.DataFolder() / "x", Cache() / "CachedIcons" / "link.png");
    // The result is true even though nothing is deleted. From LocalCache/CachedIcons, "../../x"
    // climbs to the data folder and would name the file "x" written above; the checks below show
    // that this file, the link and the other copy all remain.
    for (const char* name : {"../../x", "link.png", "missing.png"})
        EXPECT_EQ(Resolved("deleteIcon", {name}), true) << name;
    EXPECT_TRUE(std::filesystem::exists(package.DataFolder() / "x"));
    EXPECT_TRUE(std::filesystem::is_symlink(Cache() / "CachedIcons" / "link.png"));
    EXPECT_TRUE(std::filesystem::exists(second));
}

// The file name comes from the extension as written, so "Tool.EXE" gives "EXE.png".
TEST_F(HotkeyModuleTest, AThumbnailIsMadeOncePerExtensionAndKept) {
    const std::string thumbnail = (Temp() / "EXE.png").string();
    EXPECT_EQ(Resolved("getThumbnailImage", {"C:\\Tools\\Tool.EXE", 32}), thumbnail);
    EXPECT_FALSE(std::filesystem::exists(Temp() / "dummy.EXE"));
    const std::string picture = ReadAll(thumbnail);
    // An assertion, not an expectation, because the byte reads below need the length. A PNG starts
    // with an 8-byte signature, then a 4-byte length and "IHDR"; the width fills bytes 16 to 19,
    // high byte first, so byte 19 is 32 for a 32-pixel image.
    ASSERT_GT(picture.size(), 24u);
    EXPECT_EQ(picture.substr(1, 3), "PNG");
    EXPECT_EQ(static_cast<unsigned char>(picture[19]), 32u) << "32 pixels wide";
    // Another folder, another program and a size of 200 still give the first picture, because only
    // the extension selects it.
    EXPECT_EQ(Resolved("getThumbnailImage", {"D:/other/setup.EXE", 200}), thumbnail);
    EXPECT_TRUE(ReadAll(thumbnail) == picture);
    // No extension means no thumbnail: the dot in "dir.v2" belongs to a folder, and "x." has
    // nothing after its dot.
    for (const char* path : {"C:\\dir.v2\\readme", "readme", "x.", ""})
        EXPECT_EQ(Resolved("getThumbnailImage", {path, 32}), "") << path;
    EXPECT_EQ(FilesIn(Temp()).size(), 1u);
}

}  // namespace
}  // namespace QX::AppFramework::Hotkey
