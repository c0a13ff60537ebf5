// The cryptography-utility SDK against a ServiceHost over real sockets, and its reading of statuses.
#include "bridge/sdks/cryptography/CryptographyUtilityHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/HsaClientException.h"
#include "bridge/testing/BridgeTestSupport.h"

namespace {

using namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK;
using namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::Exceptions;
using Qx::Bridge::Client::RpcClientResult;
using Qx::Bridge::Client::Exceptions::HsaClientException;
using Qx::Bridge::Testing::HostedServices;
using Velmo::Platform::NativeRpc::ProgressSink;
using Velmo::Platform::NativeRpc::ServiceReply;

// Registers the environment during static initialization, before any test runs; the variable
// exists only to make that call. GoogleTest takes ownership of the object.
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

// Lets statuses be written in hexadecimal: 0xA0000002 does not fit a signed 32-bit integer, so
// using it directly in the braced cases would be a narrowing error.
constexpr std::int32_t S(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The type name and message a failure shows.
template <class F>
std::pair<std::string, std::string> FailureOf(F&& f) {
    // Handlers are tried in order, so a derived type must precede its base: with ArgumentError
    // ahead of ArgumentNullError, an absent input would be labelled "argument" instead of "null".
    try {
        f();
    } catch (const CryptoConfigurationException& e) {
        return {"config", e.what()};
    } catch (const HsaClientException& e) {
        return {"hsa", e.what()};
    } catch (const ArgumentNullError& e) {
        return {"null", e.what()};
    } catch (const ArgumentError& e) {
        return {"argument", e.what()};
    } catch (const std::exception& e) {
        return {"general", e.what()};
    }
    return {"none", ""};
}

TEST(CryptographyStatuses, EachStatusBecomesItsError) {
    using P = std::pair<std::string, std::string>;
    // The service's own codes sit on top of 0x20000000, so 0x20000063 is code 99. The last two
    // rows carry code 2 under other high digits and must not be taken for the internal error.
    struct Case {
        std::int32_t status;
        P failure;
    } cases[] = {
        {S(0x20000004), {"config", "configuration id not supported"}},
        {S(0x20000005), {"config", "not enough parts available"}},
        {S(0x20000001), {"hsa", "function is not supported"}},
        {S(0x20000002), {"hsa", "internal service error"}},
        {S(0x20000003), {"hsa", "json parser error"}},
        {S(0x20000063), {"general", "unknown error"}},
        {S(0x80070005), {"general", "unknown error"}},
        {S(0x60000002), {"general", "unknown error"}},
        {S(0xA0000002), {"general", "unknown error"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureOf([&] {
                      // No message is supplied, which shows that a failing status is decided
                      // without looking at the reply.
                      CryptographyUtilityHelper::Interpret({c.status, std::nullopt});
                  }),
                  c.failure)
            << c.status;
    EXPECT_EQ(CryptographyUtilityHelper::Interpret({0, R"({"information":""})"}).Information, "");
    // A reply without the member still succeeds and leaves the value absent, distinct from an
    // empty text.
    EXPECT_EQ(CryptographyUtilityHelper::Interpret({0, "{}"}).Information, std::nullopt);
    // A successful status with a reply that is not JSON lets the parser's own exception through.
    EXPECT_THROW(CryptographyUtilityHelper::Interpret({0, "<html>"}), Velmo::Platform::JsonParseError);
}

TEST(CryptographyOverRpc, DecryptsThroughTheServiceAndRefusesBadInputsBeforeSending) {
    HostedServices svc{{"QXAppHelperRpcEndpoint"}};
    // Stands in for the service's command 1, DecryptInformation. The request text selects the
    // outcome: configuration cfg-2 gets status code 5, any other a decrypted text.
    svc->On("CryptographyUtilityService", 1, [](const std::string& message, const ProgressSink&) {
        if (message.find("\"cfg-2\"") != std::string::npos) return ServiceReply{S(0x20000005), std::nullopt};
        return ServiceReply{0, R"({"information":"plain text"})"};
    });
    svc->Start();
    CryptographyUtilityHelper helper;
    EXPECT_EQ(helper.DecryptInformationAsync("c1ph3r", "cfg-1").get().Information, "plain text");
    // Takes the synchronous path, so the two calls together cover both ways of sending a command.
    EXPECT_EQ(FailureOf([&] { helper.DecryptInformation("c1ph3r", "cfg-2"); }),
              std::make_pair(std::string("config"), std::string("not enough parts available")));

    // Each row spoils one input, absent or blank, while the other stays usable. In the absent rows
    // the whole sentence appears where a parameter name would normally stand.
    struct Refused {
        std::optional<std::string> cipher, config;
        std::pair<std::string, std::string> failure;
    } refused[] = {
        {std::nullopt,
         "cfg",
         {"null", "Value cannot be null. (Parameter 'Information and configuration can't be null.')"}},
        {"x",
         std::nullopt,
         {"null", "Value cannot be null. (Parameter 'Information and configuration can't be null.')"}},
        {"x", "   ", {"argument", "Information and configuration can't be empty."}},
        {"", "cfg", {"argument", "Information and configuration can't be empty."}},
    };
    for (const auto& r : refused) {
        auto decrypt = helper.DecryptInformationAsync(r.cipher, r.config);
        // A zero wait that already finds the future ready shows that the refusal happened before
        // the call returned.
        ASSERT_EQ(decrypt.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_EQ(FailureOf([&] { decrypt.get(); }), r.failure);
    }
    auto commands = svc->Commands();
    // The two are the cfg-1 and cfg-2 decryptions above; the four refused rows add none.
    ASSERT_EQ(commands.size(), 2u) << "refused inputs send nothing";
    // Pins the exact request text, including member names and their order.
    EXPECT_EQ(commands[0].Message, R"({"information":"c1ph3r","configurationId":"cfg-1"})");
    EXPECT_EQ(commands[0].Endpoint, "QXAppHelperRpcEndpoint");
}

TEST(CryptographyOverRpc, AFailedOpenFailsBeforeReturning) {
    HostedServices svc{{"QXAppHelperRpcEndpoint"}};  // not started
    // The helper is a temporary that is gone after this statement; the future must stay usable
    // without it.
    auto decrypt = CryptographyUtilityHelper().DecryptInformationAsync("x", "y");
    ASSERT_EQ(decrypt.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(FailureOf([&] { decrypt.get(); }),
              std::make_pair(std::string("hsa"),
                             std::string("Problem while opening connection with custom capability. Code: 1722")));
}

TEST(CryptographyOverRpc, TheDecryptionsFutureBecomesReadyWhenItsCommandEnds) {
    HostedServices svc{{"QXAppHelperRpcEndpoint"}};
    // Holds the service's handler until the test lets go, so the state before and after the
    // command's end can be observed without relying on timing.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Captures a shared future by value, which, unlike a plain future, can be copied along with
    // the handler.
    svc->On("CryptographyUtilityService", 1, [released](const std::string&, const ProgressSink&) {
        released.wait();
        return ServiceReply{0, R"({"information":"plain"})"};
    });
    svc->Start();
    auto decrypt = CryptographyUtilityHelper().DecryptInformationAsync("x", "y");
    EXPECT_EQ(decrypt.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the command still runs";
    // Lets the handler return its reply, which ends the command.
    release.set_value();
    // The 30 seconds are only an upper limit; the wait returns as soon as the reply has been read.
    ASSERT_EQ(decrypt.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(decrypt.get().Information, "plain");
}

}  // namespace
