// "CryptographyUtilityModule" through the bridge against the simulated cryptography-utility service.
#include "modules/cryptography/CryptographyUtilityModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/sdks/cryptography/CryptographyUtilityHelper.h"

#include "testing/HostHarness.h"
#include "tools/services/ServiceTestSupport.h"

namespace QX::AF::ES::CryptographyUtility {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
const std::string kPrefix = "CryptographyUtilityModule.DecryptInformation: ";
using Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::CryptographyUtilityHelper;
using ::testing::HasSubstr;

class CryptographyUtilityModuleTest : public ::Velmo::Tools::Services::Testing::SimulatorTest {
protected:
    void ServeConfigurations() {
        Serve("CryptographyUtilityService", ParseJson(R"({"configurations": {"cfg-1": {"c1ph3r": "plain text"}}})"));
    }
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};
};

TEST_F(CryptographyUtilityModuleTest, DecryptsThroughTheServiceIntoAnInformationObject) {
    ServeConfigurations();
    EXPECT_EQ(host.Methods("CryptographyUtilityModule"),
              ParseJson(R"([{"name":"decryptInformation","kind":"promise"}])"));
    EXPECT_EQ(host.Call("CryptographyUtilityModule", "decryptInformation", {"c1ph3r", "cfg-1"}).result->dump(),
              R"({"information":"plain text"})");
    EXPECT_EQ(*host.Call("CryptographyUtilityModule", "decryptInformation", {"c1ph3r", "cfg-2"}).error,
              kPrefix + "configuration id not supported");
}

TEST_F(CryptographyUtilityModuleTest, TheSdksArgumentChecksRejectWithThePrefixAndSendNothing) {
    ServeConfigurations();
    EXPECT_EQ(*host.Call("CryptographyUtilityModule", "decryptInformation", {"abc", ""}).error,
              kPrefix + "Information and configuration can't be empty.");
    // An absent text reaches the SDK as absent, and its refusal is the rejection's message.
    std::string absent;
    try {
        CryptographyUtilityHelper().DecryptInformation(std::nullopt, "x");
    } catch (const std::exception& e) {
        absent = e.what();
    }
    EXPECT_THAT(absent, HasSubstr("Information and configuration can't be null."));
    EXPECT_EQ(*host.Call("CryptographyUtilityModule", "decryptInformation", {nullptr, "x"}).error, kPrefix + absent);
    EXPECT_EQ(*host.Call("CryptographyUtilityModule", "decryptInformation", {"abc"}).error, kPrefix + absent);
    EXPECT_TRUE(simulator->Host().Commands().empty());
}

TEST_F(CryptographyUtilityModuleTest, WithoutTheServiceTheOpenFailureIsTheRejection) {
    EXPECT_EQ(*host.Call("CryptographyUtilityModule", "decryptInformation", {"c1ph3r", "cfg-1"}).error,
              kPrefix + "Problem while opening connection with custom capability. Code: 1722");
}

}  // namespace
}  // namespace QX::AF::ES::CryptographyUtility
