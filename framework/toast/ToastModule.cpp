/*
 * Turns JavaScript calls into toast notifications, shown at once or scheduled for a due time. Both
 * calls take the same path: the XML is loaded, the times are parsed, the notification is built,
 * the options are applied, and the result goes to the manager, with the application name if there
 * is one. The manager is the state the calls share; it comes from the constructor or is made in
 * Initializer, which must have run before a call needs it. The option readers throw on unsuitable
 * values, and they finish before anything is shown or scheduled.
 */
#include "framework/toast/ToastModule.h"
#include "platform/winrt/DateTimeParse.h"

#include <optional>
#include <stdexcept>

#include "platform/core/Text.h"

namespace QX::AppFramework::Toast {

namespace Text = ::Velmo::Platform::Text;
using ::Velmo::Platform::DateTimeOffset;
using WinRT::ParseDateTimeOffset;

namespace {

// The pointer leads into config and is valid only as long as config is. Null means absent; a
// member holding JSON null is still returned, so callers test for both.
const React::JSValue* Member(const React::JSValue& config, const char* name) {
    if (!config.is_object()) return nullptr;  // the host reads a non-object as an empty object
    auto it = config.find(name);
    return it == config.end() ? nullptr : &*it;
}

// A text member; missing or null is the empty string, a number or flag is its text form.
std::string ConfigText(const React::JSValue& config, const char* name) {
    const auto* v = Member(config, name);
    if (!v || v->is_null()) return "";
    if (v->is_string()) return v->get<std::string>();
    if (v->is_boolean()) return Text::Bool(v->get<bool>());
    // Unsigned comes before signed, so that a number above the int64 range, such as
    // 18446744073709551615, keeps its value.
    if (v->is_number_unsigned()) return Text::UInt(v->get<std::uint64_t>());
    if (v->is_number_integer()) return Text::Int(v->get<std::int64_t>());
    if (v->is_number_float()) return Text::Double(v->get<double>());
    // Reached by arrays and objects, which have no text form here.
    throw std::invalid_argument(std::string("The option \"") + name + "\" must be a text.");
}

// A flag member; missing or null is false, a number is true when not zero, a text is "true" or "false".
bool ConfigFlag(const React::JSValue& config, const char* name) {
    const auto* v = Member(config, name);
    if (!v || v->is_null()) return false;
    if (v->is_boolean()) return v->get<bool>();
    // -1 and 0.5 are both true.
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        std::string s = v->get<std::string>();
        auto b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
        // " TRUE\n" is trimmed and lowered to "true". A blank text becomes empty, matches neither
        // word and throws, unlike a missing member.
        s = b == std::string::npos ? "" : Text::AsciiLower(s.substr(b, e - b + 1));
        if (s == "true") return true;
        if (s == "false") return false;
    }
    throw std::invalid_argument(std::string("The option \"") + name + "\" must be a flag.");
}

std::shared_ptr<WinRT::XmlDocument> LoadToastXml(const std::string& toastXml) {
    auto doc = std::make_shared<WinRT::XmlDocument>();
    doc->LoadXml(toastXml);
    return doc;
}

// Missing, null and empty all mean no expiration. A number is parsed from its text form.
std::optional<DateTimeOffset> ExpirationOf(const React::JSValue& config) {
    std::string text = ConfigText(config, "ExpirationTime");
    if (text.empty()) return std::nullopt;
    return ParseDateTimeOffset(text);
}

// A template, because immediate and scheduled toasts are separate types with the same setters.
// Absent options are still set, to empty or false.
template <class Notification>
void ApplyOptions(Notification& toast, const React::JSValue& config, const std::optional<DateTimeOffset>& expiration) {
    toast.Group(ConfigText(config, "Group"));
    toast.ExpirationTime(expiration);
    toast.Tag(ConfigText(config, "Tag"));
    toast.SuppressPopup(ConfigFlag(config, "SuppressPopup"));
}

}  // namespace

// Each operation has two overloads because the notifier is created either without a name or for a
// given one.
void ToastNotificationManagerWrapper::Show(const WinRT::ToastNotification& toast) {
    WinRT::ToastNotificationManager::CreateToastNotifier().Show(toast);
}
void ToastNotificationManagerWrapper::Show(const WinRT::ToastNotification& toast, const std::string& appName) {
    WinRT::ToastNotificationManager::CreateToastNotifier(appName).Show(toast);
}
void ToastNotificationManagerWrapper::AddToSchedule(const WinRT::ScheduledToastNotification& toast) {
    WinRT::ToastNotificationManager::CreateToastNotifier().AddToSchedule(toast);
}
void ToastNotificationManagerWrapper::AddToSchedule(const WinRT::ScheduledToastNotification& toast,
                                                    const std::string& appName) {
    WinRT::ToastNotificationManager::CreateToastNotifier(appName).AddToSchedule(toast);
}

ToastModule::ToastModule(std::shared_ptr<IToastNotificationManager> toastNotificationManagerProxy)
    : _toastNotificationManager(std::move(toastNotificationManagerProxy)) {}

void ToastModule::Register(Common::ModuleBuilder<ToastModule>& m) {
    m.Initializer(&ToastModule::Initializer);
    m.Promise("showToast", &ToastModule::ShowToast, "ToastModule.ShowToast error");
    m.Promise("addToastToSchedule", &ToastModule::AddToastToSchedule, "ToastModule.AddToastToSchedule error");
}

void ToastModule::Initializer(const React::ReactContext&) {
    // A manager passed to the constructor is kept; the real one is made only when there is none.
    if (!_toastNotificationManager) _toastNotificationManager = std::make_shared<ToastNotificationManagerWrapper>();
}

// Guards against a call that comes before Initializer when no manager was given.
IToastNotificationManager& ToastModule::Manager() const {
    if (!_toastNotificationManager) throw std::logic_error("The toast module has not been initialized.");
    return *_toastNotificationManager;
}

void ToastModule::ShowToast(std::string toastXml, React::JSValue toastConfig, std::string appName,
                            React::ReactPromise<void> promise) {
    auto doc = LoadToastXml(toastXml);
    auto expiration = ExpirationOf(toastConfig);
    WinRT::ToastNotification toast(doc);
    // A bad option throws here, before the manager is involved, so no toast appears with half its
    // options.
    ApplyOptions(toast, toastConfig, expiration);
    // An empty name counts as no name.
    if (!appName.empty()) {
        Manager().Show(toast, appName);
    } else {
        Manager().Show(toast);
    }
    promise.Resolve();
}

// Unlike the expiration, the due time is required, as the scheduled toast is built from it. It is
// parsed first, so when both are bad the rejection concerns the due time.
void ToastModule::AddToastToSchedule(std::string toastXml, React::JSValue toastConfig, std::string dueTime,
                                     std::string appName, React::ReactPromise<void> promise) {
    auto doc = LoadToastXml(toastXml);
    auto due = ParseDateTimeOffset(dueTime);  // no exception for the empty text: it fails
    auto expiration = ExpirationOf(toastConfig);
    WinRT::ScheduledToastNotification toast(doc, due);
    ApplyOptions(toast, toastConfig, expiration);
    if (!appName.empty()) {
        Manager().AddToSchedule(toast, appName);
    } else {
        Manager().AddToSchedule(toast);
    }
    promise.Resolve();
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<ToastModule>("QX.AppFramework.Toast.ReactPackageProvider");
}

}  // namespace QX::AppFramework::Toast
