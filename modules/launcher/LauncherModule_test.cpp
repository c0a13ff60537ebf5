// "LauncherModule" through the bridge against a scripted launcher service on the application-helper
// endpoint.
#include "modules/launcher/LauncherModule.h"

#include <gtest/gtest.h>

#include <future>

#include "bridge/testing/BridgeTestSupport.h"
#include "testing/HostHarness.h"

namespace QX::AF::ES::Launcher {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceReply;

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment, so nothing here deletes it; the constant exists to make the registration happen.
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

constexpr const char* Module = "LauncherService";
// The service nests the numbers under "result"; the module is expected to resolve the inner object
// alone.
constexpr const char* kLaunched = R"({"result":{"launchedPid":4242,"processExitCode":0}})";

class LauncherModuleTest : public ::testing::Test {
protected:
    // May be called again for the same command, also after Start(); the later reply then applies.
    void Answer(std::uint32_t command, ServiceReply reply) { services.Answer(Module, command, std::move(reply)); }
    // Needs a command to have been received first, as back() on an empty list is undefined.
    Json LastMessage() { return ParseJson(services->Commands().back().Message); }

    // Declared before the harness, so the harness is destroyed first, while the services still
    // exist.
    Qx::Bridge::Testing::HostedServices services{{"QXAppHelperRpcEndpoint"}};
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

TEST_F(LauncherModuleTest, RegistersItsFourPromiseMethodsInOrder) {
    EXPECT_EQ(js.Methods("LauncherModule"), ParseJson(R"([{"name":"createProcess","kind":"promise"},
        {"name":"createProcessWithoutCertificatePinning","kind":"promise"},
        {"name":"downloadAndCreateProcessAsSystem","kind":"promise"},
        {"name":"downloadAndCreateProcess","kind":"promise"}])"));
    EXPECT_EQ(js.Constants("LauncherModule"), Json::object());
}

TEST_F(LauncherModuleTest, ALaunchResolvesItsNumbersAndARefusedOneItsZeros) {
    // The scripted command numbers follow the method: 2 for createProcess, 3 for the variant
    // without pinning, 22 and 24 for the downloads, and 25 for a download that waits for the exit.
    Answer(2, {0, kLaunched});
    services->Start();
    EXPECT_EQ(js.Call("LauncherModule", "createProcess", {"C:\\Kaviro\\Kaviro.exe", false, false}).result->dump(),
              R"({"launchedPid":4242,"processExitCode":0})");
    EXPECT_EQ(LastMessage(),
              ParseJson(R"({"path":"C:\\Kaviro\\Kaviro.exe","elevated":false,"redirectToLocalCache":false})"));
    // A failing status with no reply still resolves. The caller sees zeros and gets no sign of the
    // status itself.
    Answer(2, {0x20000002, std::nullopt});
    EXPECT_EQ(js.Call("LauncherModule", "createProcess", {"C:\\missing.exe", false, false}).result->dump(),
              R"({"launchedPid":0,"processExitCode":0})");
    // Only a reply that cannot be read rejects.
    Answer(2, {0, "not json"});
    EXPECT_FALSE(js.Call("LauncherModule", "createProcess", {"C:\\x.exe", false, false}).ok());
}

// The services are never started, so each call fails to connect and must still resolve the zeros
// of an empty result.
TEST_F(LauncherModuleTest, WithoutAServiceEveryMethodResolvesZeros) {
    for (const auto& [method, args] : std::vector<std::pair<const char*, Json>>{
             {"createProcess", {"p", true, false}},
             {"createProcessWithoutCertificatePinning", {"p", "", false, "", false, nullptr}},
             {"downloadAndCreateProcessAsSystem", {"u", nullptr, "", false, nullptr}},
             {"downloadAndCreateProcess", {"u", nullptr, true, "", false, nullptr}}})
        EXPECT_EQ(js.Call("LauncherModule", method, args).result->dump(), R"({"launchedPid":0,"processExitCode":0})")
            << method;
}

TEST_F(LauncherModuleTest, TheAppServiceArgumentIsReadByItsExactMemberNames) {
    Answer(3, {0, kLaunched});
    services->Start();
    struct Case {
        Json argument;
        const char* sent;
    };
    // The argument record and the service message spell the names differently: "PackageFamilyName"
    // comes in, "packageFamilyName" goes out. The second case passes the outgoing spelling as the
    // argument and is therefore ignored. A null and a plain text also end as two null names.
    for (const auto& c : std::vector<Case>{
             {Json{{"PackageFamilyName", "a"}, {"AppServiceName", "b"}, {"x", 1}},
              R"({"packageFamilyName":"a","appServiceName":"b"})"},
             {Json{{"packageFamilyName", "a"}, {"appServiceName", "b"}},
              R"({"packageFamilyName":null,"appServiceName":null})"},
             {nullptr, R"({"packageFamilyName":null,"appServiceName":null})"},
             {"text", R"({"packageFamilyName":null,"appServiceName":null})"},
         }) {
        EXPECT_TRUE(js.Call("LauncherModule", "createProcessWithoutCertificatePinning",
                            {"C:\\x.exe", "-q", false, "C:\\", true, c.argument})
                        .ok());
        auto sent = LastMessage();
        EXPECT_EQ(sent["appServiceInfo"], ParseJson(c.sent)) << c.argument;
        // The method has no elevation argument, yet the message states the flag as false.
        EXPECT_EQ(sent["elevated"], false);
        EXPECT_EQ(sent["arguments"], "-q");
        EXPECT_EQ(sent["redirectToLocalCache"], true);
    }
}

TEST_F(LauncherModuleTest, DownloadsPassTheHeadersInTheirOrderAndTheirElevation) {
    Answer(22, {0, kLaunched});
    Answer(24, {0, kLaunched});
    services->Start();
    // The names are deliberately out of alphabetical order here, so comparing the dumped text
    // shows that the order is kept and not sorted.
    const Json headers{{"X-Token", "t"}, {"Accept", "*/*"}};
    ASSERT_TRUE(js.Call("LauncherModule", "downloadAndCreateProcess",
                        {"https://x/y.exe", headers, true, "", false, Json{{"PackageFamilyName", "a"}}})
                    .ok());
    EXPECT_EQ(services->Commands().back().Command, 22u);
    // The empty arguments text that was passed does not appear in the message, and a missing
    // AppServiceName is sent as null.
    EXPECT_EQ(LastMessage().dump(),
              R"({"uri":"https://x/y.exe","elevated":true,"headers":{"X-Token":"t","Accept":"*/*"},)"
              R"("appServiceInfo":{"packageFamilyName":"a","appServiceName":null}})");
    ASSERT_TRUE(js.Call("LauncherModule", "downloadAndCreateProcessAsSystem",
                        {"https://x/y.exe", nullptr, "-s", false, nullptr})
                    .ok());
    EXPECT_EQ(services->Commands().back().Command, 24u);
    // No elevation was passed; the system variant sets it by itself.
    EXPECT_EQ(LastMessage()["elevated"], true);
    // Null headers leave the member out altogether, unlike the service record, which is sent with
    // null names.
    EXPECT_FALSE(LastMessage().contains("headers"));
    // Arguments are counted from zero: "u" is 0 and the headers are 1. A header value that is a
    // number rejects the call before anything is sent.
    EXPECT_EQ(*js.Call("LauncherModule", "downloadAndCreateProcess", {"u", {{"a", 1}}, true, "", false, nullptr}).error,
              "LauncherModule.DownloadAndCreateProcess error: Argument 1 must be an object of texts.");
}

TEST_F(LauncherModuleTest, ADownloadThatWaitsForTheExitResolvesOnlyAfterItWithItsCode) {
    std::promise<void> entered, exited;
    // A shared_future can be copied into the handler, which a plain future cannot.
    std::shared_future<void> exit = exited.get_future().share();
    // The handler signals that the request has arrived, then holds back its reply until the test
    // lets it go. It must run only once, since a second set_value on the same promise throws.
    services->On(Module, 25, [&entered, exit](const std::string&, const ProgressSink&) {
        entered.set_value();
        exit.wait();
        return ServiceReply{0, R"({"result":{"launchedPid":77,"processExitCode":3}})"};
    });
    services->Start();
    // The async policy forces a separate thread. A deferred call would not start until get(), and
    // the wait below would never end.
    auto answer = std::async(std::launch::async, [&] {
        return js.Call("LauncherModule", "downloadAndCreateProcess", {"u", nullptr, true, "", true, nullptr});
    });
    // Without this wait the next check could pass merely because the call had not started yet.
    entered.get_future().wait();
    // A wait of zero seconds only polls; timeout means that the call is still pending.
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // Must come before get(), which would otherwise wait for a reply that is itself waiting.
    exited.set_value();
    EXPECT_EQ(answer.get().result->dump(), R"({"launchedPid":77,"processExitCode":3})");
}

TEST(AppServiceInfoParam, TheWriterGivesBothMembersOrNull) {
    EXPECT_EQ(WriteAppServiceInfoParam(AppServiceInfoParam{"a", std::nullopt}).dump(),
              R"({"PackageFamilyName":"a","AppServiceName":null})");
    EXPECT_TRUE(WriteAppServiceInfoParam(std::nullopt).is_null());
    // Writes a record and reads it back. The index 0 has no effect, as the reader leaves that
    // parameter unnamed.
    AppServiceInfoParam back = ::Velmo::Platform::React::ArgReader<AppServiceInfoParam>::Read(
        WriteAppServiceInfoParam(AppServiceInfoParam{"a", "b"}), 0);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(back, (AppServiceInfoParam{"a", "b"}));
}

}  // namespace
}  // namespace QX::AF::ES::Launcher
