// The registration SDK: its reading of replies over a substitute data access, and the RPC data access
// against a ServiceHost over real sockets.
#include "bridge/sdks/registration/RegistrationHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/HsaClientException.h"
#include "bridge/testing/BridgeTestSupport.h"

namespace {

using namespace Qx::Bridge::Client::SDKs::RegistrationSDK;
using namespace Qx::Bridge::Client::SDKs::RegistrationSDK::Enums;
using Qx::Bridge::Client::Exceptions::HsaClientException;
using Qx::Bridge::Testing::HostedServices;
using Velmo::Platform::NativeRpc::ProgressSink;
using Velmo::Platform::NativeRpc::ServiceReply;

// The variable exists so that the registration runs during static initialisation, before the tests
// start.
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

// Answers every command with the same reply text.
class CannedDataAccess : public DataAccess::IDataAccess {
public:
    explicit CannedDataAccess(std::string reply) : reply_(std::move(reply)) {}
    // The promise is fulfilled before its future is returned, so the result is ready at once.
    // ReadReplyAsync is not overridden, so the tests still go through the base class's version.
    std::future<std::string> RunCommandAsync(RegistrationCommands, std::string) override {
        std::promise<std::string> p;
        p.set_value(reply_);
        return p.get_future();
    }
    std::string RunCommand(RegistrationCommands, const std::string&) override { return reply_; }
    void ForceClose() override { ++closes; }
    int closes = 0;

private:
    std::string reply_;
};

// Successful rows go through one asynchronous and one synchronous operation, to check that both
// read a reply alike. Blank text and "{}" both give Unknown, but by different routes: the first
// returns early, the second uses the fallback for a missing "result".
TEST(RegistrationReplies, TransmissionAndConsentValuesAndTheirLimits) {
    struct Transmission {
        const char* reply;
        std::optional<RegistrationTransmission> value;  // none: fails
    } transmissions[] = {
        {R"({"result":0})", RegistrationTransmission::WebServiceAckedAndAccepted},
        {R"({"result":3})", RegistrationTransmission::ConnectivityProblem},
        {R"({"result":99})", RegistrationTransmission::Unknown},
        {"{}", RegistrationTransmission::Unknown},
        {" \t\r\n", RegistrationTransmission::Unknown},
        {"", RegistrationTransmission::Unknown},
        {R"({"result":7})", std::nullopt},
    };
    for (const auto& t : transmissions) {
        // All rows share the same expectations, so the trace tells which reply failed.
        SCOPED_TRACE(t.reply);
        RegistrationHelper helper(std::make_shared<CannedDataAccess>(t.reply));
        if (t.value) {
            EXPECT_EQ(helper.RegisterAsync().get(), *t.value);
            EXPECT_EQ(helper.RegisterMcAfeeSync("a@b.c"), *t.value);
        } else {
            try {
                // The details don't matter here, because the canned reply ignores the request.
                helper.RegisterAsync("a", "b", "c", "d", "e").get();
                // Reached only when get() did not throw.
                ADD_FAILURE();
            } catch (const InvalidOperationError& e) {
                // The number is fixed in this text, so it fits only the row with 7; a further
                // failing transmission row with another value would need its own text.
                EXPECT_STREQ(e.what(), "value 7 is not supported by the client.");
            }
        }
    }
    struct Consent {
        const char* reply;
        std::optional<ConsentState> value;
    } consents[] = {
        {R"({"result":3})", ConsentState::NotFound},
        {R"({"result":1})", ConsentState::Yes},
        {"{}", ConsentState::Unknown},
        {"   ", ConsentState::Unknown},
        {R"({"result":5})", std::nullopt},
        {R"({"result":-1})", std::nullopt},
    };
    // The failing rows, 5 and -1, lie on either side of the range 0 to 3. Success is checked
    // through the future and failure through the synchronous form.
    for (const auto& c : consents) {
        SCOPED_TRACE(c.reply);
        RegistrationHelper helper(std::make_shared<CannedDataAccess>(c.reply));
        if (c.value) {
            EXPECT_EQ(helper.GetMcAfeeConsentFromOobeFile().get(), *c.value);
        } else {
            EXPECT_THROW(helper.GetMcAfeeConsentFromOobeFileSync(), InvalidOperationError);
        }
    }
    // A reply that is not JSON fails with the reader's error.
    RegistrationHelper broken(std::make_shared<CannedDataAccess>("not json"));
    // The expression covers both the call and get(), so it passes whichever of them throws.
    EXPECT_THROW(broken.RegisterAsync().get(), Velmo::Platform::JsonParseError);
    auto access = std::make_shared<CannedDataAccess>("{}");
    // The test holds its own reference to the access, so the count can be read after the temporary
    // helper is gone. A count of 1 also shows that destroying the helper does not close again.
    RegistrationHelper(access).Dispose();
    EXPECT_EQ(access->closes, 1);
}

TEST(RegistrationOverRpc, EachOperationSendsItsCommandAndMessage) {
    HostedServices svc{{"QXNetworkRpcEndpoint"}};
    // Each command the enumeration defines gets a handler; there is no id 2. The shared reply 1
    // reads as a reported problem for a registration and as Yes for the consent.
    for (std::uint32_t id : {0u, 1u, 3u, 4u})
        svc->On("RegistrationService", id, [](const std::string&, const ProgressSink&) {
            return ServiceReply{0, R"({"result":1})"};
        });
    svc->Start();
    RegistrationHelper helper;
    // Each get() waits for its command before the next one is sent, which fixes the order that
    // ElementsAre expects below.
    EXPECT_EQ(helper.RegisterAsync().get(), RegistrationTransmission::WebServiceAckedButReportedProblem);
    EXPECT_EQ(helper.RegisterAsync("Ada", "Lovelace", "ada@example.com", "true", "GB").get(),
              RegistrationTransmission::WebServiceAckedButReportedProblem);
    EXPECT_EQ(helper.RegisterMcAfee("ada@example.com").get(),
              RegistrationTransmission::WebServiceAckedButReportedProblem);
    EXPECT_EQ(helper.GetMcAfeeConsentFromOobeFileSync(), ConsentState::Yes);
    std::vector<std::pair<std::uint32_t, std::string>> sent;
    for (const auto& c : svc->Commands()) sent.emplace_back(c.Command, c.Message);
    using P = std::pair<std::uint32_t, std::string>;
    // The messages are compared as exact text, so member order, spacing and the written nulls all
    // count.
    EXPECT_THAT(
        sent,
        ::testing::ElementsAre(
            P{1, "{}"},
            P{0,
              R"({"firstName":"Ada","lastName":"Lovelace","email":"ada@example.com","emailConsent":"true","countryCode":"GB"})"},
            P{3,
              R"({"firstName":null,"lastName":null,"email":"ada@example.com","emailConsent":null,"countryCode":null})"},
            P{4, "{}"}));
}

TEST(RegistrationOverRpc, StatusesBecomeTheTablesTextsAndAFailedOpenFailsBeforeReturning) {
    // The host is not started yet, so the first operation finds nothing to connect to and its open
    // fails with 1722.
    HostedServices svc{{"QXNetworkRpcEndpoint"}};
    {
        auto consent = RegistrationHelper().GetMcAfeeConsentFromOobeFile();
        // A wait of zero shows that the failure was stored before the call returned. The temporary
        // helper is already destroyed by now.
        ASSERT_EQ(consent.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        try {
            consent.get();
            ADD_FAILURE();
        } catch (const HsaClientException& e) {
            EXPECT_EQ(e.Message(), "Problem while opening connection with custom capability. Code: 1722");
        }
    }
    // This status is in the module's table, so its text is used and HResult stays at the default.
    svc->On("RegistrationService", 1, [](const std::string&, const ProgressSink&) {
        return ServiceReply{RegistrationErrors::JsonParserError, std::nullopt};
    });
    // Status 5 is not in that table, so the general text is used and HResult carries the 5.
    svc->On("RegistrationService", 4, [](const std::string&, const ProgressSink&) {
        return ServiceReply{5, std::nullopt};
    });
    svc->Start();
    RegistrationHelper helper;
    try {
        helper.RegisterSync();
        ADD_FAILURE();
    } catch (const HsaClientException& e) {
        EXPECT_EQ(e.Message(), "json parser error");
        EXPECT_EQ(e.HResult(), HsaClientException::DefaultHResult);
    }
    try {
        helper.GetMcAfeeConsentFromOobeFile().get();
        ADD_FAILURE();
    } catch (const HsaClientException& e) {
        EXPECT_EQ(e.Message(), "System Error: Refer to MSDN");
        EXPECT_EQ(e.HResult(), 5);
    }
    // A command the module does not have.
    EXPECT_THROW(helper.RegisterMcAfee("x").get(), HsaClientException);
    // After this close the next operation has to open the connection again. The operations since
    // Start shared one open, which makes two in the final check.
    helper.Dispose();
    // Opened again, the command runs: the module has no command 0 here.
    EXPECT_THROW(helper.RegisterAsync("a", "b", "c", "d", "e").get(), HsaClientException);
    EXPECT_EQ(svc->Opens().size(), 2u);
}

TEST(RegistrationOverRpc, AnOperationsFutureBecomesReadyWhenItsCommandEnds) {
    HostedServices svc{{"QXNetworkRpcEndpoint"}};
    // Declared after svc and so destroyed before it: if the test returns early, the abandoned
    // promise still wakes the waiting handler before the host goes away.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    svc->On("RegistrationService", 4, [released](const std::string&, const ProgressSink&) {
        released.wait();
        return ServiceReply{0, R"({"result":1})"};
    });
    svc->Start();
    auto consent = RegistrationHelper().GetMcAfeeConsentFromOobeFile();
    // A future that put its work off until get() would report deferred here, so timeout shows that
    // the command is really under way.
    EXPECT_EQ(consent.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the command still runs";
    release.set_value();
    // The 30 seconds are only an upper limit. ASSERT stops the test here, so that get() can't
    // block without end if the command hangs.
    ASSERT_EQ(consent.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(consent.get(), ConsentState::Yes);
}

}  // namespace
