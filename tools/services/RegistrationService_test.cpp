// The registration and its consent read against the simulator's "RegistrationService".
#include <gtest/gtest.h>

#include "bridge/HsaClientException.h"
#include "bridge/sdks/registration/RegistrationHelper.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "tools/ServiceSimulator.h"

namespace {

using namespace Qx::Bridge::Client::SDKs::RegistrationSDK;
using namespace Qx::Bridge::Client::SDKs::RegistrationSDK::Enums;
using Velmo::Platform::ParseJson;

// One numeric result feeds both forms of RegisterAsync, so 3 must come back as ConnectivityProblem
// from each, while a "$status" must surface as an exception instead of a value.
TEST(RegistrationSimulator, AnswersFromTheProfile) {
    // Declared ahead of the simulator and the helper, so it is destroyed after both.
    Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder;
    Velmo::Tools::ServiceSimulator simulator(ParseJson(
        R"({"services":{"RegistrationService":{"transmission":3,"mcAfeeTransmission":{"$status":536870914},"mcAfeeConsent":0}}})"));
    simulator.Start();
    RegistrationHelper helper;
    EXPECT_EQ(helper.RegisterAsync().get(), RegistrationTransmission::ConnectivityProblem);
    EXPECT_EQ(helper.RegisterAsync("a", "b", "c", "d", "e").get(), RegistrationTransmission::ConnectivityProblem);
    EXPECT_EQ(helper.GetMcAfeeConsentFromOobeFile().get(), ConsentState::No);
    try {
        helper.RegisterMcAfee("x@example.com").get();
        // Reached only when get() returns normally; without it a missing exception would let the
        // test pass.
        ADD_FAILURE();
    } catch (const Qx::Bridge::Client::Exceptions::HsaClientException& e) {
        // The profile's status 536870914 is expected to arrive as this text.
        EXPECT_EQ(e.Message(), "internal service error");
    }
    helper.Dispose();
}

}  // namespace
