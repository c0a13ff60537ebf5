// RpcClient over the real client library: against a bare host written from the frame layout alone, and
// against ServiceHost, with the faults a user meets (a dropped session, a host that is gone).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>

#include "bridge/RpcClient.h"
#include "bridge/RpcClientUtil.h"
#include "bridge/testing/BridgeTestSupport.h"

namespace {

using namespace Qx::Bridge::Client;
using namespace Velmo::Platform::NativeRpc::Testing;
using Qx::Bridge::Testing::HostedServices;
using ::testing::ElementsAre;
using Velmo::Platform::NativeRpc::ProgressSink;
using Velmo::Platform::NativeRpc::ServiceHost;
using Velmo::Platform::NativeRpc::ServiceReply;

// Keeps the 32 bits of a status while making it signed, to match what the client returns.
constexpr std::int32_t S(std::uint32_t v) { return static_cast<std::int32_t>(v); }
constexpr const char* SysInfo = "QXSysInfoRpcEndpoint";

// What one command gave its caller. The progress texts stand in the order they arrived, and an
// absent reply is kept apart from an empty one.
struct Outcome {
    std::int32_t status;
    std::optional<std::string> reply;
    std::vector<std::string> progress;
};

// The callback writes into a local through a reference, so it relies on the client not calling it
// once ExecuteCommand has returned.
Outcome Execute(RpcClient& client, std::string_view module, std::uint32_t command, std::string_view message) {
    Outcome out;
    out.status = client.ExecuteCommand(
        module, command, message, [&](const std::string& text) { out.progress.push_back(text); }, out.reply);
    return out;
}

// The test plays the host by hand, frame by frame. Client calls that wait for an answer therefore
// run on another thread, and the test must accept, read and answer in the order the client sends,
// or both sides wait for each other.
TEST(RpcClientBareHost, SpeaksTheWireToAHostNoCodeOfOursWrote) {
    TempRpcFolder folder;
    RawEndpoint host(folder.PathOf(SysInfo));
    RpcClient client(SysInfo);

    auto opening = std::async(std::launch::async, [&] { return client.OpenConnection(); });
    RawPeer session = host.Accept();
    Fields open = session.Read();
    // Fields are taken from the frame one after another, so the sequence of the checks is itself
    // the expected layout: first the type, then the client's identity as UTF-16.
    ASSERT_EQ(open.Type(), 0x01);
    EXPECT_EQ(open.Str(), Velmo::Platform::Utf8ToUtf16(Qx::Bridge::Testing::TestPackageFamilyName()));
    // The bytes of this session value all differ, so a swapped or shortened one would show when
    // the command frame brings it back below.
    session.Send(Opened(0, 0xABCDEF0123456789ULL, u"{\"Version\":\"3.2.1\"}"));
    ASSERT_EQ(opening.get(), 0);
    EXPECT_EQ(client.RpcServerInfo()->ServerVersion->ToString(), "3.2.1");

    // A command with progress texts and a reply.
    auto running =
        std::async(std::launch::async, [&] { return Execute(client, "WMIService", 4, "{\"a\":\"\u00e9\"}"); });
    // The command comes in on a connection of its own, while the session's connection stays open
    // and is used again for the close at the end.
    RawPeer command = host.Accept();
    Fields exec = command.Read();
    ASSERT_EQ(exec.Type(), 0x02);
    EXPECT_EQ(exec.U64(), 0xABCDEF0123456789ULL);
    EXPECT_EQ(exec.Str(), u"WMIService");
    EXPECT_EQ(exec.U32(), 4u);
    EXPECT_EQ(exec.Str(), u"{\"a\":\"\u00e9\"}");
    command.Send(Progress(u"first"));
    // This character takes two UTF-16 units on the wire and four UTF-8 bytes in the callback, so
    // it checks that a pair is converted as one character.
    command.Send(Progress(u"\U0001F600"));
    command.Send(Result(0, true, u"{\"result\":1}"));
    Outcome done = running.get();
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.reply, "{\"result\":1}");
    EXPECT_THAT(done.progress, ElementsAre("first", "\U0001F600"));

    // A reply without text.
    running = std::async(std::launch::async, [&] { return Execute(client, "WMIService", 5, "{}"); });
    command = host.Accept();
    command.Read();
    // The flag says that no text follows. The client must give nullopt for it, not an empty
    // string.
    command.Send(Result(0, false));
    done = running.get();
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.reply, std::nullopt);

    // The connection lost after some progress.
    running = std::async(std::launch::async, [&] { return Execute(client, "WMIService", 6, "{}"); });
    command = host.Accept();
    command.Read();
    command.Send(Progress(u"half"));
    // Closing without a result frame cuts the command off. The progress already delivered stays
    // delivered, but the call ends with 1726 and no reply.
    command.Close();
    done = running.get();
    EXPECT_EQ(done.status, 1726);
    EXPECT_EQ(done.reply, std::nullopt);
    EXPECT_THAT(done.progress, ElementsAre("half"));

    // The close also waits for an answer. Its frame, type 0x03, travels on the session's
    // connection, and the client returns the status from the answering frame.
    auto closing = std::async(std::launch::async, [&] { return client.CloseConnection(); });
    EXPECT_EQ(session.Read().Type(), 0x03);
    session.Send(ClosedFrame(0));
    EXPECT_EQ(closing.get(), 0);
}

// The client is constructed directly instead of taken from the registry, so no test inherits an
// open connection from an earlier one.
class RpcClientHosted : public ::testing::Test {
protected:
    RpcClientHosted() {
        // Builds the progress texts and the reply from the request: "m" gives "p1:m", "p2:m" and
        // {"result":"m"}.
        svc->On("HomeInfoService", 0x10, [](const std::string& message, const ProgressSink& progress) {
            progress("p1:" + message);
            progress("p2:" + message);
            return ServiceReply{0, "{\"result\":\"" + message + "\"}"};
        });
        svc->On("HomeInfoService", 0x11, [](const std::string&, const ProgressSink&) {
            return ServiceReply{0, std::nullopt};
        });
    }
    HostedServices svc{{SysInfo}, "{\"Version\":\"1.21\"}"};
    std::shared_ptr<RpcClient> client = std::make_shared<RpcClient>(SysInfo);
};

TEST_F(RpcClientHosted, OpenCommandsWithProgressAndAReplyWithoutText) {
    svc->Start();
    ASSERT_EQ(client->OpenConnection(), 0);
    EXPECT_EQ(client->RpcServerInfo()->ServerVersion->ToString(), "1.21");
    Outcome done = Execute(*client, "HomeInfoService", 0x10, "m");
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.reply, "{\"result\":\"m\"}");
    EXPECT_THAT(done.progress, ElementsAre("p1:m", "p2:m"));
    done = Execute(*client, "HomeInfoService", 0x11, "");
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.reply, std::nullopt);
    // No handler is registered for 0x99; the host answers with this status and the connection
    // stays usable.
    EXPECT_EQ(Execute(*client, "HomeInfoService", 0x99, "").status, S(0x20000001));
    EXPECT_EQ(svc->Opens().at(0).ClientId, Qx::Bridge::Testing::TestPackageFamilyName());
    EXPECT_EQ(client->CloseConnection(), 0);
}

// A refused open (access denied) is the host's status: the client stays closed and refuses commands
// without sending them, and opens once the host accepts.
TEST_F(RpcClientHosted, ARefusedOpenLeavesTheClientClosedUntilAnOpenSucceeds) {
    svc->SetOpenStatus(5);
    svc->Start();
    EXPECT_EQ(client->OpenConnection(), 5);
    // This status comes from the client's own check for an open connection, not from the host,
    // which is why the host's command list is still empty.
    EXPECT_EQ(Execute(*client, "HomeInfoService", 0x10, "m").status, S(0xA0000002));
    EXPECT_TRUE(svc->Commands().empty());
    EXPECT_EQ(client->CloseConnection(), 0) << "nothing to close";
    svc->SetOpenStatus(0);
    EXPECT_EQ(client->OpenConnection(), 0);
    EXPECT_EQ(Execute(*client, "HomeInfoService", 0x10, "m").status, 0);
    // The host counts the refused open as well: one refused, one accepted.
    EXPECT_EQ(svc->Opens().size(), 2u);
}

TEST_F(RpcClientHosted, LongRunningCommandsRunSideBySideOnOneConnection) {
    // The first handler finishes only after the second has started. If the client or the host ran
    // commands one at a time, the second would never start and the test would hang instead of
    // failing. The handler for command 5 may run just once, since a promise can be set a single
    // time.
    std::promise<void> secondStarted;
    auto started = secondStarted.get_future().share();
    svc->On("WMIService", 4, [started](const std::string&, const ProgressSink& progress) {
        progress("listening");
        started.wait();  // ends only once the second command is running
        return ServiceReply{0, "{\"result\":\"first\"}"};
    });
    svc->On("WMIService", 5, [&secondStarted](const std::string&, const ProgressSink&) {
        secondStarted.set_value();
        return ServiceReply{0, "{\"result\":\"second\"}"};
    });
    svc->Start();
    ASSERT_EQ(client->OpenConnection(), 0);
    auto first = client->ExecuteCommandAsync("WMIService", 4, std::string("{}"), [](const std::string&) {});
    auto second = client->ExecuteCommandAsync("WMIService", 5, std::string("{}"));
    // The second result is collected first to show that it does not depend on the first command
    // ending.
    EXPECT_EQ(second.get().Message, "{\"result\":\"second\"}");
    EXPECT_EQ(first.get().Message, "{\"result\":\"first\"}");
}

TEST_F(RpcClientHosted, ADroppedSessionFailsCommandsUntilTheClientIsReopened) {
    svc->Start();
    ASSERT_EQ(client->OpenConnection(), 0);
    auto sessions = svc->Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_TRUE(svc->DropSession(sessions[0]));
    // The command below must find the session already ended, so the test waits for that and not
    // just for the request to drop it.
    svc->WaitForSessionEnd(sessions[0]);
    EXPECT_EQ(Execute(*client, "HomeInfoService", 0x10, "m").status, 6);
    EXPECT_EQ(client->OpenConnection(), 0) << "the client still counts itself open";
    EXPECT_EQ(Execute(*client, "HomeInfoService", 0x10, "m").status, 6);
    // The host can no longer confirm the close, so a status comes back, yet the client counts
    // itself closed afterwards. That is what makes the next open a real one and ends the run of
    // 6s.
    EXPECT_EQ(client->CloseConnection(), 1726);
    EXPECT_EQ(client->OpenConnection(), 0);
    EXPECT_EQ(Execute(*client, "HomeInfoService", 0x10, "m").status, 0);
}

TEST_F(RpcClientHosted, AHostThatIsGoneIsUnavailableAndARestartedOneKnowsNoOldSession) {
    svc->Start();
    ASSERT_EQ(client->OpenConnection(), 0);
    svc->Stop();
    // Nobody is listening, so the command gets 1722. After the restart there is a listener again,
    // but it does not know the old session, and the status turns into 6. The client has to close
    // and open before commands work.
    EXPECT_EQ(Execute(*client, "HomeInfoService", 0x10, "m").status, 1722);
    svc->Start();
    EXPECT_EQ(Execute(*client, "HomeInfoService", 0x10, "m").status, 6);
    EXPECT_EQ(client->CloseConnection(), 1726);
    svc->Stop();
    // The client is closed at this point, so this open really tries to connect, unlike one on a
    // client that still counts itself open.
    EXPECT_EQ(client->OpenConnection(), 1722);
    svc->Start();
    EXPECT_EQ(client->OpenConnection(), 0);
    EXPECT_EQ(Execute(*client, "HomeInfoService", 0x10, "m").status, 0);
}

// 8 threads x 1000 commands on one client, with closes and opens between them: every call gives one
// status, and every reply of status 0 (and every progress text) answers its own request.
TEST_F(RpcClientHosted, ManyThreadsOnOneClientWithOpensAndCloses) {
    // Returns the request as both progress and reply, so an answer delivered to the wrong call
    // shows at once.
    svc->On("Echo", 1, [](const std::string& message, const ProgressSink& progress) {
        progress(message);
        return ServiceReply{0, message};
    });
    svc->Start();
    constexpr int kThreads = 8, kCommands = 1000;
    std::vector<std::future<std::vector<std::string>>> workers;
    std::atomic<int> calls{0}, succeeded{0};
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it while the threads run; the rest is
        // shared by reference and outlives the workers, which are waited for below.
        workers.push_back(std::async(std::launch::async, [&, t] {
            std::vector<std::string> wrong;
            for (int i = 0; i < kCommands; ++i) {
                // Holds for i = 99, 199, up to 999, so every thread closes 10 times and the shared
                // client sees 80 close calls, many of them while other threads are between their
                // open and their command.
                if (i % 100 == 99) client->CloseConnection();
                std::int32_t open = client->OpenConnection();
                if (open != 0) wrong.push_back("open " + std::to_string(open));
                std::string message = std::to_string(t) + ":" + std::to_string(i);
                // Another thread may close the client after the open above. The command is then
                // refused by the client (0xA0000002), meets a session the host has ended (6) or is
                // cut off (1726); these are accepted, but must come without a reply.
                Outcome out = Execute(*client, "Echo", 1, message);
                ++calls;
                if (out.status == 0) {
                    ++succeeded;
                    if (out.reply != message) wrong.push_back(message + " got another reply");
                    if (out.progress != std::vector<std::string>{message})
                        wrong.push_back(message + " got other progress");
                } else if (out.status != S(0xA0000002) && out.status != 6 && out.status != 1726) {
                    wrong.push_back(message + " status " + std::to_string(out.status));
                } else if (out.reply) {
                    wrong.push_back(message + " reply on failure");
                }
            }
            return wrong;
        }));
    }
    // Workers return their complaints as texts, so a failure names the thread and the command,
    // such as "3:250".
    for (auto& w : workers) EXPECT_THAT(w.get(), ::testing::IsEmpty());
    EXPECT_EQ(calls.load(), kThreads * kCommands);
    // Without this check a run in which every command was refused would pass.
    EXPECT_GT(succeeded.load(), 0);
}

}  // namespace
