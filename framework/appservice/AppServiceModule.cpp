#include "framework/appservice/AppServiceModule.h"

#include "platform/winrt/Package.h"

namespace QX::AppFramework::AppService {

namespace WinRT = ::Velmo::Platform::WinRT;
using ::Velmo::Platform::Json;

AppServiceModule::AppServiceModule() : AppServiceModule(std::make_shared<AppServiceInternalHandlers>()) {}

AppServiceModule::AppServiceModule(std::shared_ptr<IAppServiceInternalHandlers> appServiceHandlers)
    : _appServiceHandlers(std::move(appServiceHandlers)) {
    Subscribe();
}

void AppServiceModule::Raise(const std::shared_ptr<Callbacks>& callbacks, Callback Callbacks::*slot,
                             const Json& object) {
    Callback callback;
    {
        std::lock_guard lock(callbacks->mutex);
        callback = (*callbacks).*slot;
    }
    if (callback) callback(object.is_null() ? Json::object() : object);
}

void AppServiceModule::Subscribe() {
    auto& manager = AppServiceConnectionManager::Instance();
    appServiceToken_ = manager.AppServiceEvent.Add(
        [callbacks = callbacks_](const Json& object) { Raise(callbacks, &Callbacks::appServiceEvent, object); });
    systemToken_ = manager.SystemEvent.Add(
        [callbacks = callbacks_](const Json& object) { Raise(callbacks, &Callbacks::systemEvent, object); });
}

AppServiceModule::~AppServiceModule() {
    // A module goes away only with its JavaScript instance, whose context is dead by then: events it would
    // forward are dropped anyway, so the subscriptions end here.
    auto& manager = AppServiceConnectionManager::Instance();
    manager.AppServiceEvent.Remove(appServiceToken_);
    manager.SystemEvent.Remove(systemToken_);
}

void AppServiceModule::Register(Common::ModuleBuilder<AppServiceModule>& m) {
    m.Constants(&AppServiceModule::SystemTriggerTypeEnum);
    m.Promise("appServiceAvailable", &AppServiceModule::AppServiceAvailable,
              "QX.AppFramework.AppService AppServiceModule.AppServiceAvailable error");
    m.Promise("sendMessageToAppService", &AppServiceModule::SendMessageToAppService,
              "QX.AppFramework.AppService AppServiceModule.SendMessageToAppService error");
    m.Promise("sendResponseToAppService", &AppServiceModule::SendResponseToAppService,
              "QX.AppFramework.AppService AppServiceModule.SendResponseToAppService error");
    m.Promise("registerAppServiceEventHandler", &AppServiceModule::RegisterAppServiceEventHandler,
              "QX.AppFramework.AppService AppServiceModule.RegisterAppServiceEventHandler error");
    m.Promise("removeAppServiceEventHandler", &AppServiceModule::RemoveAppServiceEventHandler,
              "AppServiceModule.RemoveAppServiceEventHandler error");
    m.Promise("registerSystemEventHandler", &AppServiceModule::RegisterSystemEventHandler,
              "QX.AppFramework.AppService AppServiceModule.RegisterSystemEventHandler error");
    m.Promise("removeSystemEventHandler", &AppServiceModule::RemoveSystemEventHandler,
              "QX.AppFramework.AppService AppServiceModule.RemoveSystemEventHandler error");
    auto module = m.ModulePtr();
    m.Initializer([module](const React::ReactContext& context) {
        module->SetSystemEvent([context](const React::JSValue& value) {
            context.EmitEvent(React::DeviceEventEmitter, SystemEventName, value);
        });
    });
    m.Initializer([module](const React::ReactContext& context) {
        module->SetAppServiceEvent([context](const React::JSValue& value) {
            context.EmitEvent(React::DeviceEventEmitter, AppServiceEventName, value);
        });
    });
}

void AppServiceModule::SystemTriggerTypeEnum(React::ConstantWriter& writer) {
    Common::ReactModuleTools::RegisterEnum<WinRT::SystemTriggerType>(writer);
}

bool AppServiceModule::AppServiceAvailable(std::string appServiceName, std::string pfn) {
    if (pfn.empty() || pfn == WinRT::Package::Current().Id().FamilyName())
        return _appServiceHandlers->AppServiceAvailable(appServiceName);
    return _appServiceHandlers->AppServiceAvailable(appServiceName, pfn);
}

React::JSValue AppServiceModule::SendMessageToAppService(std::string appServiceName, React::JSValue message,
                                                         std::string pfn) {
    return _appServiceHandlers->SendMessageToAppService(appServiceName, message, pfn).ToJson();
}

React::JSValue AppServiceModule::SendResponseToAppService(std::string appservice, React::JSValue message,
                                                          bool closeConnection) {
    return _appServiceHandlers->SendResponseToAppService(appservice, message, closeConnection).ToJson();
}

bool AppServiceModule::RegisterAppServiceEventHandler(std::string appServiceName) {
    _appServiceHandlers->RegisterAppServiceEventHandler(appServiceName);
    return true;
}

bool AppServiceModule::RemoveAppServiceEventHandler(std::string appService) {
    return _appServiceHandlers->RemoveAppServiceEventHandler(appService);
}

bool AppServiceModule::RegisterSystemEventHandler(WinRT::SystemTriggerType type) {
    return _appServiceHandlers->RegisterSystemEventHandler(type);
}

bool AppServiceModule::RemoveSystemEventHandler(WinRT::SystemTriggerType type) {
    return _appServiceHandlers->RemoveSystemEventHandler(type);
}

void AppServiceModule::AppServiceEventHandler(const Json& object) {
    Raise(callbacks_, &Callbacks::appServiceEvent, object);
}

void AppServiceModule::SystemEventHandler(const Json& object) { Raise(callbacks_, &Callbacks::systemEvent, object); }

void AppServiceModule::SetAppServiceEvent(Callback callback) {
    std::lock_guard lock(callbacks_->mutex);
    callbacks_->appServiceEvent = std::move(callback);
}

void AppServiceModule::SetSystemEvent(Callback callback) {
    std::lock_guard lock(callbacks_->mutex);
    callbacks_->systemEvent = std::move(callback);
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return std::make_shared<Common::PackageProvider>(
        "QX.AppFramework.AppService.ReactPackageProvider",
        [](React::IReactPackageBuilder& b) { Common::AddModule<AppServiceModule>(b, "AppServiceModule"); });
}

}  // namespace QX::AppFramework::AppService
