// Decryption against the simulator's "CryptographyUtilityService", which knows the plain texts its profile lists.
#include <gtest/gtest.h>

#include "bridge/sdks/cryptography/CryptographyUtilityHelper.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "tools/ServiceSimulator.h"

namespace {

using namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK;
using Velmo::Platform::ParseJson;

TEST(CryptographySimulator, DecryptsWhatTheProfileKnows) {
    // Declared first so that it is destroyed last, after the helper and the simulator.
    Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;
    Velmo::Tools::ServiceSimulator simulator(ParseJson(
        R"({"services":{"CryptographyUtilityService":{"configurations":{"cfg-1":{"c1ph3r":"plain text"}}}}})"));
    simulator.Start();
    CryptographyUtilityHelper helper;
    EXPECT_EQ(helper.DecryptInformationAsync("c1ph3r", "cfg-1").get().Information, "plain text");
    // The profile has no "cfg-9", so this fails at the configuration lookup, before the cipher
    // text is looked at.
    EXPECT_THROW(helper.DecryptInformation("c1ph3r", "cfg-9"), Exceptions::CryptoConfigurationException);
    try {
        // Here the configuration exists but lists only "c1ph3r". Both failures throw the same
        // type, so the message is what tells them apart, and ADD_FAILURE covers the case where
        // nothing is thrown.
        helper.DecryptInformation("other", "cfg-1");
        ADD_FAILURE();
    } catch (const Exceptions::CryptoConfigurationException& e) {
        EXPECT_STREQ(e.what(), "not enough parts available");
    }
    helper.Dispose();
}

}  // namespace
