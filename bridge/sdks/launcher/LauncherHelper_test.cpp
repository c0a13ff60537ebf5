// The launcher SDK against a ServiceHost over real sockets, through the process-wide client.
#include "bridge/sdks/launcher/LauncherHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "bridge/testing/BridgeTestSupport.h"

namespace {

using namespace Qx::Bridge::Client::SDKs::LauncherSDK;
using namespace Qx::Bridge::Client::SDKs::LauncherSDK::Structs;
using Enums::LauncherServiceErrors;
using Qx::Bridge::Client::RpcProgressCallback;
using Qx::Bridge::Testing::HostedServices;
using Velmo::Platform::NativeRpc::ProgressSink;
using Velmo::Platform::NativeRpc::ServiceReply;

// Registered during static initialization, before the tests run, so the package identity is set up
// before a client is needed. GoogleTest takes ownership of the environment.
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

// Lets a status be written as unsigned hex and compared with the signed value a reply carries.
constexpr std::int32_t S(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// Hosts the service side for one test. A test first overrides answers, then calls svc->Start(),
// then makes its calls and reads SentCommands. The constructor does not start the host, which lets
// the failed-open test keep it down.
class LauncherTest : public ::testing::Test {
protected:
    LauncherTest() {
        // Ids 2 to 27, including 13 to 21 which name no command, succeed by default. A test
        // overrides only the ids it cares about, and a wrongly chosen id shows up in SentCommands
        // instead of as a failed call.
        for (std::uint32_t id = 2; id <= 27; ++id) Answer(id, 0, R"({"status":0,"result":{"launchedPid":4242}})");
    }
    // A later call for the same id takes the place of the constructor's answer. The handler copies
    // status and reply because it runs after this method has returned. Leaving out reply sends no
    // text at all, which differs from sending an empty text.
    void Answer(std::uint32_t id, std::int32_t status, std::optional<std::string> reply = std::nullopt) {
        svc->On("LauncherService", id, [=](const std::string&, const ProgressSink&) {
            return ServiceReply{status, reply};
        });
    }
    using Sent = std::pair<std::uint32_t, std::string>;
    // Gives the id and raw JSON of the recorded commands in order, checking endpoint and module on
    // the way. Bodies are compared as text, so key order and omitted keys are part of what the
    // tests fix.
    std::vector<Sent> SentCommands() {
        std::vector<Sent> out;
        for (const auto& c : svc->Commands()) {
            EXPECT_EQ(c.Endpoint, "QXAppHelperRpcEndpoint");
            EXPECT_EQ(c.Module, "LauncherService");
            out.emplace_back(c.Command, c.Message);
        }
        return out;
    }

    // Constructed before the constructor body runs, which already registers answers on it.
    HostedServices svc{{"QXAppHelperRpcEndpoint"}};
};

// Calls the overloads of the three create operations at least once each. Every get() finishes one
// command before the next begins, so the recorded order matches the expected list.
TEST_F(LauncherTest, EveryCreateProcessFormSendsTheFullFormsRequest) {
    svc->Start();
    const AppServiceInfo info("Velmo.Tests_pfn", std::nullopt);
    LauncherHelper::CreateProcess("C:\\a.exe", false, false).get();
    LauncherHelper::CreateProcess("C:\\a.exe", false, true).get();
    LauncherHelper::CreateProcess("C:\\a.exe", true, false, true).get();
    LauncherHelper::CreateProcess("C:\\a.exe", "-x", true, false).get();
    // The empty arguments text is dropped, so the expected body has no "arguments" key.
    LauncherHelper::CreateProcess("C:\\a.exe", "", false, false, true).get();
    // The fifth argument is a text here but a bool in the call above. Flag accepts only bool, so
    // the literal cannot decay to a pointer and select the redirectToLocalCache form.
    LauncherHelper::CreateProcess("C:\\a.exe", "-x", false, false, "C:\\w").get();
    LauncherHelper::CreateProcess("C:\\a.exe", std::nullopt, false, true, "", true).get();
    // A missing path is still sent, as null, and waiting moves command 2 to 5.
    LauncherHelper::CreateProcess(std::nullopt, "-x", true, true, "C:\\w", false, info).get();
    LauncherHelper::CreateProcessWithoutCertificatePinning("C:\\b.exe", "-y", false, "C:\\w").get();
    LauncherHelper::CreateProcessWithoutCertificatePinning("C:\\b.exe", std::nullopt, true, std::nullopt, true).get();
    // Run takes the synchronous route but must send the same kind of body; both empty texts
    // disappear from it.
    LauncherHelper::CreateProcessWithoutCertificatePinning.Run("C:\\b.exe", "", false, "", false, info);
    LauncherHelper::CreateProcessAsSystem("C:\\c.exe", false).get();
    LauncherHelper::CreateProcessAsSystem("C:\\c.exe", true, true).get();
    LauncherHelper::CreateProcessAsSystem("C:\\c.exe", "-z", false).get();
    LauncherHelper::CreateProcessAsSystem("C:\\c.exe", "-z", false, true).get();
    LauncherHelper::CreateProcessAsSystem("C:\\c.exe", "-z", true, "C:\\w").get();
    LauncherHelper::CreateProcessAsSystem("C:\\c.exe", "-z", false, "C:\\w", true).get();
    LauncherHelper::CreateProcessAsSystem("C:\\c.exe", "-z", false, "C:\\w", false, info).get();

    // Common start of the a.exe bodies; each expected string continues with the value of
    // "elevated". In the raw literal the double backslash is the JSON escape for one backslash.
    const std::string a = R"({"path":"C:\\a.exe","elevated":)";
    EXPECT_THAT(
        SentCommands(),
        ::testing::ElementsAre(
            Sent{2, a + R"(false,"redirectToLocalCache":false})"},
            Sent{5, a + R"(false,"redirectToLocalCache":false})"}, Sent{2, a + R"(true,"redirectToLocalCache":true})"},
            Sent{2, a + R"(true,"redirectToLocalCache":false,"arguments":"-x"})"},
            Sent{2, a + R"(false,"redirectToLocalCache":true})"},
            Sent{2, a + R"(false,"redirectToLocalCache":false,"arguments":"-x","workingDirectory":"C:\\w"})"},
            Sent{5, a + R"(false,"redirectToLocalCache":true})"},
            Sent{
                5,
                R"({"path":null,"elevated":true,"redirectToLocalCache":false,"arguments":"-x","workingDirectory":"C:\\w",)"
                R"("appServiceInfo":{"packageFamilyName":"Velmo.Tests_pfn","appServiceName":null}})"},
            Sent{
                3,
                R"({"path":"C:\\b.exe","elevated":false,"redirectToLocalCache":false,"arguments":"-y","workingDirectory":"C:\\w"})"},
            Sent{6, R"({"path":"C:\\b.exe","elevated":false,"redirectToLocalCache":true})"},
            Sent{3, R"({"path":"C:\\b.exe","elevated":false,"redirectToLocalCache":false,)"
                    R"("appServiceInfo":{"packageFamilyName":"Velmo.Tests_pfn","appServiceName":null}})"},
            Sent{4, R"({"path":"C:\\c.exe","elevated":true,"redirectToLocalCache":false})"},
            Sent{7, R"({"path":"C:\\c.exe","elevated":true,"redirectToLocalCache":true})"},
            Sent{4, R"({"path":"C:\\c.exe","elevated":true,"redirectToLocalCache":false,"arguments":"-z"})"},
            Sent{4, R"({"path":"C:\\c.exe","elevated":true,"redirectToLocalCache":true,"arguments":"-z"})"},
            Sent{
                7,
                R"({"path":"C:\\c.exe","elevated":true,"redirectToLocalCache":false,"arguments":"-z","workingDirectory":"C:\\w"})"},
            Sent{
                4,
                R"({"path":"C:\\c.exe","elevated":true,"redirectToLocalCache":true,"arguments":"-z","workingDirectory":"C:\\w"})"},
            Sent{
                4,
                R"({"path":"C:\\c.exe","elevated":true,"redirectToLocalCache":false,"arguments":"-z","workingDirectory":"C:\\w",)"
                R"("appServiceInfo":{"packageFamilyName":"Velmo.Tests_pfn","appServiceName":null}})"}));
}

// Elevation picks base 22 or 23 and waiting adds 3, so not elevated with waiting gives 23 + 3 =
// 26. The as-system download has the fixed base 24 and sends "elevated" true.
TEST_F(LauncherTest, DownloadsChooseTheirCommandByElevationAndWaitAndForwardProgress) {
    // Sends two progress texts before the final reply, so both must have reached the callback by
    // the time get() returns.
    svc->On("LauncherService", 22, [](const std::string&, const ProgressSink& progress) {
        progress("10%");
        progress("100%");
        return ServiceReply{0, R"({"result":{"launchedPid":7,"processExitCode":3}})"};
    });
    svc->Start();
    // The command runs on the pool, so the callback may append from another thread than the
    // test's.
    std::mutex mutex;
    std::vector<std::string> progress;
    // Captures by reference, so the mutex and the vector must outlive the download; get() below
    // waits for it to finish.
    RpcProgressCallback onProgress = [&](const std::string& text) {
        std::lock_guard lock(mutex);
        progress.push_back(text);
    };
    const Headers headers{{"Authorization", "Bearer t"}, {"Accept", "*/*"}};
    auto r = LauncherHelper::DownloadAndCreateProcess("https://x/y.exe", headers, true, "-s", false, onProgress).get();
    EXPECT_EQ(r.Result.LaunchedPid, 7u);
    // ProcessExitEode is filled from the reply key "processExitCode".
    EXPECT_EQ(r.Result.ProcessExitEode, 3u);
    EXPECT_THAT(progress, ::testing::ElementsAre("10%", "100%"));
    LauncherHelper::DownloadAndCreateProcess("u", std::nullopt, false, std::nullopt, false).get();
    // Empty headers and empty arguments both drop out of the body. An AppServiceInfo in sixth
    // place selects the form without a callback, and waiting gives 22 + 3 = 25.
    LauncherHelper::DownloadAndCreateProcess("u", Headers{}, true, "", true, AppServiceInfo("p", "s")).get();
    LauncherHelper::DownloadAndCreateProcess.Run("u", std::nullopt, false, "", true);
    LauncherHelper::DownloadAndCreateProcessAsSystem("u", std::nullopt, "-a", false).get();
    // An empty callback stands for no progress reporting; the command is 24 + 3 = 27.
    LauncherHelper::DownloadAndCreateProcessAsSystem("u", std::nullopt, "", true, RpcProgressCallback{},
                                                     AppServiceInfo("p", "s"))
        .get();
    EXPECT_THAT(
        SentCommands(),
        ::testing::ElementsAre(
            Sent{
                22,
                R"({"uri":"https://x/y.exe","elevated":true,"headers":{"Authorization":"Bearer t","Accept":"*/*"},"arguments":"-s"})"},
            Sent{23, R"({"uri":"u","elevated":false})"},
            Sent{25, R"({"uri":"u","elevated":true,"appServiceInfo":{"packageFamilyName":"p","appServiceName":"s"}})"},
            Sent{26, R"({"uri":"u","elevated":false})"}, Sent{24, R"({"uri":"u","elevated":true,"arguments":"-a"})"},
            Sent{27,
                 R"({"uri":"u","elevated":true,"appServiceInfo":{"packageFamilyName":"p","appServiceName":"s"}})"}));
}

// Gives each operation a reply in its own shape, then checks both the parsed record and the
// request. These replies have no "status" key: success comes from the status sent beside the text.
TEST_F(LauncherTest, ProcessQueriesAndTheirReplies) {
    Answer(8, 0, R"({"result":{"isRunning":true}})");
    Answer(9, 0, R"({"result":{"processExitCode":259}})");
    // The id arrives as the text "12" and is still read as the number 12, whereas "x" for a pid
    // makes the operation fail in a later test.
    Answer(10, 0, R"({"result":{"processId":"12"}})");
    // Unknown keys such as "extra" do not disturb parsing, and Message keeps the reply text with
    // them in it.
    Answer(11, 0, R"({"result":{"processIds":[1,2,3]},"extra":true})");
    Answer(12, 0, R"({"result":{"processId":99,"other":1}})");
    svc->Start();
    EXPECT_TRUE(LauncherHelper::IsProccessRunning(4242u).get().Result.IsRunning);
    EXPECT_EQ(LauncherHelper::WaitForProcessToExit(4242u, true).get().Result.ProcessExitEode, 259u);
    EXPECT_EQ(LauncherHelper::KillProcess(12u).get().Result.ProcessId, 12u);
    auto all = LauncherHelper::KillAllProcessesWithName("notepad.exe").get();
    EXPECT_THAT(all.Result.ProcessIds, ::testing::ElementsAre(1u, 2u, 3u));
    EXPECT_EQ(all.RpcClientResult.Status, 0);
    EXPECT_EQ(all.RpcClientResult.Message, R"({"result":{"processIds":[1,2,3]},"extra":true})");
    // A missing name is sent as null. The answer for id 11 is the same as before, so three ids
    // come back again.
    EXPECT_TRUE(LauncherHelper::KillAllProcessesWithName(std::nullopt).get().Result.ProcessIds.size() == 3);
    EXPECT_EQ(LauncherHelper::ProtectProcess.Run().Result.ProcessId, 99u);
    EXPECT_THAT(SentCommands(),
                ::testing::ElementsAre(Sent{8, R"({"processId":4242})"},
                                       Sent{9, R"({"processId":4242,"killProcessWhenIQuit":true})"},
                                       Sent{10, R"({"processId":12})"}, Sent{11, R"({"processName":"notepad.exe"})"},
                                       Sent{11, R"({"processName":null})"}, Sent{12, "{}"}));
}

// A non-zero status must reach the caller as a value: neither get() nor Run throws, and Result
// stays at its defaults. The friendly text is worked out from the origin and the code held in the
// status.
TEST_F(LauncherTest, StatusesComeBackInTheResultNotAsExceptions) {
    Answer(2, LauncherServiceErrors::UserIsNotInAdministratorGroupError);
    // A plain 5 is not ServiceError(5): without the service origin it is reported as System, and
    // no launcher text is looked up.
    Answer(8, 5);
    // Ends in 2 like InternalError but has another origin, so it is reported as ServiceHost and
    // does not get the launcher's text for 2.
    Answer(11, S(0x60000002));
    Answer(3, 0, R"({"status":0})");  // no "result"
    svc->Start();
    auto denied = LauncherHelper::CreateProcess("C:\\a.exe", true, false).get();
    EXPECT_EQ(denied.RpcClientResult.Status, S(0x20000004));
    EXPECT_EQ(denied.RpcClientResult.Message, std::nullopt);
    EXPECT_EQ(denied.Result.LaunchedPid, 0u);
    EXPECT_EQ(denied.GetFriendlyStatusMessage(), "Error origin: Service. Application Error: user is not admin");
    auto running = LauncherHelper::IsProccessRunning.Run(1u);
    EXPECT_EQ(running.RpcClientResult.Status, 5);
    EXPECT_FALSE(running.Result.IsRunning);
    EXPECT_EQ(running.GetFriendlyStatusMessage(), "Error origin: System");
    auto all = LauncherHelper::KillAllProcessesWithName("x").get();
    EXPECT_TRUE(all.Result.ProcessIds.empty());
    EXPECT_EQ(all.GetFriendlyStatusMessage(),
              "Error origin: ServiceHost. Application Error: Unknown application error code");
    // Status 0 without a "result" record is still a success; LaunchedPid simply keeps its default
    // of 0.
    auto plain = LauncherHelper::CreateProcessWithoutCertificatePinning("p", "", false, "").get();
    EXPECT_EQ(plain.RpcClientResult.Status, 0);
    EXPECT_EQ(plain.Result.LaunchedPid, 0u);
    EXPECT_EQ(plain.GetFriendlyStatusMessage(), "Error origin: NoError");
    // 0x63 is 99, beyond the defined codes 1 to 6, so the origin is recognized but the table has
    // no text for it.
    EXPECT_EQ(LauncherResult<int>::GetFriendlyStatusMessage(S(0x20000063)),
              "Error origin: Service. Application Error: Unknown application error code");
}

// With status 0 the reply has to be readable. Each of the six ids gets a different bad reply, and
// each call must throw instead of returning default values.
TEST_F(LauncherTest, AStatusZeroReplyThatCannotBeReadFailsTheOperation) {
    Answer(2, 0, "");
    Answer(3, 0, "not json");
    // Valid JSON of the right shape, but a negative number is refused as a pid.
    Answer(4, 0, R"({"result":{"launchedPid":-1}})");
    Answer(5, 0, R"({"result":{"launchedPid":"x"}})");
    // Also valid JSON, but an array where an object is required.
    Answer(6, 0, "[1]");
    // Absent text fails here because the status is 0; beside a non-zero status it is accepted and
    // leaves Message empty.
    Answer(7, 0, std::nullopt);
    svc->Start();
    EXPECT_ANY_THROW(LauncherHelper::CreateProcess("p", false, false).get());
    EXPECT_ANY_THROW(LauncherHelper::CreateProcessWithoutCertificatePinning("p", "", false, "").get());
    EXPECT_ANY_THROW(LauncherHelper::CreateProcessAsSystem("p", false).get());
    // Waiting moves this call from id 2 to id 5, so it meets the reply whose pid is "x".
    EXPECT_ANY_THROW(LauncherHelper::CreateProcess("p", false, true).get());
    EXPECT_ANY_THROW(LauncherHelper::CreateProcessWithoutCertificatePinning.Run("p", "", true, ""));
    EXPECT_ANY_THROW(LauncherHelper::CreateProcessAsSystem("p", true).get());
}

// The host is not started, so opening the connection fails. That happens on the calling thread,
// before any command goes to the pool.
TEST_F(LauncherTest, AFailedOpenCompletesAtOnceWithItsStatusAndSendsNothing) {
    auto launch = LauncherHelper::CreateProcess("p", false, false);
    // A zero timeout only polls, so this passes only if the future was complete when the call
    // returned.
    ASSERT_EQ(launch.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    auto r = launch.get();
    EXPECT_EQ(r.RpcClientResult.Status, 1722);
    EXPECT_EQ(r.RpcClientResult.Message, std::nullopt);
    EXPECT_EQ(LauncherHelper::ProtectProcess.Run().RpcClientResult.Status, 1722);
    // GetVersion has no status to hand back, so the same failure appears as an empty optional.
    EXPECT_EQ(LauncherHelper::GetVersion(), std::nullopt);
    EXPECT_TRUE(svc->Commands().empty());
}

// Builds its own host instead of using the fixture, because it needs server information with a
// version in it.
TEST(LauncherVersion, IsTheServersAndClosingMakesTheNextCommandOpenAgain) {
    HostedServices svc({"QXAppHelperRpcEndpoint"}, R"({"Version":"1.21.3"})");
    // An empty object is enough for a status-0 reply to be read.
    svc->On("LauncherService", 12, [](const std::string&, const ProgressSink&) { return ServiceReply{0, "{}"}; });
    svc->Start();
    auto version = LauncherHelper::GetVersion();
    // Stops the test here if there is no version, since the next line dereferences it.
    ASSERT_TRUE(version);
    EXPECT_EQ(version->ToString(), "1.21.3");
    // Closes the process-wide connection, not something this temporary owns, so the static
    // operations are affected too.
    LauncherHelper().Dispose();
    EXPECT_EQ(LauncherHelper::ProtectProcess().get().RpcClientResult.Status, 0);
    // GetVersion caused the first open and ProtectProcess, after Dispose, the second. A count of 1
    // would mean the old connection was still in use.
    EXPECT_EQ(svc->Opens().size(), 2u);
}

}  // namespace
