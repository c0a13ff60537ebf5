// "CryptographyUtilityModule" through the bridge against a cryptography-utility service answering from a
// script.
#include "modules/cryptography/CryptographyUtilityModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/sdks/cryptography/CryptographyUtilityHelper.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "testing/HostHarness.h"

namespace QX::AF::ES::CryptographyUtility {
namespace {

using Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::CryptographyUtilityHelper;
using ::testing::HasSubstr;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceReply;

// The environment is added during static initialization, so googletest sets it up before the first
// test runs. Googletest takes ownership of the pointer, which is why nothing here deletes it.
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);
const std::string kPrefix = "CryptographyUtilityModule.DecryptInformation: ";

// The harness is declared after the services, so it is destroyed first and the services outlast
// it.
class CryptographyUtilityModuleTest : public ::testing::Test {
protected:
    // Decrypts "c1ph3r" under "cfg-1"; any other configuration is not supported.
    void ServeConfigurations() {
        // Command 1 answers by configuration: "cfg-1" gives status 0 with a body, while another
        // one, such as "cfg-2" below, gives a nonzero status and no body.
        services->On("CryptographyUtilityService", 1, [](const std::string& message, const ProgressSink&) {
            if (ParseJson(message)["configurationId"] != "cfg-1") return ServiceReply{0x20000004, std::nullopt};
            return ServiceReply{0, R"({"information":"plain text"})"};
        });
        // The service starts only here, so a test that skips this method runs with no service to
        // connect to.
        services->Start();
    }
    Qx::Bridge::Testing::HostedServices services{{"QXAppHelperRpcEndpoint"}};
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

TEST_F(CryptographyUtilityModuleTest, DecryptsThroughTheServiceIntoAnInformationObject) {
    ServeConfigurations();
    EXPECT_EQ(js.Methods("CryptographyUtilityModule"),
              ParseJson(R"([{"name":"decryptInformation","kind":"promise"}])"));
    // Comparing the dumped text also proves that the object has no second field.
    EXPECT_EQ(js.Call("CryptographyUtilityModule", "decryptInformation", {"c1ph3r", "cfg-1"}).result->dump(),
              R"({"information":"plain text"})");
    EXPECT_EQ(*js.Call("CryptographyUtilityModule", "decryptInformation", {"c1ph3r", "cfg-2"}).error,
              kPrefix + "configuration id not supported");
}

TEST_F(CryptographyUtilityModuleTest, TheSdksArgumentChecksRejectWithThePrefixAndSendNothing) {
    ServeConfigurations();
    EXPECT_EQ(*js.Call("CryptographyUtilityModule", "decryptInformation", {"abc", ""}).error,
              kPrefix + "Information and configuration can't be empty.");
    // An absent text reaches the SDK as absent, and its refusal is the rejection's message.
    std::string absent;
    // The expected message is taken from a direct SDK call. If that call did not throw, `absent`
    // would stay empty and the substring check below would fail.
    try {
        CryptographyUtilityHelper().DecryptInformation(std::nullopt, "x");
    } catch (const std::exception& e) {
        absent = e.what();
    }
    EXPECT_THAT(absent, HasSubstr("Information and configuration can't be null."));
    EXPECT_EQ(*js.Call("CryptographyUtilityModule", "decryptInformation", {nullptr, "x"}).error, kPrefix + absent);
    // Leaving out the second argument gives the same rejection as passing null for the first.
    EXPECT_EQ(*js.Call("CryptographyUtilityModule", "decryptInformation", {"abc"}).error, kPrefix + absent);
    // The service is running by now, so an empty command list shows that all three calls were
    // refused before anything was sent.
    EXPECT_TRUE(services->Commands().empty());
}

TEST_F(CryptographyUtilityModuleTest, WithoutTheServiceTheOpenFailureIsTheRejection) {
    EXPECT_EQ(*js.Call("CryptographyUtilityModule", "decryptInformation", {"c1ph3r", "cfg-1"}).error,
              kPrefix + "Problem while opening connection with custom capability. Code: 1722");
}

}  // namespace
}  // namespace QX::AF::ES::CryptographyUtility
