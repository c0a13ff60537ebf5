// "RegistrationModule" through the bridge, over the SDK against a scripted network service and over a
// substitute proxy.
#include "modules/registration/RegistrationModule.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge/testing/BridgeTestSupport.h"
#include "testing/HostHarness.h"

namespace QX::AF::ES::Registration {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceReply;

// The variable exists for its side effect: the environment is registered before main runs the
// tests, and GoogleTest then owns it.
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

constexpr const char* Module = "RegistrationService";

// `js` is declared after `services` and so is destroyed first, while the scripted service still
// exists.
class RegistrationModuleTest : public ::testing::Test {
protected:
    // Can be used again once the service has started: a later test replaces the reply to command 4
    // between two calls.
    void Answer(std::uint32_t command, ServiceReply reply) { services.Answer(Module, command, std::move(reply)); }
    Qx::Bridge::Testing::HostedServices services{{"QXNetworkRpcEndpoint"}};
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

// The constants are compared as text, so their order counts. RegistrationTransmission_Unknown is
// 99 and not 4, which shows that the values come from the enumeration and not from the position in
// the list.
TEST_F(RegistrationModuleTest, RegistersThreePromisesAndBothEnumerationsInValueOrder) {
    EXPECT_EQ(js.Methods("RegistrationModule"), ParseJson(R"([{"name":"registerMcAfee","kind":"promise"},
        {"name":"register","kind":"promise"}, {"name":"getMcAfeeConsentFromOobeFile","kind":"promise"}])"));
    EXPECT_EQ(js.Constants("RegistrationModule").dump(),
              R"({"RegistrationTransmission_WebServiceAckedAndAccepted":0,)"
              R"("RegistrationTransmission_WebServiceAckedButReportedProblem":1,)"
              R"("RegistrationTransmission_ArgumentInvalid":2,"RegistrationTransmission_ConnectivityProblem":3,)"
              R"("RegistrationTransmission_Unknown":99,"ConsentState_No":0,"ConsentState_Yes":1,)"
              R"("ConsentState_Unknown":2,"ConsentState_NotFound":3})");
}

TEST_F(RegistrationModuleTest, RegisterSendsTheDetailsOnlyWhenOneOfThemIsGiven) {
    // The two commands answer differently, so the result alone tells which was sent: 1 for command
    // 0 with details, 0 for command 1 without.
    Answer(0, {0, R"({"result":1})"});
    Answer(1, {0, R"({"result":0})"});
    services->Start();
    EXPECT_EQ(*js.Call("RegistrationModule", "register", {"", "", "", "", ""}).result, 0);
    // Only four arguments are given; the missing fifth counts as absent, so this is still a
    // registration without details.
    EXPECT_EQ(*js.Call("RegistrationModule", "register", {nullptr, "", nullptr, ""}).result, 0);
    EXPECT_EQ(*js.Call("RegistrationModule", "register", {"", "", "", "", "DE"}).result, 1);
    EXPECT_EQ(*js.Call("RegistrationModule", "register", {nullptr, "", "a@b.c", nullptr, ""}).result, 1);
    auto sent = services->Commands();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].Command, 1u);
    EXPECT_EQ(sent[0].Message, "{}");
    EXPECT_EQ(sent[1].Command, 1u);
    EXPECT_EQ(sent[2].Command, 0u);
    // Empty texts stay "" and absent ones become null, here and in the next message; neither is
    // turned into the other.
    EXPECT_EQ(sent[2].Message, R"({"firstName":"","lastName":"","email":"","emailConsent":"","countryCode":"DE"})");
    EXPECT_EQ(sent[3].Message,
              R"({"firstName":null,"lastName":"","email":"a@b.c","emailConsent":null,"countryCode":""})");
    // One connection, left open for the next call.
    EXPECT_EQ(services->Opens().size(), 1u);
}

// Covers an empty reply, a value inside the enumeration, one outside it and a failing status.
TEST_F(RegistrationModuleTest, RepliesBecomeTheEnumerationsIntegersAndValuesOutsideThemReject) {
    Answer(4, {0, std::nullopt});
    Answer(3, {0, R"({"result":3})"});
    Answer(1, {0, R"({"result":7})"});
    services->Start();
    // The reply has no body, yet the call resolves, to 2, which is ConsentState_Unknown.
    EXPECT_EQ(*js.Call("RegistrationModule", "getMcAfeeConsentFromOobeFile").result, 2);
    EXPECT_EQ(*js.Call("RegistrationModule", "registerMcAfee", {"a@b.c"}).result, 3);
    // The McAfee registration sends the same five keys as the full one, with only the email filled
    // in.
    EXPECT_EQ(services->Commands().back().Message,
              R"({"firstName":null,"lastName":null,"email":"a@b.c","emailConsent":null,"countryCode":null})");
    // No member has the value 7, so the call rejects instead of handing an unknown integer to the
    // script.
    EXPECT_EQ(*js.Call("RegistrationModule", "register", {"", "", "", "", ""}).error,
              "RegistrationModule.RegisterAsync error: value 7 is not supported by the client.");
    Answer(4, {0x20000002, std::nullopt});
    EXPECT_EQ(*js.Call("RegistrationModule", "getMcAfeeConsentFromOobeFile").error,
              "RegistrationModule.GetMcAfeeConsentFromOobeFile error: internal service error");
}

// The service is never started here, so opening the connection fails before any command can be
// sent.
TEST_F(RegistrationModuleTest, AnUnreachableServiceRejectsWithTheOpenFailure) {
    EXPECT_EQ(*js.Call("RegistrationModule", "registerMcAfee", {"a@b.c"}).error,
              "RegistrationModule.RegisterMcAfee error: Problem while opening connection with custom capability. "
              "Code: 1722");
}

// Throws from every operation, so the tests see the module's own error handling without the SDK.
class FailingProxy : public IRegistrationModule {
public:
    std::int32_t RegisterMcAfee(Text) override { throw std::runtime_error("down"); }
    std::int32_t RegisterAsync(Text, Text, Text, Text, Text) override { throw std::runtime_error("down"); }
    std::int32_t GetMcAfeeConsentFromOobeFile() override { throw std::runtime_error("down"); }
};

// Also shows that the initializer keeps the substitute: the default proxy would report an SDK
// failure, not "down".
TEST(RegistrationModuleWithASubstitute, TheSubstituteIsCalledAndItsFailuresRejectWithEachPrefix) {
    ::Velmo::Testing::HostHarness js{{AppFramework::Common::ProviderOf<RegistrationModule>(
        "P", [] { return std::make_shared<RegistrationModule>(std::make_shared<FailingProxy>()); })}};
    EXPECT_EQ(*js.Call("RegistrationModule", "registerMcAfee", {"x"}).error,
              "RegistrationModule.RegisterMcAfee error: down");
    // Five empty texts still reach the substitute, because the choice between the two SDK calls is
    // made in the default proxy, not in the module.
    EXPECT_EQ(*js.Call("RegistrationModule", "register", {"", "", "", "", ""}).error,
              "RegistrationModule.RegisterAsync error: down");
    EXPECT_EQ(*js.Call("RegistrationModule", "getMcAfeeConsentFromOobeFile").error,
              "RegistrationModule.GetMcAfeeConsentFromOobeFile error: down");
}

}  // namespace
}  // namespace QX::AF::ES::Registration
