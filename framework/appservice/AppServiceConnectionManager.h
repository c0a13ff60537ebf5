#pragma once
// The process-wide owner of the app-service channel on the native side. It keeps the registry of inbound
// connections by app-service name (a live entry, or a placeholder: a name registered for inbound
// connections that holds none), turns each request on a stored connection into AppServiceEvent, drops a
// connection when nobody answered in time or its task was cancelled, turns system-trigger tasks into
// SystemEvent, and sends messages over stored connections.
//
// Every instance works on the one registry of Instance(); the seams used are those of the instance an
// operation runs on, and the handlers attached to platform objects are those of Instance().
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/appservice/AppServiceResponseModel.h"
#include "framework/appservice/ConnectionWrapperCreator.h"
#include "framework/appservice/PlatformHelpers.h"
#include "platform/json/Json.h"
#include "platform/winrt/AppServiceConnection.h"
#include "platform/winrt/BackgroundTaskInstance.h"
#include "platform/winrt/TypedEvent.h"

namespace QX::AppFramework::AppService {

// One registry entry: a stored inbound connection and the deferral of its background task.
struct AppServiceConnectionInstance {
    std::shared_ptr<IConnectionWrapper> Connection;
    ::Velmo::Platform::WinRT::BackgroundTaskDeferral Deferral;
    // The task the connection came with: a cancellation of another task leaves this entry alone.
    std::weak_ptr<::Velmo::Platform::WinRT::IBackgroundTaskInstance> Task;
};

// The registry: app-service name (ordinal) to a live entry or a placeholder (null). Each operation is
// atomic; an empty name is an invalid argument, as a null key is.
class AppServiceConnectionRegistry {
public:
    using Entry = std::shared_ptr<AppServiceConnectionInstance>;

    bool TryAdd(const std::string& name, Entry entry);
    // Replaces the value only while it is still `comparand`.
    bool TryUpdate(const std::string& name, Entry value, const Entry& comparand);
    bool TryGetValue(const std::string& name, Entry& value) const;
    bool ContainsKey(const std::string& name) const;
    // The value of a name; a name that is not there is a key-not-found error (std::out_of_range).
    Entry Get(const std::string& name) const;
    void Set(const std::string& name, Entry value);
    bool TryRemove(const std::string& name, Entry& removed);
    std::size_t Count() const;
    void Clear();

    // Turns the name's entry into a placeholder while it is still `entry`, then closes the entry's
    // connection and completes its deferral: no entry stays live with a closed connection.
    void Retire(const std::string& name, const Entry& entry);

private:
    static void CheckName(const std::string& name);
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

class AppServiceConnectionManager {
public:
    using Event = ::Velmo::Platform::WinRT::TypedEvent<const ::Velmo::Platform::Json&>;

    AppServiceConnectionManager();
    AppServiceConnectionManager(std::shared_ptr<IConnectionWrapperCreator> connectionWrapperGetter,
                                std::shared_ptr<IPlatformWrappers> platformHelpers);
    AppServiceConnectionManager(const AppServiceConnectionManager&) = delete;
    AppServiceConnectionManager& operator=(const AppServiceConnectionManager&) = delete;

    // The process-wide instance, made once on first use; never destroyed.
    static AppServiceConnectionManager& Instance();

    // Takes an app-service background task and stores its connection under its app-service name: an own
    // package's connection when the name has no entry; an outside package's when the name is a
    // placeholder. An outside package's connection to a name nobody registered is closed at once and its
    // task's deferral completed.
    void AddAppServiceConnection(const std::shared_ptr<::Velmo::Platform::WinRT::IBackgroundTaskInstance>& taskInstance,
                                 const std::string& callerPFN);
    // Sends over the stored connection of the name (blocking core of SendMessageToAppServiceAsync).
    AppServiceResponseModel SendMessageToAppService(const std::string& appServiceName,
                                                    const ::Velmo::Platform::WinRT::ValueSet& message);
    std::future<AppServiceResponseModel> SendMessageToAppServiceAsync(std::string appServiceName,
                                                                      ::Velmo::Platform::WinRT::ValueSet message);
    // Raises SystemEvent for a task whose registration is named after its system trigger type.
    void HandleInboundSystemEvent(
        const std::shared_ptr<::Velmo::Platform::WinRT::IBackgroundTaskInstance>& taskInstance);

    // A request arrived: {"PFN": text, "message": text}. Handlers run on the raising thread, in order.
    Event AppServiceEvent;
    // A system trigger fired: {"triggerType": number, "message": text}.
    Event SystemEvent;

    // The registry of Instance().
    static AppServiceConnectionRegistry& AppServiceConnections();

    // Forgets every registry entry (tests only).
    static void ResetForTesting();

private:
    void OnRequestReceived(const std::shared_ptr<::Velmo::Platform::WinRT::AppServiceConnection>& sender,
                           const ::Velmo::Platform::WinRT::AppServiceRequestReceivedEventArgs& args);
    void OnTaskCanceled(const std::shared_ptr<::Velmo::Platform::WinRT::IBackgroundTaskInstance>& sender,
                        ::Velmo::Platform::WinRT::BackgroundTaskCancellationReason reason);
    void RemoveAppServiceConnection(const std::string& appServiceName);

    std::shared_ptr<IConnectionWrapperCreator> _connectionWrapperCreator;
    std::shared_ptr<IPlatformWrappers> _platformHelpers;
};

}  // namespace QX::AppFramework::AppService
