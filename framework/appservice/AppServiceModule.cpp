/*
 * Passes JavaScript calls on to the internal handlers and passes the connection manager's events
 * back to JavaScript. Register ties the script names to the methods, which do little more than
 * choose an overload and turn results into JSON. Events run the other way: the manager raises one,
 * a subscription replaces a null object with an empty one, and the module's event slot emits it.
 * The subscriptions start in the constructor and end in the destructor.
 */
#include "framework/appservice/AppServiceModule.h"

#include "platform/winrt/Package.h"

namespace QX::AppFramework::AppService {

namespace WinRT = ::Velmo::Platform::WinRT;
using ::Velmo::Platform::Json;

// Delegates to the other constructor, so the subscriptions are made in one place and once per
// module.
AppServiceModule::AppServiceModule() : AppServiceModule(std::make_shared<AppServiceInternalHandlers>()) {}

AppServiceModule::AppServiceModule(std::shared_ptr<IAppServiceInternalHandlers> appServiceHandlers)
    : _appServiceHandlers(std::move(appServiceHandlers)) {
    // Runs in the constructor's body, when the event slots it copies into the subscriptions have
    // already been built.
    Subscribe();
}

namespace {
// An absent object is forwarded as an empty one.
Json OrEmpty(const Json& object) { return object.is_null() ? Json::object() : object; }
}  // namespace

void AppServiceModule::Subscribe() {
    // The subscriptions hold the event slots, not the module: an event raised while the module is going
    // away reaches live slots.
    auto& manager = AppServiceConnectionManager::Instance();
    // The slot is captured by value and the module isn't captured at all. The token is kept
    // because it is the means of ending this subscription later.
    appServiceToken_ =
        manager.AppServiceEvent.Add([event = AppServiceEvent](const Json& object) { event(OrEmpty(object)); });
    systemToken_ = manager.SystemEvent.Add([event = SystemEvent](const Json& object) { event(OrEmpty(object)); });
}

AppServiceModule::~AppServiceModule() {
    // A module goes away only with its JavaScript instance, whose context is dead by then: events it would
    // forward are dropped anyway, so the subscriptions end here.
    auto& manager = AppServiceConnectionManager::Instance();
    // A token belongs to the event that issued it, so the two must not be swapped.
    manager.AppServiceEvent.Remove(appServiceToken_);
    manager.SystemEvent.Remove(systemToken_);
}

void AppServiceModule::Register(Common::ModuleBuilder<AppServiceModule>& m) {
    m.Constants(&AppServiceModule::SystemTriggerTypeEnum);
    // Each promise takes the script's name for the method, the method itself and a text that is
    // put in front of a failure's message, as in "... RegisterAppServiceEventHandler error: App
    // service handler already registered." Scripts may see these texts, so changing one changes
    // visible behaviour.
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
    m.Event(SystemEventName, &AppServiceModule::SystemEvent);
    m.Event(AppServiceEventName, &AppServiceModule::AppServiceEvent);
}

void AppServiceModule::SystemTriggerTypeEnum(React::ConstantWriter& writer) {
    // Writes one constant per trigger type, such as SystemTriggerType_InternetAvailable with the
    // value 6.
    Common::ReactModuleTools::RegisterEnum<WinRT::SystemTriggerType>(writer);
}

bool AppServiceModule::AppServiceAvailable(std::string appServiceName, std::string pfn) {
    // An empty family or the app's own one asks about the connection stored under the name. Any
    // other family goes to the overload that finds out by opening a connection to that package.
    if (pfn.empty() || pfn == WinRT::Package::Current().Id().FamilyName())
        return _appServiceHandlers->AppServiceAvailable(appServiceName);
    return _appServiceHandlers->AppServiceAvailable(appServiceName, pfn);
}

React::JSValue AppServiceModule::SendMessageToAppService(std::string appServiceName, React::JSValue message,
                                                         std::string pfn) {
    // Unlike the availability check, this doesn't compare the family with the app's own. The
    // handlers get it as it is, and only an empty one means the stored connection.
    return _appServiceHandlers->SendMessageToAppService(appServiceName, message, pfn).ToJson();
}

React::JSValue AppServiceModule::SendResponseToAppService(std::string appservice, React::JSValue message,
                                                          bool closeConnection) {
    return _appServiceHandlers->SendResponseToAppService(appservice, message, closeConnection).ToJson();
}

bool AppServiceModule::RegisterAppServiceEventHandler(std::string appServiceName) {
    // Failure is reported by an exception, for instance when the name is taken, so reaching the
    // next line means success.
    _appServiceHandlers->RegisterAppServiceEventHandler(appServiceName);
    return true;
}

bool AppServiceModule::RemoveAppServiceEventHandler(std::string appService) {
    // False means that the name wasn't registered; it isn't an error.
    return _appServiceHandlers->RemoveAppServiceEventHandler(appService);
}

bool AppServiceModule::RegisterSystemEventHandler(WinRT::SystemTriggerType type) {
    return _appServiceHandlers->RegisterSystemEventHandler(type);
}

bool AppServiceModule::RemoveSystemEventHandler(WinRT::SystemTriggerType type) {
    return _appServiceHandlers->RemoveSystemEventHandler(type);
}

// Fires the slot directly, without the manager, and treats a null object just as the subscriptions
// do.
void AppServiceModule::AppServiceEventHandler(const Json& object) { AppServiceEvent(OrEmpty(object)); }

void AppServiceModule::SystemEventHandler(const Json& object) { SystemEvent(OrEmpty(object)); }

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<AppServiceModule>("QX.AppFramework.AppService.ReactPackageProvider");
}

}  // namespace QX::AppFramework::AppService
