#pragma once
// "AppServiceModule": the JavaScript side's door to the app-service channel. Its work is done by the
// internal handlers; its two events, "appServiceEvent" and "systemEvent", come from the connection manager.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "framework/appservice/AppServiceInternalHandlers.h"
#include "framework/common/ModuleBuilder.h"
#include "platform/react/ReactContext.h"
#include "platform/winrt/BackgroundTrigger.h"
#include "platform/winrt/TypedEvent.h"

namespace QX::AppFramework::Common {
template <>
struct EnumTraits<::Velmo::Platform::WinRT::SystemTriggerType> {
    static constexpr std::string_view Name = "SystemTriggerType";
    static constexpr auto Members = [] {
        std::array<EnumMember<::Velmo::Platform::WinRT::SystemTriggerType>,
                   ::Velmo::Platform::WinRT::SystemTriggerTypeMembers.size()>
            out{};
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = {::Velmo::Platform::WinRT::SystemTriggerTypeMembers[i].first,
                      ::Velmo::Platform::WinRT::SystemTriggerTypeMembers[i].second};
        return out;
    }();
};
}  // namespace QX::AppFramework::Common

namespace QX::AppFramework::AppService {

namespace React = ::Velmo::Platform::React;

class AppServiceModule {
public:
    static constexpr const char* AppServiceEventName = "appServiceEvent";
    static constexpr const char* SystemEventName = "systemEvent";

    AppServiceModule();
    explicit AppServiceModule(std::shared_ptr<IAppServiceInternalHandlers> appServiceHandlers);
    ~AppServiceModule();
    AppServiceModule(const AppServiceModule&) = delete;
    AppServiceModule& operator=(const AppServiceModule&) = delete;

    static void Register(Common::ModuleBuilder<AppServiceModule>& m);

    bool AppServiceAvailable(std::string appServiceName, std::string pfn);
    React::JSValue SendMessageToAppService(std::string appServiceName, React::JSValue message, std::string pfn);
    React::JSValue SendResponseToAppService(std::string appservice, React::JSValue message, bool closeConnection);
    bool RegisterAppServiceEventHandler(std::string appServiceName);
    bool RemoveAppServiceEventHandler(std::string appService);
    bool RegisterSystemEventHandler(::Velmo::Platform::WinRT::SystemTriggerType type);
    bool RemoveSystemEventHandler(::Velmo::Platform::WinRT::SystemTriggerType type);

    static void SystemTriggerTypeEnum(React::ConstantWriter& writer);

    // Forward the manager's events to the callbacks the initializers set.
    void AppServiceEventHandler(const ::Velmo::Platform::Json& object);
    void SystemEventHandler(const ::Velmo::Platform::Json& object);
    using Callback = std::function<void(const React::JSValue&)>;
    void SetAppServiceEvent(Callback callback);
    void SetSystemEvent(Callback callback);

private:
    // The event callbacks, shared with the manager's subscriptions so an event raised while the module is
    // going away reaches a live object. An absent object is forwarded as an empty one.
    struct Callbacks {
        std::mutex mutex;
        Callback appServiceEvent;
        Callback systemEvent;
    };
    static void Raise(const std::shared_ptr<Callbacks>& callbacks, Callback Callbacks::*slot,
                      const ::Velmo::Platform::Json& object);
    void Subscribe();

    std::shared_ptr<IAppServiceInternalHandlers> _appServiceHandlers;
    std::shared_ptr<Callbacks> callbacks_ = std::make_shared<Callbacks>();
    ::Velmo::Platform::WinRT::EventToken appServiceToken_ = 0;
    ::Velmo::Platform::WinRT::EventToken systemToken_ = 0;
};

// Provider "QX.AppFramework.AppService.ReactPackageProvider" of "AppServiceModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::AppService
