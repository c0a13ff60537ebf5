#include "analytics/modules/PrivacyConsentUI.h"

#include <stdexcept>

namespace QX::AppFramework::Privacy {

namespace {
// Stands where no consent UI is linked in: every dialog call fails.
class UnavailableConsentUI final : public IPrivacyConsentUI {
public:
    void ShowConsentUI(const std::string&, const std::string&, const std::string&, Completion done) override {
        done(ContentDialogResult::None,
             std::make_exception_ptr(std::runtime_error("The consent UI is not available.")));
    }
    void ShowError(const std::string&, Completion done) override {
        done(ContentDialogResult::None,
             std::make_exception_ptr(std::runtime_error("The consent UI is not available.")));
    }
};
}  // namespace

PrivacyConsentUIFactory DefaultConsentUI() {
    return [] { return std::make_shared<UnavailableConsentUI>(); };
}

}  // namespace QX::AppFramework::Privacy
