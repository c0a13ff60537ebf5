// "PrivacyModule" through the bridge against a scripted analytics agent, with a recording consent UI.
#include "analytics/modules/PrivacyModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "analytics/library/AgentTestHost.h"
#include "platform/json/Json.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/Package.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"

namespace QX::AppFramework::Privacy {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::WinRT::Application;
using ::Velmo::Platform::WinRT::ApplicationTheme;

// Records each ShowConsentUI call and holds its dialog open until the test closes it.
struct ConsentUIRecorder {
    // The thread check is stored at the moment of the call, because the assertions run later on
    // the test thread and could no longer tell where the dialog was shown.
    struct Call {
        std::string appName, appVersion, param;
        bool onUIThread;
    };
    // Guards calls and open, which the thread showing a dialog writes while the test thread reads
    // them.
    std::mutex mutex;
    std::condition_variable shown;
    std::vector<Call> calls;
    // The completions not yet run, oldest first. Close removes from here but not from calls, so
    // the indexes of the two lists part after the first closed dialog.
    std::vector<IPrivacyConsentUI::Completion> open;
    std::function<bool()> onUIThread;

    // Each call of the returned factory makes a new Entry, but all of them write to this one
    // recorder. They hold a bare reference to it, so the recorder must outlive whatever owns the
    // factory.
    PrivacyConsentUIFactory Factory() {
        class Entry final : public IPrivacyConsentUI {
        public:
            explicit Entry(ConsentUIRecorder& r) : r_(r) {}
            // Returns without running the completion. The JavaScript promise therefore stays
            // pending until the test calls Close.
            void ShowConsentUI(const std::string& appName, const std::string& appVersion, const std::string& param,
                               Completion done) override {
                std::lock_guard lock(r_.mutex);
                // An unset onUIThread counts as false, so a recorder without the check can't pass
                // an assertion about the thread.
                r_.calls.push_back({appName, appVersion, param, r_.onUIThread && r_.onUIThread()});
                r_.open.push_back(std::move(done));
                r_.shown.notify_all();
            }
            // An error dialog is neither recorded nor held open: it completes at once with None,
            // so Count and WaitForCalls don't see it.
            void ShowError(const std::string&, Completion done) override { done(ContentDialogResult::None, nullptr); }

        private:
            ConsentUIRecorder& r_;
        };
        return [this] { return std::make_shared<Entry>(*this); };
    }
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return calls.size();
    }
    // Waits until the consent UI was shown `count` times in all.
    void WaitForCalls(std::size_t count) {
        std::unique_lock lock(mutex);
        // The predicate is tested before the wait starts, so a dialog shown before this line isn't
        // lost. The count covers closed dialogs too: a test's second dialog is awaited with 2, not
        // 1.
        ASSERT_TRUE(shown.wait_for(lock, std::chrono::seconds(10), [&] { return calls.size() >= count; }));
    }
    // Closes the oldest open dialog (as its Done button does) or fails it.
    void Close(ContentDialogResult result, std::exception_ptr failure = nullptr) {
        // There must be an open dialog, since front() of an empty vector is undefined; callers
        // wait with WaitForCalls first. The completion is moved out and run after the lock is
        // released, because code it triggers may show another dialog and would then block on the
        // same mutex.
        IPrivacyConsentUI::Completion done;
        {
            std::lock_guard lock(mutex);
            done = std::move(open.front());
            open.erase(open.begin());
        }
        done(result, failure);
    }
};

// The middle choice differs from its two neighbours, so the expected result is true, false, true
// and a mix-up of product with either of the others shows.
constexpr const char* kRecord = R"({"process_data":true,"managed":false,
    "privacy_documents":{"privacyurl":"https://p.example/privacy","telemetryurl":"https://p.example/t",
                         "warrantyurl":"https://p.example/w"},
    "processing_permissions":{"marketing":"Accepted","product_enhancement":"Rejected","support":"Accepted"}})";

class PrivacyModuleTest : public ::testing::Test {
protected:
    // The requested theme is shared by the whole process. It is reset before and after each test
    // so that a test that switches to Dark doesn't change the parameters the next one sees.
    PrivacyModuleTest() {
        Application::ResetRequestedThemeForTesting();
        // The lambda looks up the dispatcher when a dialog is shown, not here. By the time this
        // body runs, js has been built although it is declared last.
        recorder.onUIThread = [this] { return js.Instance().Context().UIDispatcher().HasThreadAccess(); };
        agent.SetConsentRecord(kRecord);
    }
    ~PrivacyModuleTest() override { Application::ResetRequestedThemeForTesting(); }

    ::Velmo::Testing::Answer Call(const std::string& method, Json args = Json::array()) {
        return js.Call("PrivacyModule", method, std::move(args));
    }
    // A rejected call is reported with its error text but doesn't end the test; the caller then
    // gets a null Json to compare.
    Json Result(const std::string& method, Json args = Json::array()) {
        auto answer = Call(method, std::move(args));
        EXPECT_TRUE(answer.ok()) << answer.error.value_or("");
        return answer.result.value_or(Json());
    }
    // Calls a dialog method, waits until the consent UI shows, closes it with None and gives the answer.
    Json Dialog(const std::string& method, Json args = Json::array()) {
        // Counted before the call starts, so the wait below is for this dialog however many came
        // earlier in the test.
        auto before = recorder.Count();
        // The call blocks until its promise settles, and that needs the Close below, so it has to
        // run on another thread. Capturing args by reference works because get() joins the call
        // before this method returns.
        auto answer = std::async(std::launch::async, [&] { return Call(method, args); });
        recorder.WaitForCalls(before + 1);
        EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);  // still open
        recorder.Close(ContentDialogResult::None);
        auto a = answer.get();
        EXPECT_TRUE(a.ok()) << a.error.value_or("");
        return a.result.value_or(Json());
    }
    std::string LastParam() {
        std::lock_guard lock(recorder.mutex);
        return recorder.calls.back().param;
    }

    // The order of these members matters: js is built last and destroyed first, so the agent and
    // the recorder exist for as long as the module can use them.
    QX::Analytics::Testing::AgentTestHost agent;
    ConsentUIRecorder recorder;
    ::Velmo::Testing::HostHarness js{{MakeReactPackageProviderWith(recorder.Factory())}};
};

TEST_F(PrivacyModuleTest, ConstantsAndMethodsInOrder) {
    EXPECT_EQ(js.Constants("PrivacyModule"), ParseJson(R"({"ContentDialogResult_None":0,"ContentDialogResult_Primary":1,
                            "ContentDialogResult_Secondary":2})"));
    // The methods are compared as a JSON array, so their order counts as well as their names and
    // kinds.
    EXPECT_EQ(js.Methods("PrivacyModule"), ParseJson(R"([{"name":"getConsentData","kind":"promise"},
        {"name":"getConsentAnalytics","kind":"promise"},{"name":"tryConsentAvailable","kind":"promise"},
        {"name":"showPrivacySettingsDialog","kind":"promise"},
        {"name":"showPrivacySettingsDialogWithParams","kind":"promise"}])"));
}

// Follows the availability flag: false before the first read, true after a good one, false again
// after a failed one. Reading the analytics choice leaves it alone.
TEST_F(PrivacyModuleTest, ReadsTheConsentAndRemembersWhetherItCould) {
    EXPECT_EQ(Result("tryConsentAvailable"), false);
    EXPECT_EQ(Result("getConsentData"), ParseJson(R"({"marketingConsent":true,"productConsent":false,
        "supportConsent":true,"privacyDocumentURL":"https://p.example/privacy",
        "telemetryDocumentURL":"https://p.example/t","warrantyDocumentURL":"https://p.example/w"})"));
    EXPECT_EQ(Result("tryConsentAvailable"), true);
    EXPECT_EQ(Result("getConsentAnalytics"), true);
    for (const auto& m : agent.Messages()) EXPECT_THAT(m, ::testing::StartsWith("QX Privacy Settings::"));

    // Unknown is not Accepted, so each choice reads false, and a record without documents gives
    // empty URLs rather than nulls.
    agent.SetConsentRecord(R"({"process_data":false,"processing_permissions":{"marketing":"Unknown",
        "product_enhancement":"Unknown","support":"Unknown"}})");
    EXPECT_EQ(Result("getConsentData"), ParseJson(R"({"marketingConsent":false,"productConsent":false,
        "supportConsent":false,"privacyDocumentURL":"","telemetryDocumentURL":"","warrantyDocumentURL":""})"));
    EXPECT_EQ(Result("getConsentAnalytics"), false);

    // Without permissions the data cannot be made, but "process_data" can still be read.
    agent.SetConsentRecord(R"({"process_data":true})");
    // The session itself succeeds here, and the library throws because the permissions are absent.
    // Only the prefixes are compared, one added by the module and one by the library.
    auto a = Call("getConsentData");
    EXPECT_THAT(a.error.value_or(""),
                ::testing::StartsWith("PrivacyModule.GetConsentData error: QXPrivacyLibrary.GetConsentData error: "));
    EXPECT_EQ(Result("tryConsentAvailable"), false);
    EXPECT_EQ(Result("getConsentAnalytics"), true);
}

TEST_F(PrivacyModuleTest, WithTheAgentStoppedTheReadsRejectWithTheStatusName) {
    // This good read sets the flag to true, so the false seen after the stop proves that the
    // failed read cleared it.
    EXPECT_EQ(Result("getConsentData").is_object(), true);
    agent.Host().Stop();
    // Each layer puts its own prefix before the message it caught, so the text reads from the
    // module inwards to the name of the agent's status.
    EXPECT_EQ(Call("getConsentData").error,
              "PrivacyModule.GetConsentData error: QXPrivacyLibrary.GetConsentData error: "
              "AnalyticsSessionWrapper.GetConsent _session.GetConsent error: GenericError");
    EXPECT_EQ(Result("tryConsentAvailable"), false);
    EXPECT_EQ(Call("getConsentAnalytics").error,
              "PrivacyModule.GetConsentAnalytics error: QXPrivacyLibrary.GetConsentAnalytics error: "
              "AnalyticsSessionWrapper.GetConsent _session.GetConsent error: GenericError");
}

TEST_F(PrivacyModuleTest, DialogsRunOnTheUIThreadWithTheThemeParameters) {
    EXPECT_EQ(Dialog("showPrivacySettingsDialog"), 0);
    {
        std::lock_guard lock(recorder.mutex);
        EXPECT_EQ(recorder.calls[0].appName, "QX Privacy Settings");
        EXPECT_EQ(recorder.calls[0].appVersion, "1.0.0.0");
        EXPECT_EQ(recorder.calls[0].param, "");
        EXPECT_TRUE(recorder.calls[0].onUIThread);
    }
    Dialog("showPrivacySettingsDialogWithParams", {R"({"Theme":"Light"})"});
    EXPECT_EQ(LastParam(), R"({"Theme":"Light"})");  // light: passed as given

    // The module has already answered two calls by now, so this also shows that the theme is read
    // for each call and not kept from the start.
    Application::RequestedTheme(ApplicationTheme::Dark);
    Dialog("showPrivacySettingsDialog");
    EXPECT_EQ(LastParam(), R"({"Theme": "Dark"})");
    struct Case {
        const char* given;
        const char* passed;
    };
    // Under Dark, a flat object gets its Theme replaced in place or added at the end, and its
    // false and 1.5 become the strings "false" and "1.5" while null stays null. An object with a
    // nested object, and text that isn't a JSON object, pass through unchanged and get no Theme.
    for (const Case& c :
         {Case{R"({"Theme":"Light","DoneButtonText":"OK"})", R"({"Theme":"Dark","DoneButtonText":"OK"})"},
          Case{R"({"ShowSupportQuestion":false})", R"({"ShowSupportQuestion":"false","Theme":"Dark"})"},
          Case{R"({"N":1.5,"Z":null})", R"({"N":"1.5","Z":null,"Theme":"Dark"})"},
          Case{R"({"UIElements":{"TextColor":"#123456"}})", R"({"UIElements":{"TextColor":"#123456"}})"},
          Case{"not json", "not json"}, Case{"[1]", "[1]"}, Case{"", ""}}) {
        EXPECT_EQ(Dialog("showPrivacySettingsDialogWithParams", {c.given}), 0);
        EXPECT_EQ(LastParam(), c.passed) << c.given;
    }
    EXPECT_EQ(Dialog("showPrivacySettingsDialogWithParams", {nullptr}), 0);
    EXPECT_EQ(LastParam(), "");
}

TEST_F(PrivacyModuleTest, TheDialogsResultOrFailureSettlesTheCall) {
    auto answer = std::async(std::launch::async, [&] { return Call("showPrivacySettingsDialog"); });
    recorder.WaitForCalls(1);
    recorder.Close(ContentDialogResult::Secondary);
    EXPECT_EQ(answer.get().result, Json(2));

    answer = std::async(std::launch::async, [&] { return Call("showPrivacySettingsDialogWithParams", {"{}"}); });
    recorder.WaitForCalls(2);
    // With a failure set, the None result is ignored and the promise rejects with the exception's
    // message.
    recorder.Close(ContentDialogResult::None, std::make_exception_ptr(std::runtime_error("no window")));
    EXPECT_EQ(answer.get().error, "PrivacyModule.ShowPrivacySettingsDialogWithParams error: no window");
}

// A plain TEST, because the fixture's harness would create the module. The current package is
// shared by the process, so it is put back at the end for the tests that follow.
TEST(PrivacyModuleCreation, WithoutAPackageVersionTheModuleCannotBeMade) {
    ::Velmo::Platform::WinRT::Package::SetCurrentForTesting(std::nullopt);
    EXPECT_EQ(QXPrivacyLibrary::GetAppVersion(), "");
    EXPECT_THROW(PrivacyModule{}, std::exception);
    ::Velmo::Platform::WinRT::Package::SetCurrentForTesting(Qx::Bridge::Testing::TestPackage());
}

}  // namespace
}  // namespace QX::AppFramework::Privacy
