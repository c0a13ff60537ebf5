// The current "AuthModule" through the bridge, in a host with its provider alone.
#include "modules/auth/AuthModule.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/json/MachineProfile.h"
#include "platform/winrt/WebAuthenticationBroker.h"
#include "testing/HostHarness.h"
#include "testing/PackageScope.h"

namespace QX::AppFramework::Auth {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using WinRT::WebAuthenticationBroker;
using WinRT::WebAuthenticationStatus;

// Members are built in declaration order, so the package folder and the key directory variable are
// in place before the harness creates the module, and they are torn down after it. The harness
// gets this one provider, so the AuthModule it finds cannot be the legacy one.
class AuthModuleTest : public ::testing::Test {
protected:
    // The broker's queue and call record are reached through static functions, not through the
    // fixture, so they are cleared after each test to keep the call counts below exact.
    ~AuthModuleTest() override { WebAuthenticationBroker::ResetForTesting(); }

    ::Velmo::Testing::Answer Call(const std::string& method, Json args = Json::array()) {
        return js.Call("AuthModule", method, std::move(args));
    }

    ::Velmo::Testing::PackageScope package;
    ::Velmo::Testing::TempDir keys;
    ::Velmo::Testing::EnvVar keyDir{"VELMO_KEY_DIR", keys.Str()};
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider()}};
};

TEST_F(AuthModuleTest, RegistersTheCallbackAddressTheResultValuesAndFiveMethods) {
    const std::string callback = WebAuthenticationBroker::GetCurrentApplicationCallbackUri().AbsoluteUri();
    // One comparison of the whole text pins the complete set: an extra, missing or renumbered
    // constant changes it. The three numbers are the ones authenticateUser resolves.
    EXPECT_EQ(js.Constants("AuthModule").dump(), Json({{"CallbackUri", callback},
                                                       {"WebAuthenticatorResult_UserCancelled", 0},
                                                       {"WebAuthenticatorResult_Forbidden", 1},
                                                       {"WebAuthenticatorResult_Success", 2}})
                                                     .dump());
    Json methods = Json::array();
    for (const char* name :
         {"setPassword", "getPassword", "removePassword", "authenticateUser", "getWindowsHelloEnabledStatus"})
        methods.push_back({{"name", name}, {"kind", "promise"}});
    EXPECT_EQ(js.Methods("AuthModule"), methods);
}

TEST_F(AuthModuleTest, PasswordsAreStoredReadAndRemoved) {
    EXPECT_EQ(*Call("setPassword", {"r", "u", "s3cret-\u03a9"}).result, true);
    EXPECT_EQ(*Call("getPassword", {"r", "u"}).result, "s3cret-\u03a9");
    EXPECT_EQ(*Call("removePassword", {"r", "u"}).result, true);
    // After the removal both calls fail in the lookup, since removePassword retrieves the
    // credential before it removes it.
    EXPECT_EQ(*Call("getPassword", {"r", "u"}).error, "AuthModule.GetPassword error: Element not found.");
    EXPECT_EQ(*Call("removePassword", {"r", "u"}).error, "AuthModule.RemovePassword error: Element not found.");
    // An empty user name is refused, and so is a null password, which SetPassword turns into an
    // empty one first.
    EXPECT_EQ(*Call("setPassword", {"r", "", "p"}).error, "AuthModule.SetPassword error: The parameter is incorrect.");
    EXPECT_EQ(*Call("setPassword", {"r", "u", nullptr}).error,
              "AuthModule.SetPassword error: The parameter is incorrect.");

    // Stores the pair anew, then lets other users read the vault file. The pair is still there,
    // but the read is now refused because of the file's permissions, not with the not-found error
    // above.
    Call("setPassword", {"r", "u", "p"});
    std::filesystem::permissions(package.DataFolder() / "Credentials" / "vault.db", std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(*Call("getPassword", {"r", "u"}).error, "AuthModule.GetPassword error: Access is denied.");
}

TEST_F(AuthModuleTest, ASignInResolvesItsOutcomeAndRejectsOtherHttpErrorsWithTheirData) {
    struct Case {
        WebAuthenticationStatus status;
        std::uint32_t detail;
        const char* data;  // none when null
        Json resolved;     // null: rejected with `rejected`
        std::string rejected;
    };
    const std::string http =
        "AuthModule.AuthenticateUser error: WebAuthenticator.WebAuthentication "
        "WebAuthenticationBroker.AuthenticateAsync error: ";
    // Each row is what the broker reports and what the bridge must answer. Detail 403 becomes
    // Forbidden, the number 1, even though data came with it, while 500 rejects. Without data the
    // message has nothing between "error: " and the comma.
    const std::vector<Case> cases{
        {WebAuthenticationStatus::Success, 0, "https://cb/?code=1", 2, ""},
        {WebAuthenticationStatus::UserCancel, 0, nullptr, 0, ""},
        {WebAuthenticationStatus::ErrorHttp, 403, "forbidden", 1, ""},
        {WebAuthenticationStatus::ErrorHttp, 500, "d", nullptr, http + "d, status code: 500"},
        {WebAuthenticationStatus::ErrorHttp, 500, nullptr, nullptr, http + ", status code: 500"},
    };
    for (const auto& c : cases) {
        WinRT::WebAuthenticationResult result;
        if (c.data) result.ResponseData = c.data;
        result.ResponseErrorDetail = c.detail;
        result.ResponseStatus = c.status;
        WebAuthenticationBroker::QueueResultForTesting(result);
        auto answer = Call("authenticateUser", {"https://login.example/", false, "https://cb/"});
        if (!c.resolved.is_null()) {
            EXPECT_EQ(answer.result, c.resolved) << answer.error.value_or("");
        } else {
            EXPECT_EQ(answer.error, c.rejected);
        }
    }
}

TEST_F(AuthModuleTest, SilentModeReachesTheBrokerAndAnEmptyCallbackRejectsBeforeIt) {
    // No result is queued and the answers are ignored: what counts here is what the broker was
    // asked.
    Call("authenticateUser", {"https://login.example/a", true, "https://cb/"});
    Call("authenticateUser", {"https://login.example/b", false, "https://cb/"});
    auto calls = WebAuthenticationBroker::CallsForTesting();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Options, WinRT::WebAuthenticationOptions::SilentMode);
    EXPECT_EQ(calls[0].RequestUri, "https://login.example/a");
    EXPECT_EQ(calls[0].CallbackUri, "https://cb/");
    EXPECT_EQ(calls[1].Options, WinRT::WebAuthenticationOptions::None);

    const std::string invalid = "AuthModule.AuthenticateUser error: Invalid URI: the text is not an absolute URI.";
    EXPECT_EQ(Call("authenticateUser", {"https://login.example/", false, ""}).error, invalid);
    EXPECT_EQ(Call("authenticateUser", {"login", false, "https://cb/"}).error, invalid);
    // Still two: both addresses are parsed before the broker is called, so the rejected sign-ins
    // left no record.
    EXPECT_EQ(WebAuthenticationBroker::CallsForTesting().size(), 2u);
}

TEST_F(AuthModuleTest, WindowsHelloIsOffUnlessTheProfileSaysSo) {
    EXPECT_EQ(*Call("getWindowsHelloEnabledStatus").result, false);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. The same module then answers true, so its earlier false was not kept.
    std::ofstream(package.DataFolder() / "profile.json") << R"({"windowsHello": true})";
    ::Velmo::Testing::EnvVar profile(::Velmo::Platform::MachineProfileVariable,
                                     (package.DataFolder() / "profile.json").string());
    EXPECT_EQ(*Call("getWindowsHelloEnabledStatus").result, true);
}

// Uses the authenticator directly, without the bridge. The 403 comes out of get() as Forbidden,
// and a bad callback address is thrown from get() with its own exception type, not flattened into
// a message.
TEST_F(AuthModuleTest, TheFutureFormGivesTheSameOutcome) {
    WebAuthenticationBroker::QueueResultForTesting({std::nullopt, 403, WebAuthenticationStatus::ErrorHttp});
    WebAuthenticator authenticator(std::make_shared<WebAuthBrokerWrapper>());
    EXPECT_EQ(authenticator.AuthenticateAsync("https://a/", false, "https://cb/").get(),
              WebAuthenticatorResult::Forbidden);
    EXPECT_THROW(authenticator.AuthenticateAsync("https://a/", false, "").get(), WinRT::UriFormatError);
}

}  // namespace
}  // namespace QX::AppFramework::Auth
