#pragma once
// The host framework's application classes: ReactApplication (an Application that owns the React host and
// whose own launch and activation handling give the window its root frame), ReactNativeHost (instance
// settings, package providers, the instance and its reload) and ReactRootView (the element that shows the
// JavaScript UI; giving it a host loads the host's instance).
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/react/ReactInstance.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/AsyncAction.h"
#include "platform/winrt/Window.h"

namespace Velmo::Platform::React {

class ReactNativeHost : public std::enable_shared_from_this<ReactNativeHost> {
public:
    static std::shared_ptr<ReactNativeHost> Create();
    ~ReactNativeHost();

    ReactInstanceSettings& InstanceSettings() { return settings_; }
    const ReactInstanceSettings& InstanceSettings() const { return settings_; }
    std::vector<std::shared_ptr<IReactPackageProvider>>& PackageProviders() { return providers_; }
    const std::vector<std::shared_ptr<IReactPackageProvider>>& PackageProviders() const { return providers_; }

    // Where the instance's events go (the JavaScript side); set before the instance is made.
    void SetEventSink(EventSink sink);
    // Called once, on the UI thread, right after the instance was made and loaded.
    void OnInstanceCreated(std::function<void(ReactInstance&)> callback);

    // Makes and loads the instance if there is none yet; blocks until it is loaded.
    void LoadInstance();
    // Tears down and recreates the instance (or makes the first one) on the UI thread; the action completes
    // when the new instance is loaded.
    std::shared_ptr<WinRT::AsyncAction> ReloadInstance();

    // Null until loaded.
    ReactInstance* Instance() const;

private:
    ReactNativeHost() = default;
    void LoadOnce();

    ReactInstanceSettings settings_;
    std::vector<std::shared_ptr<IReactPackageProvider>> providers_;
    EventSink sink_;
    std::vector<std::function<void(ReactInstance&)>> created_;
    mutable std::mutex mutex_;
    std::unique_ptr<ReactInstance> instance_;
};

class ReactApplication : public WinRT::Application {
public:
    ReactApplication();

    ReactNativeHost& Host() const { return *host_; }
    const std::shared_ptr<ReactNativeHost>& HostPtr() const { return host_; }
    ReactInstanceSettings& InstanceSettings() { return host_->InstanceSettings(); }
    std::vector<std::shared_ptr<IReactPackageProvider>>& PackageProviders() { return host_->PackageProviders(); }
    std::string& JavaScriptBundleFile() { return host_->InstanceSettings().JavaScriptBundleFile; }

    // Both give the window a root frame when it has none, and activate the window.
    void OnLaunched(const WinRT::LaunchActivatedEventArgs& args) override;
    void OnActivated(const WinRT::IActivatedEventArgs& args) override;

private:
    void EnsureRootFrame();
    std::shared_ptr<ReactNativeHost> host_;
};

using ReactNativeHostPtr = std::shared_ptr<ReactNativeHost>;

class ReactRootView : public WinRT::UIElement {
public:
    const ReactNativeHostPtr& ReactNativeHost() const { return host_; }
    // Shows the host's JavaScript UI: loads the host's instance if it has none.
    void ReactNativeHost(ReactNativeHostPtr host);

private:
    ReactNativeHostPtr host_;
};

}  // namespace Velmo::Platform::React
