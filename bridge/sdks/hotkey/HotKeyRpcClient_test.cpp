/*
 * Tests the programmable-key client at two levels. RecordedClient gives it a table of fake library
 * functions that log their arguments in a shared Recorder and return a status and reply chosen by
 * the test, which shows exactly what is called and with which sizes. KeyService uses the default
 * library against a ServiceHost with handlers for most commands, which shows round trips,
 * reopening and closing during commands. Both depend on the package identity installed for the
 * whole run, because constructing a client reads the family name.
 */
#include "bridge/sdks/hotkey/HotKeyRpcClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/json/Json.h"
#include "platform/nativerpc/NativeRpcTestSupport.h"
#include "platform/nativerpc/ServiceHost.h"
#include "platform/nativerpc/hotkey/HotKeyProtocol.h"
#include "platform/winrt/Package.h"

namespace Qx::HotKey::RpcClient {
namespace {

using ::testing::ElementsAre;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceHost;
using ::Velmo::Platform::NativeRpc::ServiceReply;
namespace Protocol = ::Velmo::Platform::NativeRpc::HotKey;
namespace WinRT = ::Velmo::Platform::WinRT;

// Called again by the tests that check the client id, so the expected family name is computed from
// the same identity and not written out.
WinRT::Package TestPackage() {
    return WinRT::Package(
        WinRT::PackageId("Velmo.Tests", "CN=Velmo Tests", {1, 0, 0, 0}, WinRT::ProcessorArchitecture::X64),
        std::filesystem::temp_directory_path());
}

class Identity : public ::testing::Environment {
public:
    void SetUp() override { WinRT::Package::SetCurrentForTesting(TestPackage()); }
    void TearDown() override { WinRT::Package::ResetForTesting(); }
};
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Identity);

// ---- a library table that records what it is called with ----

struct Call {
    std::string function;
    // What the slots hold depends on the function. For Open, size1 is the server-information
    // capacity, text1 the endpoint and text2 the client id; for the others, the first pair is the
    // user id or folder and the second the configuration.
    std::int32_t size1 = 0;
    std::u16string text1;
    std::int32_t size2 = 0;
    std::u16string text2;
    bool contextCellGiven = false;
};

struct Recorder {
    // Async commands record from pool threads, so calls is touched only under this lock.
    std::mutex mutex;
    std::vector<Call> calls;
    std::int32_t status = 0;
    const char16_t* reply = nullptr;  // copied into the out cell when set

    void Add(Call c) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(c));
    }
    // Returns a copy, so a test can inspect it without holding the lock.
    std::vector<Call> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
};
// The table holds plain function pointers, which cannot carry state, so the fakes reach the
// current fixture's recorder through this global. It is null outside RecordedClient tests.
Recorder* recorder = nullptr;

// Allocates with malloc because RecFree releases with free, and copies size + 1 units so that the
// terminator goes along.
char16_t* Copy(const char16_t* text) {
    std::u16string s(text);
    auto* out = static_cast<char16_t*>(std::malloc((s.size() + 1) * sizeof(char16_t)));
    std::copy(s.c_str(), s.c_str() + s.size() + 1, out);
    return out;
}

// Fills both handle cells even when it returns a failing status. The client must therefore judge
// an open by its status and not by the cells.
int32_t RecOpen(const char16_t* endpoint, const char16_t* clientId, int32_t size, char16_t*, void** b, void** c) {
    recorder->Add({"Open", size, endpoint, 0, clientId, c != nullptr});
    *b = reinterpret_cast<void*>(std::uintptr_t{1});
    *c = reinterpret_cast<void*>(std::uintptr_t{2});
    return recorder->status;
}
int32_t RecClose(void** b, void** c) {
    recorder->Add({"Close"});
    *b = nullptr;
    *c = nullptr;
    return recorder->status;
}
// The out cell is written only when a reply is set, which lets a test tell "no reply" from a reply
// that came with an error.
int32_t RecReadConfig(void** context, int32_t idSize, const char16_t** id, int32_t configSize, char16_t** out) {
    recorder->Add({"RpcReadPKConfig", idSize, *id, configSize, u"", context != nullptr});
    if (recorder->reply) *out = Copy(recorder->reply);
    return recorder->status;
}
int32_t RecSaveConfig(void** context, int32_t idSize, const char16_t** id, int32_t configSize,
                      const char16_t** config) {
    recorder->Add({"RpcSavePKConfig", idSize, *id, configSize, *config, context != nullptr});
    return recorder->status;
}
// Serves three reading slots of the table, so a call through any of them is recorded as
// "RpcReadPKState".
int32_t RecReadState(void** context, char16_t** out) {
    recorder->Add({"RpcReadPKState", 0, u"", 0, u"", context != nullptr});
    if (recorder->reply) *out = Copy(recorder->reply);
    return recorder->status;
}
int32_t RecSetPath(void** context, int32_t size, const char16_t** path) {
    recorder->Add({"RpcSetUserAppIconPath", size, *path, 0, u"", context != nullptr});
    return recorder->status;
}
void RecFree(void* p) { std::free(p); }

class RecordedClient : public ::testing::Test {
protected:
    RecordedClient() {
        // Clients over this table have to be destroyed before the fixture: closing one that is
        // open runs RecClose, which uses this pointer. As locals of the test body they are.
        recorder = &rec;
        auto table = std::make_shared<NativeMethods>();
        table->OpenRpcConnection = RecOpen;
        table->CloseRpcConnection = RecClose;
        table->RpcReadPKConfig = RecReadConfig;
        table->RpcSavePKConfig = RecSaveConfig;
        table->RpcReadPKState = RecReadState;
        table->RpcReadSysInfo = RecReadState;
        table->RpcReadUserAppInfo = RecReadState;
        table->RpcSetUserAppIconPath = RecSetPath;
        table->RpcUserFreeMem = RecFree;
        methods = table;
    }
    ~RecordedClient() override { recorder = nullptr; }

    std::vector<std::string> Functions() {
        std::vector<std::string> names;
        for (const auto& c : rec.Calls()) names.push_back(c.function);
        return names;
    }

    Recorder rec;
    std::shared_ptr<const NativeMethods> methods;
};

TEST_F(RecordedClient, OpensOnceClosesOnlyWhatIsOpenAndEveryClientIsNew) {
    EXPECT_EQ(RpcClient::GetClientForEndpoint(""), nullptr);
    // These two use the default table and are never opened; they only show that the same name
    // gives distinct clients.
    auto a = RpcClient::GetClientForEndpoint("HotkeyRpcEndpoint");
    auto b = RpcClient::GetClientForEndpoint("HotkeyRpcEndpoint");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);

    RpcClient client("HotkeyRpcEndpoint", methods);
    EXPECT_EQ(client.CloseConnection(), 0);
    EXPECT_TRUE(rec.Calls().empty()) << "closing a client never opened calls nothing";
    EXPECT_EQ(client.OpenConnection(), 0);
    EXPECT_EQ(client.OpenConnection(), 0);
    auto calls = rec.Calls();
    ASSERT_EQ(calls.size(), 1u) << "a second open calls nothing";
    EXPECT_EQ(calls[0].text1, u"HotkeyRpcEndpoint");
    // The capacity of the server-information buffer, not the length of a text.
    EXPECT_EQ(calls[0].size1, 128);
    EXPECT_EQ(::Velmo::Platform::Utf16ToUtf8(calls[0].text2), TestPackage().Id().FamilyName());
    EXPECT_EQ(client.CloseConnection(), 0);
    EXPECT_EQ(client.CloseConnection(), 0);
    EXPECT_THAT(Functions(), ElementsAre("Open", "Close"));

    // A failed open leaves it closed; the next open tries again, and a close then calls nothing.
    rec.status = 1722;
    EXPECT_EQ(client.OpenConnection(), 1722);
    // An open client would answer 0 without a call, so a second 1722 shows that the failed open
    // left it closed and was tried again.
    EXPECT_EQ(client.OpenConnection(), 1722);
    EXPECT_EQ(client.CloseConnection(), 0);
    EXPECT_THAT(Functions(), ElementsAre("Open", "Close", "Open", "Open"));
}

TEST_F(RecordedClient, DestroyingAnOpenClientClosesIt) {
    {
        // The inner scope ends the client's life before the check, so the Close in the list can
        // only come from the destructor.
        RpcClient client("HotkeyRpcEndpoint", methods);
        client.OpenConnection();
    }
    EXPECT_THAT(Functions(), ElementsAre("Open", "Close"));
}

TEST_F(RecordedClient, SavingWithAnEmptyOrMissingTextIsRefusedWithoutACall) {
    RpcClient client("HotkeyRpcEndpoint", methods);
    client.OpenConnection();
    // Covers each argument empty, each one missing, and both empty.
    struct Case {
        std::optional<std::string_view> user, config;
    } cases[] = {{"", "{}"}, {"alice", ""}, {std::nullopt, "{}"}, {"alice", std::nullopt}, {"", ""}};
    for (const auto& c : cases) {
        auto r = client.RpcSavePKConfig(c.user, c.config);
        EXPECT_EQ(r.Status, -1);
        EXPECT_EQ(r.Message, "false");
    }
    auto r = client.RpcSavePKConfigAsync("", "{\"a\":1}").get();
    EXPECT_EQ(r.Status, -1);
    EXPECT_EQ(r.Message, "false");
    // The library saw only the open; the refusals, the pool one included, were decided before any
    // call.
    EXPECT_THAT(Functions(), ElementsAre("Open"));
}

TEST_F(RecordedClient, SizesCountCodeUnitsWithTheTerminator) {
    RpcClient client("HotkeyRpcEndpoint", methods);
    client.OpenConnection();
    rec.reply = u"{\"keys\":[]}";
    auto read = client.RpcReadPKConfig("alice");
    EXPECT_EQ(read.Status, 0);
    EXPECT_EQ(read.Message, "{\"keys\":[]}");
    // The first character takes a surrogate pair, so the id is 2 + 1 units plus the terminator, 4.
    // The configuration has 9 units plus the terminator, 10; its accented letter is two bytes in
    // UTF-8 but one unit here, so a byte count would give 11.
    auto saved = client.RpcSavePKConfig("\U0001F600b", "{\"k\":\"\u00e9\"}");
    EXPECT_EQ(saved.Message, "true");
    client.RpcSetUserAppIconPath("");
    client.RpcSetUserAppIconPath(std::nullopt);
    client.RpcSetUserAppIconPath("D:\\Icons");

    auto calls = rec.Calls();
    // Index 0 is the open, 1 the read, 2 the save, and 3 to 5 are the three folder calls.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].size1, 6);
    EXPECT_EQ(calls[1].text1, u"alice");
    EXPECT_EQ(calls[1].size2, 0) << "configSize is always 0";
    EXPECT_EQ(calls[2].size1, 4) << "a character outside the basic plane counts two";
    EXPECT_EQ(calls[2].size2, 10);
    EXPECT_EQ(calls[2].text2, u"{\"k\":\"\u00e9\"}");
    for (std::size_t i : {3u, 4u}) {
        EXPECT_EQ(calls[i].text1, u"C:\\Program Files (x86)\\Testing");
        // The default folder has 30 characters, plus the terminator.
        EXPECT_EQ(calls[i].size1, 31);
    }
    EXPECT_EQ(calls[5].text1, u"D:\\Icons");
    for (const auto& c : calls) EXPECT_TRUE(c.contextCellGiven);
}

TEST_F(RecordedClient, StatusesComeBackAsTheyAreWithTheReplyTakenWhateverTheStatus) {
    RpcClient client("HotkeyRpcEndpoint", methods);
    client.OpenConnection();
    // Set after the open, which would otherwise fail as well. A failing save or folder call keeps
    // this status and only its text becomes "false".
    rec.status = 0x20000003;
    EXPECT_EQ(client.RpcSetUserAppIconPath("x").Message, "false");
    EXPECT_EQ(client.RpcSavePKConfig("u", "c").Status, 0x20000003);
    auto noReply = client.RpcReadPKState();
    EXPECT_EQ(noReply.Status, 0x20000003);
    EXPECT_FALSE(noReply.Message) << "the out cell stayed empty";
    rec.reply = u"partial";
    auto withReply = client.RpcReadSysInfoAsync().get();
    EXPECT_EQ(withReply.Status, 0x20000003);
    // The text survives beside the error status, so a caller must check Status and not infer
    // success from a present Message.
    EXPECT_EQ(withReply.Message, "partial");
}

TEST_F(RecordedClient, AMissingUserIdIsAnArgumentError) {
    RpcClient client("HotkeyRpcEndpoint", methods);
    client.OpenConnection();
    try {
        client.RpcReadPKConfig(std::nullopt);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Value cannot be null. (Parameter 'UserId')");
    }
    // The call only queues the work; the exception is thrown on the pool and reaches the caller
    // through get().
    EXPECT_THROW(client.RpcReadPKConfigAsync(std::nullopt).get(), std::invalid_argument);
    EXPECT_THAT(Functions(), ElementsAre("Open"));
}

TEST(HotKeyClientWithoutIdentity, CannotBeMade) {
    WinRT::Package::SetCurrentForTesting(std::nullopt);
    EXPECT_THROW(RpcClient::GetClientForEndpoint("HotkeyRpcEndpoint"), WinRT::NoPackageIdentityError);
    // The environment sets the identity once for the run, so it has to be put back here or later
    // tests could not make a client. EXPECT_THROW does not end the test on failure, so this line
    // runs then too.
    WinRT::Package::SetCurrentForTesting(TestPackage());
}

// ---- the real library against a key service ----

class KeyService : public ::testing::Test {
protected:
    // Registers the handlers and then starts the host. ReadSysInfo gets no handler on purpose of
    // the test that expects UnknownCommandStatus for it.
    KeyService() {
        host.AddEndpoint(std::string(Protocol::Endpoint));
        auto id = [](Protocol::HotKeyCommand c) { return static_cast<std::uint32_t>(c); };
        const std::string module(Protocol::ServiceModule);
        host.On(module, id(Protocol::HotKeyCommand::ReadPKConfig), [this](const std::string& m, const ProgressSink&) {
            std::lock_guard lock(mutex);
            auto user = ::Velmo::Platform::ParseJson(m)["UserId"].get<std::string>();
            auto it = configs.find(user);
            // An unknown user is an error status without text, so the client's Message is absent
            // too.
            return it == configs.end() ? ServiceReply{0x20000004, std::nullopt} : ServiceReply{0, it->second};
        });
        host.On(module, id(Protocol::HotKeyCommand::SavePKConfig), [this](const std::string& m, const ProgressSink&) {
            std::lock_guard lock(mutex);
            Json request = ::Velmo::Platform::ParseJson(m);
            // ConfigData is kept as an opaque string and not parsed, so a later read returns it
            // unchanged. Saving again for the same user replaces the earlier text.
            configs[request["UserId"].get<std::string>()] = request["ConfigData"].get<std::string>();
            return ServiceReply{0, std::nullopt};
        });
        host.On(module, id(Protocol::HotKeyCommand::ReadPKState), [](const std::string&, const ProgressSink&) {
            return ServiceReply{0, "{\"Key1\":\"On\"}"};
        });
        host.On(module, id(Protocol::HotKeyCommand::ReadUserAppInfo), [](const std::string&, const ProgressSink&) {
            // Success without text, a case that must give status 0 and still no Message.
            return ServiceReply{0, std::nullopt};
        });
        host.On(module, id(Protocol::HotKeyCommand::SetUserAppIconPath),
                [this](const std::string& m, const ProgressSink&) {
                    std::lock_guard lock(mutex);
                    iconFolder = ::Velmo::Platform::ParseJson(m)["FolderPath"].get<std::string>();
                    return ServiceReply{0, std::nullopt};
                });
        host.Start();
    }

    ::Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;
    ServiceHost host;
    // Guards configs and iconFolder, which the handlers use while the test runs on its own thread.
    std::mutex mutex;
    std::map<std::string, std::string> configs;
    std::string iconFolder;
};

TEST_F(KeyService, ReadsAndSavesAConfigurationOneClientPerOperation) {
    // Escaped backslashes, a non-ASCII letter and a trailing newline make the round trip strict:
    // the text passes through UTF-16 and JSON and must come back identical.
    const std::string config = "{\"Keys\":[{\"Id\":1,\"Action\":\"Launch\",\"Path\":\"C:\\\\Tools\\\\\u00e9.exe\"}]}\n";
    auto save = RpcClient::GetClientForEndpoint("HotkeyRpcEndpoint");
    ASSERT_EQ(save->OpenConnection(), 0);
    auto saved = save->RpcSavePKConfigAsync("user@example.com", config).get();
    EXPECT_EQ(saved.Status, 0);
    EXPECT_EQ(saved.Message, "true");
    EXPECT_EQ(save->CloseConnection(), 0);

    // The saving client is already closed, so the text found by this one must have been kept by
    // the service.
    auto read = RpcClient::GetClientForEndpoint("HotkeyRpcEndpoint");
    ASSERT_EQ(read->OpenConnection(), 0);
    auto got = read->RpcReadPKConfigAsync("user@example.com").get();
    EXPECT_EQ(got.Status, 0);
    EXPECT_EQ(got.Message, config);
    auto unknown = read->RpcReadPKConfigAsync("nobody").get();
    EXPECT_EQ(unknown.Status, 0x20000004);
    EXPECT_FALSE(unknown.Message);
    EXPECT_EQ(read->RpcReadPKStateAsync().get().Message, "{\"Key1\":\"On\"}");
    auto none = read->RpcReadUserAppInfoAsync().get();
    EXPECT_EQ(none.Status, 0);
    EXPECT_FALSE(none.Message);
    EXPECT_EQ(read->RpcSetUserAppIconPathAsync(std::nullopt).get().Message, "true");
    // Read without the lock, which works because get() has returned and the handler is therefore
    // done.
    EXPECT_EQ(iconFolder, "C:\\Program Files (x86)\\Testing");
    auto missing = read->RpcReadSysInfoAsync().get();
    EXPECT_EQ(missing.Status, ServiceHost::UnknownCommandStatus);
    EXPECT_EQ(read->CloseConnection(), 0);

    auto opens = host.Opens();
    // One open per client, although the second client ran six commands over its connection.
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].ClientId, TestPackage().Id().FamilyName());
}

TEST_F(KeyService, ACommandOnAClientNeverOpenedOrClosedAnswersSix) {
    auto client = RpcClient::GetClientForEndpoint("HotkeyRpcEndpoint");
    // The context copied from a closed connection is 0, and the library answers 6 (invalid handle)
    // without reaching the service.
    EXPECT_EQ(client->RpcReadPKState().Status, 6);
    EXPECT_EQ(client->RpcSavePKConfig("u", "c").Status, 6);
    ASSERT_EQ(client->OpenConnection(), 0);
    EXPECT_EQ(client->RpcReadPKState().Status, 0);
    EXPECT_EQ(client->CloseConnection(), 0);
    EXPECT_EQ(client->RpcReadPKConfig("u").Status, 6);
    EXPECT_EQ(client->RpcSetUserAppIconPath("x").Message, "false");
    // Of the five commands, only the read made while the client was open arrived at the host.
    EXPECT_EQ(host.Commands().size(), 1u);
}

TEST_F(KeyService, AClosedClientOpensAgain) {
    auto client = RpcClient::GetClientForEndpoint("HotkeyRpcEndpoint");
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(client->OpenConnection(), 0);
        EXPECT_EQ(client->RpcReadPKStateAsync().get().Status, 0);
        EXPECT_EQ(client->CloseConnection(), 0);
    }
    // Closing leaves the client reusable, and each round makes a real connection: three rounds,
    // three opens.
    EXPECT_EQ(host.Opens().size(), 3u);
}

TEST_F(KeyService, ACloseRacingCommandsYieldsStatusesNotCrashes) {
    for (int round = 0; round < 20; ++round) {
        auto client = RpcClient::GetClientForEndpoint("HotkeyRpcEndpoint");
        ASSERT_EQ(client->OpenConnection(), 0);
        std::vector<std::future<RpcClientResult>> running;
        // The four reads are queued on the pool and may start before, during or after the close
        // below; repeating the round varies the timing.
        for (int i = 0; i < 4; ++i) running.push_back(client->RpcReadPKStateAsync());
        client->CloseConnection();
        for (auto& r : running) {
            auto status = r.get().Status;
            // 0 means the read finished in time, 6 that it met a closed or stale handle, and 1726
            // (RPC call failed) that the call was cut off while running.
            EXPECT_TRUE(status == 0 || status == 6 || status == 1726) << status;
        }
    }
}

}  // namespace
}  // namespace Qx::HotKey::RpcClient
