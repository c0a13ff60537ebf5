/*
 * Drives the consent views against an in-process agent: a test gives the agent a consent record or
 * a failing reply, builds a view or opens a dialog, clicks its parts by layout name, and checks
 * the screen, the messages the agent received and the log. The record has to be in place before a
 * view is made, because the view reads it while it is being built. Cursor history, open dialogs,
 * theme and contrast mode are process-wide, so the fixture or the test itself puts them back.
 * Dialog tests also check the returned operation, which ends when its dialog closes.
 */
#include "analytics/consent-ui/ConsentViews.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/consent-ui/ConsentUiTestSupport.h"
#include "analytics/consent-ui/QXPrivacyConsentUI.h"
#include "analytics/consent-ui/Util.h"
#include "analytics/library/AgentTestHost.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/CoreWindow.h"
#include "platform/xaml/Input.h"
#include "platform/xaml/WindowBounds.h"

namespace QXPrivacyConsentUI {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace WinRT = ::Velmo::Platform::WinRT;
namespace Input = ::Velmo::Platform::Xaml::Input;

constexpr const char* kApp = "QX Privacy Settings";
// Must not be empty for a normal run: with an empty version the session cannot be made, a failure
// that the agent-stopped test provokes on purpose.
constexpr const char* kVersion = "1.2.3.0";

// Builds the JSON by joining raw strings, so the quotes around each value sit at the ends of the
// pieces. Record("Accepted", "Rejected", "Unknown") gives
// {"managed":false,"process_data":true,"processing_permissions":{"marketing":"Accepted","product_enhancement":"Rejected","support":"Unknown"}}.
// The values are inserted without escaping, so they must not contain quotes.
std::string Record(const std::string& marketing, const std::string& product, const std::string& support,
                   bool managed = false) {
    return R"({"managed":)" + std::string(managed ? "true" : "false") +
           R"(,"process_data":true,"processing_permissions":{"marketing":")" + marketing +
           R"(","product_enhancement":")" + product + R"(","support":")" + support + R"("}})";
}

class ConsentViews : public Testing::ConsentUiFixture {
protected:
    // The window outlives a single test, so its cursor history is cleared here; the wait-cursor
    // test counts entries from zero.
    ConsentViews() { WinRT::CoreWindow::Current().ResetForTesting(); }
    // Closes what a test leaves open, for instance after a failed ASSERT, so that the next test's
    // OpenDialog() does not count it. The body runs before agent_ is destroyed, so the agent still
    // exists while the dialogs close.
    ~ConsentViews() override {
        for (const auto& d : Xaml::DialogHost::Current().OpenDialogs()) d->Hide();
    }

    // Makes a view outside any dialog and not as a stand-alone app. Set the agent's record or
    // reply first, since later changes to it are not seen by a view that has already read.
    std::shared_ptr<SettingsView> View(const std::string& param = "") {
        return SettingsView::Create(false, kApp, kVersion, param);
    }
    // Looks a part up by its layout name and type. A wrong name or a wrong type both give null and
    // a failure that names the part. EXPECT is used because ASSERT can return only from a function
    // without a result.
    template <class T>
    static std::shared_ptr<T> Part(Xaml::FrameworkElement& view, const char* name) {
        auto part = std::dynamic_pointer_cast<T>(view.FindName(name));
        EXPECT_TRUE(part) << name;
        return part;
    }
    // IsChecked() is an optional, so a button with no definite state counts as not checked.
    static bool Checked(Xaml::FrameworkElement& view, const char* name) {
        return Part<Xaml::RadioButton>(view, name)->IsChecked() == std::optional<bool>(true);
    }
    // Returns the JSON bodies of the consent writes in the order the agent received them. The
    // marker "::SET_CONSENT::" is 15 characters long, so the body starts 15 past where it is
    // found. Refused writes are included, because this looks at what was sent and not at the
    // answer. The list grows through a test, hence the use of back() for the latest write.
    std::vector<std::string> Writes() {
        std::vector<std::string> out;
        for (const auto& m : agent_.Messages())
            if (m.find("::SET_CONSENT::") != std::string::npos) out.push_back(m.substr(m.find("::SET_CONSENT::") + 15));
        return out;
    }
    // Null means either no dialog or more than one, so a non-null result also proves that exactly
    // one dialog is open.
    static std::shared_ptr<Xaml::ContentDialog> OpenDialog() {
        auto open = Xaml::DialogHost::Current().OpenDialogs();
        return open.size() == 1 ? open[0] : nullptr;
    }

    QX::Analytics::Testing::AgentTestHost agent_;
};

// Yes is at the even positions and No at the odd ones, in question order; the checked lists in the
// table below depend on this. {1, 0, 0, 1, 0, 0} reads as marketing Yes, product No, support
// unanswered.
constexpr const char* kChoices[] = {"marketing_Yes_rdoBtn", "marketing_No_rdoBtn", "product_Yes_rdoBtn",
                                    "product_No_rdoBtn",    "support_Yes_rdoBtn",  "support_No_rdoBtn"};

// The table fixes the rules for Done. One answer among the shown questions is enough: "as read"
// enables it with support still Unknown. Answers to hidden questions do not count: with only
// support shown, two Accepted values leave it disabled. A managed device enables it with nothing
// answered.
TEST_F(ConsentViews, TheRecordDecidesWhatIsCheckedEnabledAndShown) {
    struct Case {
        const char* what;
        std::string record;
        std::string param;
        std::vector<bool> checked;  // in kChoices order
        bool done, choicesEnabled, warning;
        std::vector<bool> panels;  // marketing, product, support
    };
    // In "all questions hidden" the parameters hide all three, and the view then shows all three
    // instead of an empty page. The product flag there is the string "false": if it did not count
    // as false, product alone would stay visible and the panels would be {0, 1, 0}.
    const Case cases[] = {
        {"all unknown", Record("Unknown", "Unknown", "Unknown"), "", {0, 0, 0, 0, 0, 0}, false, true, false, {1, 1, 1}},
        {"as read", Record("Accepted", "Rejected", "Unknown"), "", {1, 0, 0, 1, 0, 0}, true, true, false, {1, 1, 1}},
        {"managed",
         Record("Unknown", "Unknown", "Unknown", true),
         "",
         {0, 0, 0, 0, 0, 0},
         true,
         false,
         true,
         {1, 1, 1}},
        {"all questions hidden",
         Record("Unknown", "Unknown", "Rejected"),
         R"({"ShowSupportQuestion":false,"ShowProductQuestion":"false","ShowMarketingQuestion":false})",
         {0, 0, 0, 0, 0, 1},
         true,
         true,
         false,
         {1, 1, 1}},
        {"only support shown, answered",
         Record("Unknown", "Unknown", "Accepted"),
         R"({"ShowProductQuestion":false,"ShowMarketingQuestion":false})",
         {0, 0, 0, 0, 1, 0},
         true,
         true,
         false,
         {0, 0, 1}},
        {"only support shown, unanswered",
         Record("Accepted", "Accepted", "Unknown"),
         R"({"ShowProductQuestion":false,"ShowMarketingQuestion":false})",
         {1, 0, 1, 0, 0, 0},
         false,
         true,
         false,
         {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        agent_.SetConsentRecord(c.record);
        auto view = View(c.param);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(Checked(*view, kChoices[i]), c.checked[i]) << kChoices[i];
            EXPECT_EQ(Part<Xaml::RadioButton>(*view, kChoices[i])->IsEnabled(), c.choicesEnabled) << kChoices[i];
        }
        // Opacity is checked beside IsEnabled because the dimming to 0.5 is a separate property
        // that has to follow the enabled state.
        auto done = Part<Xaml::Button>(*view, "done_button");
        EXPECT_EQ(done->IsEnabled(), c.done);
        EXPECT_EQ(done->Opacity(), c.done ? 1.0 : 0.5);
        // The warning column doubles as the managed flag: in this table the warning shows exactly
        // when the choices and Yes to all are disabled.
        auto yesToAll = Part<Xaml::Button>(*view, "yesToAllBtn");
        EXPECT_EQ(yesToAll->IsEnabled(), !c.warning);
        EXPECT_EQ(yesToAll->Opacity(), c.warning ? 0.5 : 1.0);
        EXPECT_EQ(Part<Xaml::TextBlock>(*view, "ManagedWarningText")->Visibility() == Xaml::Visibility::Visible,
                  c.warning);
        const char* panels[] = {"MarketingPanel", "ProductPanel", "SupportPanel"};
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(Part<Xaml::StackPanel>(*view, panels[i])->Visibility() == Xaml::Visibility::Visible, c.panels[i])
                << panels[i];
    }
    EXPECT_TRUE(Logged().empty()) << ::testing::PrintToString(Logged());
    EXPECT_TRUE(Writes().empty());  // reading and showing writes nothing
}

TEST_F(ConsentViews, AChoiceWritesTheWholeRecordAndMarketingShowsTheWaitCursor) {
    // Three different starting values make it visible in the written record which field the click
    // changed and which were carried over from the read.
    agent_.SetConsentRecord(Record("Unknown", "Rejected", "Accepted"));
    auto view = View();
    Input::Click(*Part<Xaml::RadioButton>(*view, "marketing_Yes_rdoBtn"));
    EXPECT_THAT(Writes(),
                ElementsAre(R"({"marketing":"Accepted","product_enhancement":"Rejected","support":"Accepted"})"));
    const auto& history = WinRT::CoreWindow::Current().CursorHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].Type, WinRT::CoreCursorType::Wait);
    EXPECT_EQ(history[1].Type, WinRT::CoreCursorType::Arrow);  // the cursor from before the write

    Input::Click(*Part<Xaml::RadioButton>(*view, "product_Yes_rdoBtn"));  // other questions: no wait cursor
    EXPECT_EQ(WinRT::CoreWindow::Current().CursorHistory().size(), 2u);
    // Marketing is still Accepted from the first click, so the view builds each write on its own
    // updated copy of the permissions, not on the record it first read.
    EXPECT_EQ(Writes().back(), R"({"marketing":"Accepted","product_enhancement":"Accepted","support":"Accepted"})");
    EXPECT_FALSE(Checked(*view, "product_No_rdoBtn"));  // Yes and No are one group
}

TEST_F(ConsentViews, YesToAllChecksAndWritesAllThreeAccepted) {
    agent_.SetConsentRecord(Record("Unknown", "Unknown", "Unknown"));
    auto view = View();
    auto done = Part<Xaml::Button>(*view, "done_button");
    ASSERT_FALSE(done->IsEnabled());
    Input::Click(*Part<Xaml::Button>(*view, "yesToAllBtn"));
    // Three buttons become checked but the agent gets a single write; a write for each button
    // would fail ElementsAre.
    EXPECT_THAT(Writes(),
                ElementsAre(R"({"marketing":"Accepted","product_enhancement":"Accepted","support":"Accepted"})"));
    EXPECT_TRUE(Checked(*view, "marketing_Yes_rdoBtn") && Checked(*view, "product_Yes_rdoBtn") &&
                Checked(*view, "support_Yes_rdoBtn"));
    EXPECT_TRUE(done->IsEnabled());
    EXPECT_EQ(done->Opacity(), 1.0);
}

TEST_F(ConsentViews, OnlyAbsoluteWebAddressesBecomeLinkTargets) {
    struct Case {
        const char* privacy;
        const char* telemetry;
        const char* privacyTarget;
        const char* telemetryTarget;
        bool logged;
    };
    // A target must be absolute and use http or https. "privacy.html" is relative, while the file
    // and ms-settings addresses are absolute but have another scheme. Privacy is handled first, so
    // a bad telemetry address leaves the privacy target in place.
    const Case cases[] = {
        {"https://qx.example/privacy", "http://qx.example/telemetry", "https://qx.example/privacy",
         "http://qx.example/telemetry", false},
        {"privacy.html", "https://qx.example/telemetry", "", "", true},  // the first failure stops the rest
        {"https://qx.example/privacy", "file:///etc/passwd", "https://qx.example/privacy", "", true},
        {"https://qx.example/privacy", "ms-settings:privacy", "https://qx.example/privacy", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.privacy + std::string(" ") + c.telemetry);
        // The log keeps growing across the cases, so each case compares with the count taken just
        // before its view is made.
        auto before = Logged().size();
        agent_.SetConsentRecord(R"({"privacy_documents":{"privacyurl":")" + std::string(c.privacy) +
                                R"(","telemetryurl":")" + c.telemetry +
                                R"("},"processing_permissions":{"marketing":"Unknown"}})");
        auto view = View();
        EXPECT_EQ(Part<Xaml::HyperlinkButton>(*view, "PrivacyURL")->NavigateUri(), c.privacyTarget);
        EXPECT_EQ(Part<Xaml::HyperlinkButton>(*view, "SystemInfoURL")->NavigateUri(), c.telemetryTarget);
        auto logged = Logged();
        ASSERT_EQ(logged.size(), before + (c.logged ? 1 : 0));
        if (c.logged) {
            EXPECT_THAT(logged.back(), StartsWith("Error retrieving document URLs from QX consent manager - "));
        }
        // Checked in the failing cases too: the label's text and look do not depend on whether the
        // link got a target.
        auto label =
            std::dynamic_pointer_cast<Xaml::TextBlock>(Part<Xaml::HyperlinkButton>(*view, "PrivacyURL")->Content());
        ASSERT_TRUE(label);
        EXPECT_EQ(label->Text(), Common::Util::GetResource("PrivacyStatement/Text"));
        EXPECT_EQ(label->TextDecorations(), Xaml::TextDecorations::None);
    }
}

TEST_F(ConsentViews, DoneClosesTheConsentDialogWithNone) {
    agent_.SetConsentRecord(Record("Accepted", "Accepted", "Accepted"));
    QXPrivacyConsentUI ui;
    // The dialog is already open when the call returns, and the operation stays unfinished until
    // the dialog closes.
    auto shown = ui.ShowConsentUI(kApp, kVersion, R"({"DoneButtonText":"OK"})");
    auto dialog = std::dynamic_pointer_cast<ConsentDialog>(OpenDialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Width(), Xaml::WindowBounds::DefaultWidth);
    auto done = Part<Xaml::Button>(*dialog, "done_button");
    EXPECT_EQ(*Xaml::UnboxString(done->Content()), "OK");
    EXPECT_FALSE(shown->IsDone());
    Input::Click(*done);
    // None is also the result when an error closes the dialog, so a caller cannot tell the two
    // apart by the result.
    EXPECT_EQ(shown->GetResults(), ContentDialogResult::None);
    EXPECT_EQ(OpenDialog(), nullptr);
}

TEST_F(ConsentViews, ARefusedWriteClosesTheDialogAndShowsOneErrorDialog) {
    agent_.SetConsentRecord(Record("Unknown", "Unknown", "Unknown"));
    agent_.Reply("::SET_CONSENT::", "ErrorCode : GenericError\"");
    QXPrivacyConsentUI ui;
    auto shown = ui.ShowConsentUI(kApp, kVersion, "");
    auto dialog = std::dynamic_pointer_cast<ConsentDialog>(OpenDialog());
    ASSERT_TRUE(dialog);
    // Holding the view keeps it alive after its dialog has closed, so that a second choice can be
    // made on it below.
    auto settings = dialog->Settings();
    Input::Click(*Part<Xaml::RadioButton>(*settings, "support_No_rdoBtn"));
    // The operation belongs to the consent dialog, so it has ended although the error dialog is
    // still open.
    EXPECT_EQ(shown->GetResults(), ContentDialogResult::None);
    auto error = std::dynamic_pointer_cast<ErrorDialog>(OpenDialog());
    ASSERT_TRUE(error);
    EXPECT_EQ(Part<Xaml::TextBlock>(*error, "errorMsg")->Text(), Common::Util::GetResource("ErrorSetConsent/Text"));
    EXPECT_TRUE(Checked(*settings, "support_No_rdoBtn"));  // the choice stays on screen

    Input::Click(*Part<Xaml::RadioButton>(*settings, "support_Yes_rdoBtn"));  // refused again: no second dialog
    EXPECT_EQ(OpenDialog(), error);
    // The second choice did reach the agent; only the second error dialog was held back.
    EXPECT_EQ(Writes().size(), 2u);
    auto ok = Part<Xaml::Button>(*error, "ok_button");
    Input::Click(*ok);
    EXPECT_EQ(OpenDialog(), nullptr);
}

TEST_F(ConsentViews, AReadThatFailsInsideTheDialogClosesItAndShowsTheErrorDialog) {
    // The entry's own read succeeds; the settings view's, made while the dialog is built, fails.
    int reads = 0;
    // Both replies carry the same status number and differ only in their text, so the failure has
    // to be recognised from the text. The count of 2 checked below shows that the entry and the
    // view each read once.
    agent_.On("::GET_CONSENT::", [&reads](const std::string& app, const std::string&) {
        return ++reads == 1 ? QX::Analytics::Testing::ServiceReply{0, app + "::CONSENT_RECORD::" +
                                                                          Record("Unknown", "Unknown", "Unknown")}
                            : QX::Analytics::Testing::ServiceReply{0, "ErrorCode : GenericError\""};
    });
    QXPrivacyConsentUI ui;
    auto shown = ui.ShowConsentUI(kApp, kVersion, "");
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(shown->GetResults(), ContentDialogResult::None);
    auto error = std::dynamic_pointer_cast<ErrorDialog>(OpenDialog());
    ASSERT_TRUE(error);
    EXPECT_EQ(Part<Xaml::TextBlock>(*error, "errorMsg")->Text(), Common::Util::GetResource("ErrorGetConsent/Text"));
}

TEST_F(ConsentViews, WithTheAgentStoppedTheRequestShowsTheErrorDialog) {
    agent_.Host().Stop();
    QXPrivacyConsentUI ui;
    auto shown = ui.ShowConsentUI(kApp, kVersion, "");
    auto error = std::dynamic_pointer_cast<ErrorDialog>(OpenDialog());
    ASSERT_TRUE(error);
    EXPECT_EQ(Part<Xaml::TextBlock>(*error, "errorMsg")->Text(), Common::Util::GetResource("ErrorGetConsent/Text"));
    EXPECT_THAT(Logged(), Contains("Consent object is null - GenericError"));
    // The first error dialog has to be closed before the next request, otherwise OpenDialog()
    // could find two and return null.
    Input::Click(*Part<Xaml::Button>(*error, "ok_button"));
    EXPECT_EQ(shown->GetResults(), ContentDialogResult::None);

    auto none = ui.ShowConsentUI(kApp, "", "");  // a session that cannot be made
    EXPECT_THAT(Logged().back(), StartsWith("Error initializing analytics session - "));
    ASSERT_TRUE(OpenDialog());
    OpenDialog()->Hide();
    EXPECT_EQ(none->GetResults(), ContentDialogResult::None);
}

TEST_F(ConsentViews, HighContrastAndThemeChangesRestyleTheView) {
    agent_.SetConsentRecord(Record("Unknown", "Unknown", "Unknown"));
    auto view = View(R"({"UIElements":{"TextColor":"#123456"}})");
    auto frame = Part<Xaml::Border>(*view, "dialogBorder");
    auto text = Part<Xaml::TextBlock>(*view, "ContactDetailsConsent");
    // Gives the colour as #AARRGGBB, or "none" for a missing brush or one that is not a solid
    // colour, so a wrong brush shows up as a readable mismatch. The caller's "#123456" comes out
    // as "#FF123456", with full opacity added.
    auto hex = [](const Xaml::BrushPtr& b) {
        auto solid = std::dynamic_pointer_cast<Xaml::SolidColorBrush>(b);
        return solid ? solid->Color().ToString() : "none";
    };
    EXPECT_EQ(hex(text->Foreground()), "#FF123456");  // through the view model's binding
    EXPECT_EQ(Part<Xaml::Button>(*view, "done_button")->Style()->Key, "QXBrandingBlueButton");

    struct Case {
        const char* scheme;
        const char* border;
    };
    // The border contrasts with the scheme: black for the white scheme, white for the black one.
    // The same view is restyled in place, so the parts fetched above stay valid.
    for (auto c : {Case{"High Contrast White", "#FF000000"}, Case{"High Contrast Black", "#FFFFFFFF"}}) {
        WinRT::AccessibilitySettings::SetHighContrast(std::string(c.scheme));
        ASSERT_TRUE(frame->Style()) << c.scheme;
        EXPECT_EQ(frame->Style()->Key, "AppBorderBackground");
        EXPECT_EQ(hex(frame->GetValue(Xaml::Border::BorderBrushProperty)), c.border);
        EXPECT_EQ(Part<Xaml::Button>(*view, "done_button")->Style()->Key, "ButtonStyleForHighContrastMode");
    }
    // Turning high contrast off must remove the frame's style as well as restore its colours. It
    // also resets a process-wide setting for the tests that follow.
    WinRT::AccessibilitySettings::SetHighContrast(std::nullopt);
    EXPECT_EQ(frame->Style(), nullptr);
    EXPECT_EQ(hex(frame->GetValue(Xaml::Border::BackgroundProperty)), "#FFFFFFFF");

    WinRT::Application::RequestedTheme(WinRT::ApplicationTheme::Dark);  // the caller's parameters are dropped
    EXPECT_EQ(hex(text->Foreground()), "#FFFFFFFF");
    EXPECT_EQ(hex(frame->GetValue(Xaml::Border::BackgroundProperty)), "#FF313131");
    WinRT::Application::RequestedTheme(WinRT::ApplicationTheme::Light);
    // Black, and not #FF123456, shows that the caller's text colour does not come back once a
    // theme change has dropped it.
    EXPECT_EQ(hex(text->Foreground()), "#FF000000");
    WinRT::Application::ResetRequestedThemeForTesting();
    EXPECT_TRUE(Logged().empty()) << ::testing::PrintToString(Logged());
}

}  // namespace
}  // namespace QXPrivacyConsentUI
