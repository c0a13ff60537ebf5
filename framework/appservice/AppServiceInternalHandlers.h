#pragma once
// The work behind each method of the JavaScript app-service module: sending to app services of other
// packages or to stored inbound connections, answering requests that arrived on inbound connections,
// registering the names under which outside packages may connect, and registering system-trigger tasks.
// JSON values from the JavaScript side become ValueSet messages, replies become AppServiceResponseModel.
//
// The members are the blocking cores; the *Async forms run them on the thread pool.
#include <future>
#include <memory>
#include <string>

#include "framework/appservice/AppServiceConnectionManager.h"
#include "framework/appservice/AppServiceResponseModel.h"
#include "framework/appservice/ConnectionWrapperCreator.h"
#include "framework/appservice/PlatformHelpers.h"
#include "platform/json/Json.h"
#include "platform/winrt/BackgroundTrigger.h"
#include "platform/winrt/ValueSet.h"

namespace QX::AppFramework::AppService {

class IAppServiceInternalHandlers : public std::enable_shared_from_this<IAppServiceInternalHandlers> {
public:
    virtual ~IAppServiceInternalHandlers() = default;
    virtual void RegisterAppServiceEventHandler(const std::string& appServiceName) = 0;
    virtual bool RemoveAppServiceEventHandler(const std::string& appServiceName) = 0;
    virtual bool AppServiceAvailable(const std::string& appServiceName) = 0;
    virtual bool AppServiceAvailable(const std::string& appServiceName, const std::string& pfn) = 0;
    virtual AppServiceResponseModel SendMessageToAppService(const std::string& appServiceName,
                                                            const ::Velmo::Platform::Json& message,
                                                            const std::string& pfn) = 0;
    virtual AppServiceResponseModel SendResponseToAppService(const std::string& appServiceName,
                                                             const ::Velmo::Platform::Json& message,
                                                             bool closeConnection) = 0;
    virtual bool RegisterSystemEventHandler(::Velmo::Platform::WinRT::SystemTriggerType type) = 0;
    virtual bool RemoveSystemEventHandler(::Velmo::Platform::WinRT::SystemTriggerType type) = 0;

    std::future<bool> AppServiceAvailableAsync(std::string appServiceName, std::string pfn);
    std::future<AppServiceResponseModel> SendMessageToAppServiceAsync(std::string appServiceName,
                                                                      ::Velmo::Platform::Json message, std::string pfn);
    std::future<AppServiceResponseModel> SendResponseToAppServiceAsync(std::string appServiceName,
                                                                       ::Velmo::Platform::Json message,
                                                                       bool closeConnection);
    std::future<bool> RegisterSystemEventHandlerAsync(::Velmo::Platform::WinRT::SystemTriggerType type);
};

class AppServiceInternalHandlers final : public IAppServiceInternalHandlers {
public:
    AppServiceInternalHandlers();
    AppServiceInternalHandlers(std::shared_ptr<IConnectionWrapperCreator> connectionWrapperGetter,
                               std::shared_ptr<IPlatformWrappers> platformHelpers);

    // "App service handler already registered." when the name is in the registry (live or placeholder).
    void RegisterAppServiceEventHandler(const std::string& appServiceName) override;
    // Removes the name (closing a live connection and completing its deferral); whether it was there.
    bool RemoveAppServiceEventHandler(const std::string& appServiceName) override;
    // A live stored connection exists for the name.
    bool AppServiceAvailable(const std::string& appServiceName) override;
    // A test connection to the package's app service opens (and is closed again).
    bool AppServiceAvailable(const std::string& appServiceName, const std::string& pfn) override;
    // An empty pfn sends over the stored connection of the name; any other opens, uses and closes an
    // outbound connection.
    AppServiceResponseModel SendMessageToAppService(const std::string& appServiceName,
                                                    const ::Velmo::Platform::Json& message,
                                                    const std::string& pfn) override;
    // Answers the request pending under the name: refused once its 5000 ms have passed, and for a second
    // answer. With closeConnection the connection is then closed and the name kept as a placeholder.
    AppServiceResponseModel SendResponseToAppService(const std::string& appServiceName,
                                                     const ::Velmo::Platform::Json& message,
                                                     bool closeConnection) override;
    bool RegisterSystemEventHandler(::Velmo::Platform::WinRT::SystemTriggerType type) override;
    bool RemoveSystemEventHandler(::Velmo::Platform::WinRT::SystemTriggerType type) override;

    // The message as it is sent: each member of a JSON object as text, in order ("true", "12", "2.5",
    // "null"; "" for objects and arrays); anything but an object is an empty set.
    static ::Velmo::Platform::WinRT::ValueSet ToValueSet(const ::Velmo::Platform::Json& message);

private:
    AppServiceResponseModel SendMessageAsync(const std::shared_ptr<IConnectionWrapper>& appConnectionWrapper,
                                             const ::Velmo::Platform::Json& message);

    std::shared_ptr<IConnectionWrapperCreator> _connectionWrapperCreator;
    AppServiceConnectionManager& _appServiceConnectionManager;
    std::shared_ptr<IPlatformWrappers> _platformHelpers;
};

}  // namespace QX::AppFramework::AppService
