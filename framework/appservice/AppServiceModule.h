/*
 * Declares the module that scripts call and the enum description needed to publish the system
 * trigger types as constants. The description is computed at compile time from the platform's own
 * list, so the two can't drift apart. The module shares ownership of its handlers and holds two
 * event slots, and its subscription tokens bind its lifetime to the connection manager's events.
 */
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
// A specialisation has to be declared before anything uses the traits for this type, which is why
// it stands ahead of the module.
template <>
struct EnumTraits<::Velmo::Platform::WinRT::SystemTriggerType> {
    static constexpr std::string_view Name = "SystemTriggerType";
    // The lambda is called on the spot to fill the array. Its size comes from the platform's list,
    // so a type added there appears here without an edit. Of each pair, first is the value and
    // second the name.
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
    static constexpr std::string_view ModuleName = "AppServiceModule";
    // Scripts listen under these exact texts, so renaming one cuts off its listeners.
    static constexpr const char* AppServiceEventName = "appServiceEvent";
    static constexpr const char* SystemEventName = "systemEvent";

    AppServiceModule();
    // Takes the handlers from outside, so another implementation of the interface can be put in
    // their place.
    explicit AppServiceModule(std::shared_ptr<IAppServiceInternalHandlers> appServiceHandlers);
    ~AppServiceModule();
    // The destructor gives its tokens back to the manager. A copy would hold the same tokens, and
    // whichever went first would end the other's subscriptions.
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

    // The module's two events; the connection manager's events are forwarded to them.
    Common::EventSlot<React::JSValue> AppServiceEvent;
    Common::EventSlot<React::JSValue> SystemEvent;
    void AppServiceEventHandler(const ::Velmo::Platform::Json& object);
    void SystemEventHandler(const ::Velmo::Platform::Json& object);

private:
    // To be called once per module: a second call would overwrite the tokens, and the first
    // subscriptions could no longer be removed.
    void Subscribe();

    std::shared_ptr<IAppServiceInternalHandlers> _appServiceHandlers;
    ::Velmo::Platform::WinRT::EventToken appServiceToken_ = 0;
    ::Velmo::Platform::WinRT::EventToken systemToken_ = 0;
};

// The package provider of "AppServiceModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::AppService
