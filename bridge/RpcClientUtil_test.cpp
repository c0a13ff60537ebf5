// The generic command runner against a ServiceHost over real sockets, through the process-wide client.
#include "bridge/RpcClientUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/HsaClientException.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "platform/core/Text.h"

namespace {

using namespace Qx::Bridge::Client;
using namespace Qx::Bridge::Client::Utils;
using Qx::Bridge::Client::Exceptions::HsaClientException;
using Qx::Bridge::Testing::HostedServices;
using Qx::Bridge::Testing::LogLine;
using Qx::Bridge::Testing::RecordingEventSource;
using Velmo::Platform::NativeRpc::ProgressSink;
using Velmo::Platform::NativeRpc::ServiceReply;

// Statuses with the top bit set do not fit a signed 32-bit literal, so they are written in hex and
// cast: S(0xA0000003) is -1610612733.
constexpr std::int32_t S(std::uint32_t v) { return static_cast<std::int32_t>(v); }
constexpr const char* SysInfo = "QXSysInfoRpcEndpoint";

// Three statuses have a text here; the tests use others as well, to see what the helper says when
// this table has no entry. The {0} is expected back unfilled, since the runner passes no argument
// for it.
const Error::ErrorTable kFileSystemErrors{
    {S(0x20000001), "function is not supported"},
    {S(0x20000002), "internal service error"},
    {S(0x20000004), "unable to do operation to path {0}. not a file."},
};

// Takes the future by value because get() uses it up. An exception of another type is not caught
// and fails the test by itself. When the call succeeds, the failure is recorded and a "none"
// exception is returned, so the caller's remaining checks still run.
template <class T>
HsaClientException FailureOf(std::future<T> f) {
    try {
        f.get();
    } catch (const HsaClientException& e) {
        return e;
    }
    ADD_FAILURE() << "no HsaClientException";
    return HsaClientException("none");
}

// The constructor registers a handler but does not start the host, so each test decides when, or
// whether, there is someone to connect to. The log is declared before util, which keeps it alive
// for as long as the helper that was given its address.
class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() {
        // The result is the JSON text "12", not a number, so the same reply can be read both as an
        // int32 and as a string.
        svc->On("FileSystemService", 2, [](const std::string&, const ProgressSink&) {
            return ServiceReply{0, R"({"result":"12"})"};
        });
    }
    template <class T>
    std::future<T> Run(std::uint32_t command, std::string message = "{}") {
        return RpcClientUtil::RunCustomCapabilityCommandAsync<T>(RpcClient::GetClientForEndpoint(SysInfo), &util, &log,
                                                                 "FileSystemService", std::move(message), command);
    }
    void Answer(std::uint32_t command, std::int32_t status, std::optional<std::string> reply = std::nullopt) {
        // Captures by value: the handler runs after Answer has returned, when its parameters are
        // gone.
        svc->On("FileSystemService", command, [=](const std::string&, const ProgressSink&) {
            return ServiceReply{status, reply};
        });
    }

    HostedServices svc{{SysInfo}};
    RecordingEventSource log;
    UtilHelper util{&log, &kFileSystemErrors};
};

TEST_F(RunnerTest, OpensAClosedEndpointAndReadsTheResult) {
    svc->Start();
    EXPECT_EQ(Run<std::int32_t>(2).get(), 12);
    EXPECT_EQ(Run<std::string>(2).get(), "12");
    auto commands = svc->Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].Module, "FileSystemService");
    EXPECT_EQ(commands[0].Message, "{}");
    // Both calls get the same client from the registry, and BeginCommand calls OpenConnection each
    // time; the second one returns 0 without reaching the host.
    EXPECT_EQ(svc->Opens().size(), 1u) << "the second call finds the connection open";
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(RunnerTest, FailedCommandsCarryTheirStatusAndText) {
    Answer(3, S(0x20000002));
    Answer(4, S(0x20000004));
    Answer(5, S(0x60000002));
    Answer(6, 5);
    Answer(7, S(0x2000000F));
    Answer(8, S(0xA0000003));
    svc->Start();
    // The message and the logged text differ for command 5 alone: 0x60000002 yields no text, so
    // the log line ends after the dash while the exception falls back to the connection text.
    // Command 99 has no handler, and the host itself answers it with 0x20000001.
    struct Case {
        std::uint32_t command;
        std::int32_t status;
        std::string message;
        std::string logged;
    } cases[] = {
        {3, S(0x20000002), "internal service error", "internal service error"},
        {4, S(0x20000004), "unable to do operation to path {0}. not a file.",
         "unable to do operation to path {0}. not a file."},
        {5, S(0x60000002), "Unable to connect to Server", ""},
        {6, 5, "System Error: Refer to MSDN", "System Error: Refer to MSDN"},
        {7, S(0x2000000F), "Unknown application error code", "Unknown application error code"},
        {8, S(0xA0000003), "Unknown application error code", "Unknown application error code"},
        {99, S(0x20000001), "function is not supported", "function is not supported"},  // no such command
    };
    for (const auto& c : cases) {
        // The log gathers lines across calls, and the comparison below expects exactly one for the
        // current case.
        log.Clear();
        auto e = FailureOf(Run<std::int32_t>(c.command));
        EXPECT_EQ(e.HResult(), c.status) << c.command;
        EXPECT_EQ(e.Message(), c.message) << c.command;
        EXPECT_EQ(log.Lines(),
                  (std::vector<LogLine>{{"Warn", "UtilHelper.RunCustomCapabilityCommandAsync - " + c.logged}}));
    }
    // Here the module is unknown, not the command, which gives a different status. Its text is not
    // in kFileSystemErrors, so the helper supplies it from elsewhere.
    auto e = FailureOf(RpcClientUtil::RunCustomCapabilityCommandAsync<int>(RpcClient::GetClientForEndpoint(SysInfo),
                                                                           &util, &log, "NoSuchService", "{}", 1));
    EXPECT_EQ(e.HResult(), S(0x60000005));
    EXPECT_EQ(e.Message(), "The specified service module name is invalid");
}

TEST_F(RunnerTest, AFailedOpenSendsNothingAndTheFutureHasFailedOnReturn) {
    // No host is listening.
    auto future = Run<std::int32_t>(2);
    // A wait of zero seconds succeeds because the open ran on the calling thread and its failure
    // was stored before the call returned.
    EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    auto e = FailureOf(std::move(future));
    EXPECT_EQ(e.HResult(), 1722);
    EXPECT_EQ(e.Message(), "Unable to connect to Server");
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{"Error", "UtilHelper.RunCustomCapabilityCommandAsync - "}}));

    // A host that is not ready refuses the open; the next call opens again.
    svc->SetOpenStatus(Velmo::Platform::NativeRpc::ServiceHost::NotReadyStatus);
    // The refusing status is set before the start, so the first open the host sees is already
    // refused.
    svc->Start();
    e = FailureOf(Run<std::int32_t>(2));
    EXPECT_EQ(e.HResult(), S(0x60000002));
    EXPECT_EQ(e.Message(), "Unable to connect to Server");
    EXPECT_TRUE(svc->Commands().empty());
    svc->SetOpenStatus(0);
    EXPECT_EQ(Run<std::int32_t>(2).get(), 12);
}

TEST_F(RunnerTest, ADroppedSessionAndAHostThatIsGoneAreSystemStatuses) {
    svc->Start();
    EXPECT_EQ(Run<std::int32_t>(2).get(), 12);
    auto sessions = svc->Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    svc->DropSession(sessions[0]);
    // Without this wait the next command could reach the host before the session has ended and
    // succeed.
    svc->WaitForSessionEnd(sessions[0]);
    auto e = FailureOf(Run<std::int32_t>(2));
    EXPECT_EQ(e.HResult(), 6);
    EXPECT_EQ(e.Message(), "System Error: Refer to MSDN");
    svc->Stop();
    e = FailureOf(Run<std::int32_t>(2));  // the client still counts itself open: the command finds nobody
    // The same 1722 read "Unable to connect to Server" when the open failed. BeginCommand passes
    // an empty text, whereas ExecuteCommand passes the one looked up for the status, so the
    // wording tells which step failed.
    EXPECT_EQ(e.HResult(), 1722);
    EXPECT_EQ(e.Message(), "System Error: Refer to MSDN");
}

TEST_F(RunnerTest, NullClientOrHelperFailsAtOnceWithoutLogging) {
    // No host is started: both null checks come before the open, so no connection is tried. The
    // second call needs a real client, because the client is checked first.
    auto f1 = RpcClientUtil::RunCustomCapabilityCommandAsync<int>(nullptr, &util, &log, "FileSystemService", "{}", 2);
    auto f2 = RpcClientUtil::RunCustomCapabilityCommandAsync<int>(RpcClient::GetClientForEndpoint(SysInfo), nullptr,
                                                                  &log, "FileSystemService", "{}", 2);
    EXPECT_EQ(f1.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    auto e1 = FailureOf(std::move(f1));
    auto e2 = FailureOf(std::move(f2));
    EXPECT_EQ(e1.Message(), Velmo::Platform::Text::ArgumentNullText("client"));
    EXPECT_EQ(e2.Message(), Velmo::Platform::Text::ArgumentNullText("utilHelper"));
    EXPECT_EQ(e1.HResult(), HsaClientException::DefaultHResult);
    // The inner exception is the std::invalid_argument made in ThrowNullArgument.
    EXPECT_NE(e1.InnerException(), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(RunnerTest, AnEmptyOrUnreadableReplyFailsThroughTheReader) {
    // Both replies have status 0, so ExecuteCommand lets them through and it is
    // GetResultFromResponse that rejects them: one has no text, the other is valid JSON but an
    // array without a "result" member.
    Answer(3, 0, std::nullopt);
    Answer(4, 0, "[1,2]");
    svc->Start();
    auto e = FailureOf(Run<std::int32_t>(3));
    EXPECT_EQ(e.Message(), "result message is empty");
    EXPECT_EQ(e.HResult(), HsaClientException::DefaultHResult);
    e = FailureOf(Run<bool>(4));
    EXPECT_EQ(e.Message(), "unable to deserialize result object");
}

TEST_F(RunnerTest, TheSynchronousCoreRunsInSequenceFromPoolWork) {
    svc->Start();
    // The synchronous form runs the open, the command and the reading on the current pool thread,
    // so no further task is queued and waited for. Each call returns 12, hence 24. The lambda
    // refers to the fixture, which stays alive because get() is called inside the test.
    auto sum = Velmo::Platform::ThreadPool::Default().Run([&] {
        auto client = RpcClient::GetClientForEndpoint(SysInfo);
        int a = RpcClientUtil::RunCustomCapabilityCommand<int>(client, &util, &log, "FileSystemService", "{}", 2);
        int b = RpcClientUtil::RunCustomCapabilityCommand<int>(client, &util, &log, "FileSystemService", "{}", 2);
        return a + b;
    });
    EXPECT_EQ(sum.get(), 24);
}

}  // namespace
