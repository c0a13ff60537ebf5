#pragma once
// Test support: a package identity, a manual process clock and a clean app-service channel for one test.
// Everything process-wide that the channel uses is forgotten when the scope ends.
#include <memory>
#include <string>

#include "framework/appservice/AppServiceConnectionManager.h"
#include "framework/appservice/ResponseTimer.h"
#include "platform/winrt/AppServiceActivation.h"
#include "platform/winrt/AppServiceCatalog.h"
#include "platform/winrt/BackgroundExecutionManager.h"
#include "platform/winrt/BackgroundTaskRegistration.h"
#include "platform/winrt/PackageTestScope.h"
#include "testing/TestSupport.h"

namespace QX::AppFramework::AppService::Testing {

class AppServiceTestScope {
public:
    AppServiceTestScope() { Reset(); }
    ~AppServiceTestScope() { Reset(); }
    AppServiceTestScope(const AppServiceTestScope&) = delete;
    AppServiceTestScope& operator=(const AppServiceTestScope&) = delete;

    ::Velmo::Platform::ManualClock& Clock() { return *clock_; }
    std::string OwnFamilyName() const { return ::Velmo::Platform::WinRT::Package::Current().Id().FamilyName(); }

    // An outside (or the own) package connects to `name`, and the task is handed to the manager.
    ::Velmo::Platform::WinRT::AppServiceActivation Connect(const std::string& name, const std::string& callerPfn) {
        auto activation = ::Velmo::Platform::WinRT::AppServiceActivation::Create(name, callerPfn);
        AppServiceConnectionManager::Instance().AddAppServiceConnection(activation.TaskInstance, callerPfn);
        return activation;
    }

    static bool IsPlaceholder(const std::string& name) {
        AppServiceConnectionRegistry::Entry entry;
        return AppServiceConnectionManager::AppServiceConnections().TryGetValue(name, entry) && entry == nullptr;
    }
    static bool IsLive(const std::string& name) {
        AppServiceConnectionRegistry::Entry entry;
        return AppServiceConnectionManager::AppServiceConnections().TryGetValue(name, entry) && entry != nullptr;
    }

private:
    static void Reset() {
        ResponseTimer::Instance().ResetForTesting();
        AppServiceConnectionManager::ResetForTesting();
        ::Velmo::Platform::WinRT::AppServiceCatalog::ResetForTesting();
        ::Velmo::Platform::WinRT::BackgroundTaskRegistration::ResetForTesting();
        ::Velmo::Platform::WinRT::BackgroundExecutionManager::ResetForTesting();
    }

    ::Velmo::Platform::WinRT::Testing::PackageTestScope package_;
    ::Velmo::Testing::ManualClockScope clock_;
};

// Subscribes to a manager event for the scope's life and keeps what it received.
class EventRecorder {
public:
    explicit EventRecorder(AppServiceConnectionManager::Event& event) : event_(event) {
        token_ = event_.Add([this](const ::Velmo::Platform::Json& object) {
            std::lock_guard lock(mutex_);
            received_.push_back(object);
        });
    }
    ~EventRecorder() { event_.Remove(token_); }
    std::vector<::Velmo::Platform::Json> Received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    AppServiceConnectionManager::Event& event_;
    ::Velmo::Platform::WinRT::EventToken token_;
    mutable std::mutex mutex_;
    std::vector<::Velmo::Platform::Json> received_;
};

}  // namespace QX::AppFramework::AppService::Testing
