#pragma once
// Toast notifications: toasts shown at once and toasts scheduled for later, the notifiers that take them,
// and the history of every toast handed over in this process. The history is what tests read; the running
// app also writes each toast to its trace (provider "Velmo-Platform-Toasts").
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DateTimeText.h"
#include "platform/winrt/XmlDocument.h"

namespace Velmo::Platform::WinRT {

class ToastNotification {
public:
    explicit ToastNotification(std::shared_ptr<const XmlDocument> content);

    const XmlDocument& Content() const { return *content_; }
    const std::string& Group() const { return group_; }
    void Group(std::string value) { group_ = std::move(value); }
    const std::string& Tag() const { return tag_; }
    void Tag(std::string value) { tag_ = std::move(value); }
    const std::optional<DateTimeOffset>& ExpirationTime() const { return expiration_; }
    void ExpirationTime(std::optional<DateTimeOffset> value) { expiration_ = value; }
    bool SuppressPopup() const { return suppressPopup_; }
    void SuppressPopup(bool value) { suppressPopup_ = value; }

private:
    std::shared_ptr<const XmlDocument> content_;
    std::string group_;
    std::string tag_;
    std::optional<DateTimeOffset> expiration_;
    bool suppressPopup_ = false;
};

class ScheduledToastNotification {
public:
    ScheduledToastNotification(std::shared_ptr<const XmlDocument> content, DateTimeOffset deliveryTime);

    const XmlDocument& Content() const { return *content_; }
    const DateTimeOffset& DeliveryTime() const { return delivery_; }
    const std::string& Group() const { return group_; }
    void Group(std::string value) { group_ = std::move(value); }
    const std::string& Tag() const { return tag_; }
    void Tag(std::string value) { tag_ = std::move(value); }
    const std::optional<DateTimeOffset>& ExpirationTime() const { return expiration_; }
    void ExpirationTime(std::optional<DateTimeOffset> value) { expiration_ = value; }
    bool SuppressPopup() const { return suppressPopup_; }
    void SuppressPopup(bool value) { suppressPopup_ = value; }

private:
    std::shared_ptr<const XmlDocument> content_;
    DateTimeOffset delivery_;
    std::string group_;
    std::string tag_;
    std::optional<DateTimeOffset> expiration_;
    bool suppressPopup_ = false;
};

// One toast handed to a notifier.
struct ToastRecord {
    enum class Kind { Shown, Scheduled };
    Kind kind = Kind::Shown;
    std::string applicationId;  // empty: the application's own notifier
    std::string xml;
    std::string group;
    std::string tag;
    std::optional<DateTimeOffset> expirationTime;
    bool suppressPopup = false;
    std::optional<DateTimeOffset> deliveryTime;  // scheduled toasts only
};

class ToastNotifier {
public:
    const std::string& ApplicationId() const { return applicationId_; }
    void Show(const ToastNotification& toast) const;
    // Refuses (std::invalid_argument) a delivery time that is not later than now on the process clock.
    void AddToSchedule(const ScheduledToastNotification& toast) const;

private:
    friend class ToastNotificationManager;
    explicit ToastNotifier(std::string applicationId) : applicationId_(std::move(applicationId)) {}
    std::string applicationId_;
};

class ToastNotificationManager {
public:
    // The notifier of the application itself.
    static ToastNotifier CreateToastNotifier();
    // The notifier of the application with that identifier; fails for an empty identifier and for one the
    // platform does not know (see SetApplicationIdCheck).
    static ToastNotifier CreateToastNotifier(std::string_view applicationId);

    // Test surface. Which application identifiers have a notifier; by default every non-empty one.
    static void SetApplicationIdCheck(std::function<bool(std::string_view)> check);
};

// Every toast handed over in this process, oldest first (the latest 1000).
class ToastHistory {
public:
    static std::vector<ToastRecord> Entries();
    static void Clear();
};

}  // namespace Velmo::Platform::WinRT
