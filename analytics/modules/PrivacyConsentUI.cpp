/*
 * Adapts the consent UI component's asynchronous dialogs to the Completion callback. Both show
 * methods wrap their component call in a lambda for Report, which starts the operation and passes
 * its outcome to done.
 */
#include "analytics/modules/PrivacyConsentUI.h"

#include "analytics/consent-ui/QXPrivacyConsentUI.h"

namespace QX::AppFramework::Privacy {

namespace {

// The consent UI component: each call shows its dialog and reports the result once the dialog closed.
class ConsentUI final : public IPrivacyConsentUI {
public:
    void ShowConsentUI(const std::string& appName, const std::string& appVersion, const std::string& param,
                       Completion done) override {
        Report([&] { return ui_.ShowConsentUI(appName, appVersion, param); }, std::move(done));
    }
    void ShowError(const std::string& param, Completion done) override {
        Report([&] { return ui_.ShowError(param); }, std::move(done));
    }

private:
    template <class Show>
    static void Report(Show show, Completion done) {
        ::QXPrivacyConsentUI::ShowOperation operation;
        try {
            // A dialog that fails to open is reported through done as well, before Report returns,
            // so callers need no exception handling of their own.
            operation = show();
        } catch (...) {
            return done(ContentDialogResult::None, std::current_exception());
        }
        operation->Completed([done = std::move(done)](auto& finished) {
            try {
                // The cast relies on ContentDialogResult using the same numbers as the component's
                // result.
                done(static_cast<ContentDialogResult>(finished.GetResults()), nullptr);
            } catch (...) {
                done(ContentDialogResult::None, std::current_exception());
            }
        });
    }
    ::QXPrivacyConsentUI::QXPrivacyConsentUI ui_;
};

}  // namespace

PrivacyConsentUIFactory DefaultConsentUI() {
    // Each call of the factory makes a new component.
    return [] { return std::make_shared<ConsentUI>(); };
}

}  // namespace QX::AppFramework::Privacy
