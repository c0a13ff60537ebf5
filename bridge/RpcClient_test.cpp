// RpcClient over a fake native table: what it passes to the library, in which order, and what it makes of
// the answers.
#include "bridge/RpcClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "bridge/testing/BridgeTestSupport.h"
#include "platform/etw/EventProvider.h"

namespace {

using namespace Qx::Bridge::Client;
using Qx::Bridge::Testing::LinesOf;
using Qx::Bridge::Testing::LogLine;
using ::testing::ElementsAre;
using Velmo::Platform::Utf16ToUtf8;
using Velmo::Platform::Utf8ToUtf16;
using Velmo::Platform::Etw::TraceSession;

// Turns the hex form into the signed value the client returns, so S(0xA0000001) is -1610612735.
constexpr std::int32_t S(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The library's functions are bare function pointers, so the fake keeps its state in one place.
struct FakeLibrary {
    // One command as the library received it, with the texts converted to UTF-8 for comparing. Of
    // the callback only its presence is kept.
    struct Exec {
        void* context;
        std::string module;
        std::uint32_t command;
        std::string message;
        bool hasCallback;
    };
    using ExecFn = std::function<std::int32_t(const Exec&, RpcCommandCallback cb, char16_t** result)>;

    // Guards the handlers, the close status and the recorded calls, since commands may come from
    // many threads at once. The two counters are atomic instead, because Reply and Free change
    // them without taking the lock.
    std::mutex mutex;
    std::function<std::int32_t(char16_t* serverInfo)> onOpen;
    ExecFn onExec;
    std::int32_t closeStatus = 0;
    std::vector<std::pair<std::string, std::string>> opens;  // endpoint, client id
    std::vector<Exec> execs;
    int closes = 0;
    std::atomic<int> frees{0};
    std::atomic<int> allocated{0};

    static FakeLibrary& Get() {
        static FakeLibrary f;
        return f;
    }
    // The fake lives as long as the process, so what one test leaves behind would reach the next.
    // The handlers set here succeed, write no server information and give no reply.
    void Reset() {
        std::lock_guard lock(mutex);
        onOpen = [](char16_t*) { return 0; };
        onExec = [](const Exec&, RpcCommandCallback, char16_t**) { return 0; };
        closeStatus = 0;
        opens.clear();
        execs.clear();
        closes = 0;
        frees = 0;
        allocated = 0;
    }
    // Hands out a reply the way the library does: a terminated UTF-16 buffer that the receiver
    // must give back through Free. It is made with new[] to match the delete[] there, and has one
    // unit more than the text for the terminator.
    static char16_t* Reply(const std::string& text) {
        auto u = Utf8ToUtf16(text);
        auto* p = new char16_t[u.size() + 1];
        std::copy(u.begin(), u.end(), p);
        p[u.size()] = 0;
        ++Get().allocated;
        return p;
    }

    // Records the call under the lock but runs a copy of the handler outside it, so a slow handler
    // does not hold up other calls.
    static std::int32_t Open(const char16_t* endpoint, const char16_t* clientId, std::int32_t size, char16_t* info,
                             void** binding, void** context) {
        auto& f = Get();
        std::function<std::int32_t(char16_t*)> fn;
        {
            std::lock_guard lock(f.mutex);
            f.opens.emplace_back(Utf16ToUtf8(endpoint), Utf16ToUtf8(clientId));
            fn = f.onOpen;
        }
        EXPECT_EQ(size, 128);
        // The buffer must arrive as an empty string: a handler that writes nothing, like the one
        // from Reset, would otherwise leave the client reading leftovers.
        EXPECT_EQ(info[0], u'\0');
        std::int32_t status = fn(info);
        // 11 and 22 are arbitrary non-null marks, written on success only. Close and the tests
        // compare against them to see that the client returns what it was given.
        if (status == 0) {
            *binding = reinterpret_cast<void*>(std::uintptr_t{11});
            *context = reinterpret_cast<void*>(std::uintptr_t{22});
        }
        return status;
    }
    // The handler again runs without the lock. Holding it here would make commands take turns, and
    // the test with concurrent callbacks would no longer have any overlap.
    static std::int32_t Execute(void* context, const char16_t* module, std::uint32_t command, const char16_t* message,
                                RpcCommandCallback cb, char16_t** result) {
        auto& f = Get();
        Exec e{context, Utf16ToUtf8(module), command, Utf16ToUtf8(message), cb != nullptr};
        ExecFn fn;
        {
            std::lock_guard lock(f.mutex);
            f.execs.push_back(e);
            fn = f.onExec;
        }
        return fn(e, cb, result);
    }
    // Clears both handles whatever status it returns, so a close that reports an error still
    // leaves the client without them.
    static std::int32_t Close(void** binding, void** context) {
        auto& f = Get();
        std::lock_guard lock(f.mutex);
        EXPECT_EQ(*binding, reinterpret_cast<void*>(std::uintptr_t{11}));
        EXPECT_EQ(*context, reinterpret_cast<void*>(std::uintptr_t{22}));
        ++f.closes;
        *binding = nullptr;
        *context = nullptr;
        return f.closeStatus;
    }
    // A null pointer is accepted and not counted, so frees can be compared directly with the
    // number of replies allocated.
    static void Free(void* p) {
        if (!p) return;
        ++Get().frees;
        delete[] static_cast<char16_t*>(p);
    }
    // The client is expected to leave this entry of the table alone, so a call is itself a
    // failure.
    static void* Alloc(std::uint32_t) {
        ADD_FAILURE() << "never called";
        return nullptr;
    }
    // The entries are matched by position, so their order must follow the fields of NativeMethods.
    static NativeMethods Table() { return NativeMethods{Open, Execute, Close, Free, Alloc, nullptr}; }
};

// Does not check the length. The text and its terminator have to fit into the 128 units announced
// to Open, which leaves 127 for the text.
void WriteInfo(char16_t* info, std::u16string_view text) {
    std::copy(text.begin(), text.end(), info);
    info[text.size()] = 0;
}

// Resets the shared fake and begins recording the provider's events before the test body makes its
// first call, so the log starts with the test's own lines. The client is new for each test and
// talks to the fake's table.
class RpcClientTest : public ::testing::Test {
protected:
    RpcClientTest() {
        fake.Reset();
        session.EnableProvider("Qx-Bridge-SystemInformation");
    }
    std::vector<LogLine> Log() const { return LinesOf(session, "Qx-Bridge-SystemInformation"); }

    FakeLibrary& fake = FakeLibrary::Get();
    TraceSession session;
    std::shared_ptr<RpcClient> client = std::make_shared<RpcClient>("FakeEndpoint", FakeLibrary::Table());
};

TEST(RpcClientRegistry, OneClientPerExactName) {
    auto a = RpcClient::GetClientForEndpoint("QXDiagnosticsRpcEndpoint");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(RpcClient::GetClientForEndpoint("QXDiagnosticsRpcEndpoint"), a);
    // The second argument does not matter once a client for the name exists.
    EXPECT_EQ(RpcClient::GetClientForEndpoint("QXDiagnosticsRpcEndpoint", "ignored"), a);
    // The names differ in letter case alone and still get separate clients, so the lookup must not
    // fold case.
    auto b = RpcClient::GetClientForEndpoint("qxdiagnosticsrpcendpoint");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(RpcClient::GetClientForEndpoint(""), nullptr);
    EXPECT_EQ(a->ClientId(), Qx::Bridge::Testing::TestPackageFamilyName());
}

// Asks for one new name from eight threads at once; if the lookup and the insertion were separate
// steps, two threads could each make a client.
TEST(RpcClientRegistry, ThreadsAskingAtOnceGetOneClient) {
    std::vector<std::future<std::shared_ptr<RpcClient>>> seen;
    for (int i = 0; i < 8; ++i)
        seen.push_back(
            std::async(std::launch::async, [] { return RpcClient::GetClientForEndpoint("QXRaceEndpoint"); }));
    auto first = seen[0].get();
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].get(), first);
}

TEST(RpcClientRegistry, NoClientWithoutPackageIdentity) {
    Velmo::Platform::WinRT::Package::SetCurrentForTesting(std::nullopt);
    // The attempt must leave no entry behind, as the same name yields a client once the identity
    // is back. EXPECT is used and not ASSERT, so a failure here still reaches the line that
    // restores the package for later tests.
    EXPECT_THROW(RpcClient::GetClientForEndpoint("QXNeverMadeEndpoint"), std::runtime_error);
    EXPECT_THROW(RpcClient("X", FakeLibrary::Table()), std::runtime_error);
    Velmo::Platform::WinRT::Package::SetCurrentForTesting(Qx::Bridge::Testing::TestPackage());
    EXPECT_NE(RpcClient::GetClientForEndpoint("QXNeverMadeEndpoint"), nullptr);
}

TEST_F(RpcClientTest, OpenSendsEndpointAndClientIdAndKeepsTheServerVersion) {
    fake.onOpen = [](char16_t* info) {
        WriteInfo(info, u"{\"Version\":\"1.21\"}");
        return 0;
    };
    std::optional<ServerInfo> info;
    // This overload also hands out the server information, which saves a separate RpcServerInfo
    // call.
    EXPECT_EQ(client->OpenConnection(info), 0);
    ASSERT_TRUE(info && info->ServerVersion);
    EXPECT_EQ(info->ServerVersion->ToString(), "1.21");
    EXPECT_THAT(fake.opens, ElementsAre(std::pair<std::string, std::string>(
                                "FakeEndpoint", Qx::Bridge::Testing::TestPackageFamilyName())));
    EXPECT_EQ(Log(), (std::vector<LogLine>{{"Info", "RpcClient.OpenRpcConnection returning with status 0"}}));

    // Open again: nothing is called and nothing logged.
    EXPECT_EQ(client->OpenConnection(), 0);
    // The fake has still seen one open and the log has not grown: an open client answers 0 by
    // itself.
    EXPECT_EQ(fake.opens.size(), 1u);
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(RpcClientTest, UnreadableServerInformationStillOpensButLeavesNoServerInfo) {
    // The texts fail at different stages. 1.21 is valid JSON but a number, v1.21 is not JSON, the
    // array is JSON of the wrong kind, and the last is an object whose version cannot be parsed.
    struct Case {
        std::u16string text;
        std::string logged;
    } cases[] = {
        {u"1.21",
         "Deserializing ServerInfo json failed with message: ServerInfoConverter can only convert json "
         "objects to type ServerInfo"},
        {u"v1.21", "Deserializing ServerInfo json failed with message: The text is not valid JSON (error at byte 1)."},
        {u"[\"1.21\"]",
         "Deserializing ServerInfo json failed with message: ServerInfoConverter can only convert json "
         "objects to type ServerInfo"},
        {u"{\"Version\":\"x\"}",
         "Deserializing ServerInfo json failed with message: The version text is not a version number."},
    };
    for (const auto& c : cases) {
        session.Clear();
        fake.onOpen = [&](char16_t* info) {
            WriteInfo(info, c.text);
            return 0;
        };
        // Each case needs its own client, because one that is already open would not call the
        // library again and would never see the new text.
        RpcClient fresh("FakeEndpoint", FakeLibrary::Table());
        EXPECT_EQ(fresh.OpenConnection(), 0);
        EXPECT_EQ(fresh.RpcServerInfo(), std::nullopt);
        EXPECT_EQ(Log(), (std::vector<LogLine>{{"Error", c.logged},
                                               {"Info", "RpcClient.OpenRpcConnection returning with status 0"}}));
        std::optional<std::string> reply;
        EXPECT_EQ(fresh.ExecuteCommand("M", 1, "{}", reply), 0) << "the open counts as successful";
    }
}

TEST_F(RpcClientTest, ServerInfoWithoutVersionWithOtherMembersAndAnOverlongText) {
    // Before the first open the information is present but has no version. That differs from the
    // nullopt left by an unreadable text.
    EXPECT_TRUE(client->RpcServerInfo().has_value());
    EXPECT_FALSE(client->RpcServerInfo()->ServerVersion.has_value());
    fake.onOpen = [](char16_t* info) {
        WriteInfo(info, u"{\"Other\":\"1\"}");
        return 0;
    };
    EXPECT_EQ(client->OpenConnection(), 0);
    ASSERT_TRUE(client->RpcServerInfo().has_value());
    EXPECT_FALSE(client->RpcServerInfo()->ServerVersion.has_value());
    // The close is needed for the next open to call the library and pick up the new handler.
    client->CloseConnection();

    // Members that are not text are left out; the version beside them stays.
    fake.onOpen = [](char16_t* info) {
        WriteInfo(info, u"{\"Version\":\"1.22\",\"Build\":5,\"Tags\":[\"a\"],\"Extra\":{}}");
        return 0;
    };
    EXPECT_EQ(client->OpenConnection(), 0);
    ASSERT_TRUE(client->RpcServerInfo() && client->RpcServerInfo()->ServerVersion);
    EXPECT_EQ(client->RpcServerInfo()->ServerVersion->ToString(), "1.22");
    client->CloseConnection();

    // A library that fills the whole buffer without a terminator is cut at 128 code units.
    fake.onOpen = [](char16_t* info) {
        std::fill(info, info + 129, u'x');
        return 0;
    };
    EXPECT_EQ(client->OpenConnection(), 0);
    EXPECT_EQ(client->RpcServerInfo(), std::nullopt);
}

TEST_F(RpcClientTest, FailedOpenReturnsTheStatusInSignedDecimalAndStaysClosed) {
    // As a signed number 0xA0000002 is 2684354562 - 4294967296 = -1610612734, the form the log
    // line shows.
    fake.onOpen = [](char16_t*) { return S(0xA0000002); };
    EXPECT_EQ(client->OpenConnection(), S(0xA0000002));
    EXPECT_EQ(Log(), (std::vector<LogLine>{{"Info", "RpcClient.OpenRpcConnection returning with status -1610612734"}}));
    std::optional<std::string> reply;
    // The client's own refusal has the same value as the failed open above, so the status alone
    // proves little. The empty list of commands shows that the library was not called.
    EXPECT_EQ(client->ExecuteCommand("M", 1, "{}", reply), S(0xA0000002));
    EXPECT_TRUE(fake.execs.empty());
}

TEST_F(RpcClientTest, ArgumentAndStateChecksComeBeforeAnyCall) {
    // The old text shows that the reply is cleared even when the command is refused at once.
    std::optional<std::string> reply = "stale";
    // This call is wrong in two ways, with an empty module and a closed client. The argument
    // status wins, so the arguments are checked before the state.
    EXPECT_EQ(client->ExecuteCommand("", 1, "{}", reply), S(0xA0000001));
    EXPECT_EQ(reply, std::nullopt);
    EXPECT_EQ(client->ExecuteCommand("M", 1, "{}", reply), S(0xA0000002));
    ASSERT_EQ(client->OpenConnection(), 0);
    // A missing message is refused while an empty one, sent below, is allowed, so the two must not
    // be merged into one value.
    EXPECT_EQ(client->ExecuteCommand("M", 1, std::nullopt, reply), S(0xA0000001));
    EXPECT_TRUE(fake.execs.empty());
    EXPECT_EQ(client->ExecuteCommand("M", 7, "", reply), 0) << "an empty message is sent";
    ASSERT_EQ(fake.execs.size(), 1u);
    EXPECT_EQ(fake.execs[0].message, "");
    EXPECT_EQ(fake.execs[0].command, 7u);
    EXPECT_EQ(fake.execs[0].context, reinterpret_cast<void*>(std::uintptr_t{22}));
    EXPECT_FALSE(fake.execs[0].hasCallback) << "no callback given, none passed";
    // A refused command leaves a single error line. The pair of lines around the library call
    // appears once, for the one command that was sent.
    EXPECT_EQ(Log(), (std::vector<LogLine>{
                         {"Error", "RpcClient.ExecuteCommand - serviceProvider or message was null"},
                         {"Error", "RpcClient.ExecuteCommand - Tried to send message when connection was closed"},
                         {"Info", "RpcClient.OpenRpcConnection returning with status 0"},
                         {"Error", "RpcClient.ExecuteCommand - serviceProvider or message was null"},
                         {"Info", "Calling NativeMethods.RpcExecuteCommand"},
                         {"Info", "NativeMethods.RpcExecuteCommand returned"},
                     }));
}

TEST_F(RpcClientTest, RepliesAreCopiedAndFreedAndFailedStatusesDropThem) {
    ASSERT_EQ(client->OpenConnection(), 0);
    // Without a sent text the fake leaves the result pointer as the client passed it, so those
    // rows check that a null result becomes nullopt with status 0 as well as with a failure.
    struct Case {
        std::int32_t status;
        std::optional<std::string> sent;
        std::optional<std::string> expected;
    } cases[] = {
        {0, "{\"result\":\"\u00e9\U0001F600\"}", "{\"result\":\"\u00e9\U0001F600\"}"},
        {0, std::nullopt, std::nullopt},  // status 0 with a null reply
        {1726, std::nullopt, std::nullopt},
        {S(0x20000002), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        session.Clear();
        fake.onExec = [&](const FakeLibrary::Exec&, RpcCommandCallback, char16_t** result) {
            if (c.sent) *result = FakeLibrary::Reply(*c.sent);
            return c.status;
        };
        std::optional<std::string> reply;
        EXPECT_EQ(client->ExecuteCommand("M", 1, "{}", reply), c.status);
        EXPECT_EQ(reply, c.expected);
        if (c.status != 0) {
            // Looks at the last line only, because the line announcing the call comes before it.
            EXPECT_EQ(Log().back(), (LogLine{"Error", "NativeMethods.RpcExecuteCommand returned with status " +
                                                          std::to_string(c.status)}));
        }
    }
    // One of the four rows allocates a reply, so one counted free is expected. A leak or a second
    // free would make the numbers differ.
    EXPECT_EQ(fake.frees, fake.allocated);
}

TEST_F(RpcClientTest, ProgressTextsReachTheCallbackAndAThrowingCallbackIsOnlyLogged) {
    ASSERT_EQ(client->OpenConnection(), 0);
    // The callback throws on the third text, in the middle of the library's call. The exception
    // has to stop inside the client, or the fake would never reach its reply and the status would
    // be lost.
    fake.onExec = [](const FakeLibrary::Exec&, RpcCommandCallback cb, char16_t** result) {
        cb(u"one");
        cb(u"\u00fc");
        cb(u"boom");
        *result = FakeLibrary::Reply("{\"result\":1}");
        return 0;
    };
    std::vector<std::string> seen;
    std::optional<std::string> reply;
    std::int32_t status = client->ExecuteCommand(
        "M", 1, "{}",
        [&](const std::string& text) {
            seen.push_back(text);
            if (text == "boom") throw std::runtime_error("callback failed");
        },
        reply);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reply, "{\"result\":1}");
    // The text that made the callback throw is recorded too, since it is stored before the throw.
    EXPECT_THAT(seen, ElementsAre("one", "\u00fc", "boom"));
    EXPECT_THAT(Log(), ::testing::Contains(LogLine{"Error", "Supplied callback threw exception: callback failed"}));
}

TEST_F(RpcClientTest, CloseCallsTheLibraryOnlyWhenOpenAndAlwaysEndsClosed) {
    // Closing a closed client succeeds without calling the library, but it still writes its log
    // line.
    EXPECT_EQ(client->CloseConnection(), 0);
    EXPECT_EQ(fake.closes, 0);
    EXPECT_EQ(Log(), (std::vector<LogLine>{{"Info", "RpcClient.CloseRpcConnection returning with status 0"}}));

    ASSERT_EQ(client->OpenConnection(), 0);
    fake.closeStatus = 1726;
    // The library's status is handed on, yet the client is closed afterwards: the next command is
    // refused and the next open calls the library a second time.
    EXPECT_EQ(client->CloseConnection(), 1726);
    EXPECT_EQ(fake.closes, 1);
    std::optional<std::string> reply;
    EXPECT_EQ(client->ExecuteCommand("M", 1, "{}", reply), S(0xA0000002));
    EXPECT_EQ(client->OpenConnection(), 0) << "a closed client opens again";
    EXPECT_EQ(fake.opens.size(), 2u);
}

TEST_F(RpcClientTest, ExecuteCommandAsyncRunsOnThePoolAndCarriesStatusAndReply) {
    ASSERT_EQ(client->OpenConnection(), 0);
    auto caller = std::this_thread::get_id();
    fake.onExec = [caller](const FakeLibrary::Exec& e, RpcCommandCallback, char16_t** result) {
        // The test's own thread is not one of the pool's, so a different id shows that the command
        // left the caller's thread.
        EXPECT_NE(std::this_thread::get_id(), caller);
        *result = FakeLibrary::Reply(e.message);
        return 0;
    };
    auto result = client->ExecuteCommandAsync("M", 3, std::string("{\"a\":1}")).get();
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Message, "{\"a\":1}");
    // A refused command is reported in the result's Status. The future does not fail, so get()
    // does not throw.
    auto refused = client->ExecuteCommandAsync("", 3, std::string("{}")).get();
    EXPECT_EQ(refused.Status, S(0xA0000001));
    EXPECT_EQ(refused.Message, std::nullopt);
}

// The library's callback has no context argument, and it may call from any thread: each concurrent
// command still reaches its own callback.
TEST_F(RpcClientTest, ConcurrentCommandsEachReachTheirOwnCallbackFromForeignThreads) {
    ASSERT_EQ(client->OpenConnection(), 0);
    fake.onExec = [](const FakeLibrary::Exec& e, RpcCommandCallback cb, char16_t** result) {
        std::u16string text = Utf8ToUtf16(e.message);
        // Calls back from a thread the client has never seen, so finding the right callback by
        // thread id would fail. The join keeps cb and text valid and ends the calls before the
        // command returns.
        std::thread([&] {
            for (int i = 0; i < 3; ++i) cb(text.c_str());
        }).join();
        *result = FakeLibrary::Reply(e.message);
        return 0;
    };
    // Gives 16 x 50 = 800 commands with three callbacks each, 2400 in total, many of them
    // overlapping.
    constexpr int kThreads = 16, kRounds = 50;
    std::vector<std::future<int>> wrong;
    for (int t = 0; t < kThreads; ++t) {
        wrong.push_back(std::async(std::launch::async, [&, t] {
            int bad = 0;
            for (int r = 0; r < kRounds; ++r) {
                // Thread and round make the text unique, such as "3/17", so a callback or reply
                // that reached another command can be told apart.
                std::string message = std::to_string(t) + "/" + std::to_string(r);
                std::vector<std::string> seen;
                std::optional<std::string> reply;
                // seen is filled on the fake's thread without a lock. That works because its three
                // calls come one after another and the join ends before ExecuteCommand returns, so
                // the comparison below reads a finished list.
                std::int32_t status = client->ExecuteCommand(
                    "M", 1, message, [&](const std::string& text) { seen.push_back(text); }, reply);
                // Exactly three copies of the own message are expected, so a lost, doubled or
                // foreign text counts as bad.
                if (status != 0 || reply != message || seen != std::vector<std::string>(3, message)) ++bad;
            }
            return bad;
        }));
    }
    for (auto& w : wrong) EXPECT_EQ(w.get(), 0);
}

}  // namespace
