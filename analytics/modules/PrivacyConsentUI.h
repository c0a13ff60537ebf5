#pragma once
// What the privacy module needs of the consent UI: an entry, made anew for each dialog call on the UI thread,
// that shows the consent dialog (or the error dialog alone) and reports the dialog's result once it closed.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace QX::AppFramework::Privacy {

// The result of a content dialog, as the platform numbers it.
enum class ContentDialogResult : std::int32_t { None = 0, Primary = 1, Secondary = 2 };

class IPrivacyConsentUI {
public:
    // Called once, on the UI thread, when the dialog has closed: its result, or the failure that ended it.
    using Completion = std::function<void(ContentDialogResult result, std::exception_ptr failure)>;

    virtual ~IPrivacyConsentUI() = default;
    // Called on the UI thread; returns at once, while the dialog is open.
    virtual void ShowConsentUI(const std::string& appName, const std::string& appVersion, const std::string& param,
                               Completion done) = 0;
    virtual void ShowError(const std::string& param, Completion done) = 0;
};

using PrivacyConsentUIFactory = std::function<std::shared_ptr<IPrivacyConsentUI>()>;

// The entry the application's privacy module uses.
PrivacyConsentUIFactory DefaultConsentUI();

}  // namespace QX::AppFramework::Privacy
