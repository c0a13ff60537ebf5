// The legacy "AuthModule" through the bridge: the one the JavaScript reaches, its constants and its sign-in
// on the UI thread.
#include "modules/auth/LegacyAuthModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include "modules/auth/AuthModule.h"
#include "platform/json/MachineProfile.h"
#include "platform/winrt/WebAuthenticationBroker.h"
#include "testing/HostHarness.h"
#include "testing/PackageScope.h"

namespace QX::AppFramework::Auth::Legacy {
namespace {

using ::Velmo::Platform::Json;
using WinRT::WebAuthenticationBroker;
using WinRT::WebAuthenticationStatus;

// The order of the members matters: profileFile writes into the package folder, and profile points
// the machine at that file before js creates the modules. The legacy module reads its serial
// number once, in its constructor, so a later profile would not be seen.
class LegacyAuthModuleTest : public ::testing::Test {
protected:
    ~LegacyAuthModuleTest() override { WebAuthenticationBroker::ResetForTesting(); }

    ::Velmo::Testing::Answer SignIn(Json callback, bool silent = false) {
        return js.Call("AuthModule", "authenticateUser", {"https://login.example/", silent, std::move(callback)});
    }

    ::Velmo::Testing::PackageScope package;
    ::Velmo::Testing::TempDir keys;
    ::Velmo::Testing::EnvVar keyDir{"VELMO_KEY_DIR", keys.Str()};
    // A machine whose serial number is the sample's, in place before the modules are made.
    std::filesystem::path profileFile = [this] {
        auto file = package.DataFolder() / "profile.json";
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before its path is returned.
        std::ofstream(file) << R"({"services": {"SMBiosService": {"structures": {
            "1": [{"data": "01 02 03 04", "strings": ["QX", "KV14G2", "1.0", "QXSN0000SAMPLE"]}]}}}})";
        return file;
    }();
    ::Velmo::Testing::EnvVar profile{::Velmo::Platform::MachineProfileVariable, profileFile.string()};
    // Registered before the current variant, as in the application's provider list.
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProvider(), Auth::MakeReactPackageProvider()}};
};

TEST_F(LegacyAuthModuleTest, TheJavaScriptReachesTheLegacyModuleWithItsTwoConstants) {
    // Both providers offer an AuthModule. SerialNumber is present and the WebAuthenticatorResult
    // values are absent, so the first registration won and nothing was merged in from the second.
    EXPECT_EQ(js.Constants("AuthModule").dump(),
              Json({{"CallbackUri", WebAuthenticationBroker::GetCurrentApplicationCallbackUri().AbsoluteUri()},
                    {"SerialNumber", "QXSN0000SAMPLE"}})
                  .dump());
    EXPECT_EQ(js.Methods("AuthModule").size(), 5u);
    EXPECT_EQ(*js.Call("AuthModule", "setPassword", {"r", "u", "p"}).result, true);
    EXPECT_EQ(*js.Call("AuthModule", "getPassword", {"r", "u"}).result, "p");
}

TEST_F(LegacyAuthModuleTest, ASignInResolvesTheResponseDataOrTheNumberOneAndAnHttpErrorRejectsWithItsDetail) {
    WebAuthenticationBroker::QueueResultForTesting({"https://cb/?code=7", 0, WebAuthenticationStatus::Success});
    EXPECT_EQ(SignIn("https://cb/").result, Json("https://cb/?code=7"));
    // Success without response data still resolves, with an empty text rather than null.
    WebAuthenticationBroker::QueueResultForTesting({std::nullopt, 0, WebAuthenticationStatus::Success});
    EXPECT_EQ(SignIn("https://cb/").result, Json(""));
    WebAuthenticationBroker::QueueResultForTesting({std::nullopt, 0, WebAuthenticationStatus::UserCancel});
    EXPECT_EQ(SignIn("https://cb/").result, Json(1));
    // Only the number reaches the JavaScript, not the response data. A 403 is an ordinary
    // rejection here, where the current module resolves it as Forbidden.
    WebAuthenticationBroker::QueueResultForTesting({"secret data", 403, WebAuthenticationStatus::ErrorHttp});
    EXPECT_EQ(SignIn("https://cb/").error, "AuthModule.AuthenticateUser error: 403");
    // Fails while the callback address is parsed, before the broker is called, so no result is
    // queued for it.
    EXPECT_EQ(SignIn("not a uri").error,
              "AuthModule.AuthenticateUser error: Invalid URI: the text is not an absolute URI.");
}

TEST_F(LegacyAuthModuleTest, WithoutACallbackTheApplicationsOwnAddressIsUsed) {
    // An empty callback and a null one both count as not given.
    SignIn("", true);
    SignIn(nullptr);
    auto calls = WebAuthenticationBroker::CallsForTesting();
    ASSERT_EQ(calls.size(), 2u);
    const std::string own = js.Constants("AuthModule")["CallbackUri"];
    EXPECT_EQ(calls[0].CallbackUri, own);
    EXPECT_EQ(calls[0].Options, WinRT::WebAuthenticationOptions::SilentMode);
    EXPECT_EQ(calls[1].CallbackUri, own);
    EXPECT_EQ(calls[1].Options, WinRT::WebAuthenticationOptions::None);
}

TEST_F(LegacyAuthModuleTest, TheUiThreadStaysFreeWhileTheBrokerRuns) {
    std::promise<void> release;
    WebAuthenticationBroker::QueueResultForTesting({"done", 0, WebAuthenticationStatus::Success},
                                                   release.get_future().share());
    // SignIn waits for its answer, so it runs on a thread of its own while this one controls the
    // broker.
    auto signIn = std::async(std::launch::async, [&] { return SignIn("https://cb/"); });
    while (WebAuthenticationBroker::CallsForTesting().empty()) std::this_thread::yield();
    // By now the broker has been called and is held back by release, so the posted step can run
    // only if the UI thread is not waiting for the broker.
    std::promise<void> ran;
    js.Instance().Context().UIDispatcher().Post([&ran] { ran.set_value(); });
    // An EXPECT, so that a timeout still goes on to release the broker. Leaving the test here
    // would block in the destructor of signIn, which waits for its task.
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    release.set_value();
    EXPECT_EQ(signIn.get().result, Json("done"));
}

}  // namespace
}  // namespace QX::AppFramework::Auth::Legacy
