/*
 * Works on two pieces of process-wide state: the manager's registry, which says whether a name is
 * absent, a placeholder or live, and the ResponseTimer, which says whether a request under a name
 * still awaits its answer. Registering puts in a placeholder, the manager makes it live when a
 * peer connects, and sends without a pfn then use that entry. An answer must claim the timer
 * before it may send. Operations that reach a connection or the platform wrap failures in
 * AppServiceException with their own text; those that touch just the registry let errors through
 * unchanged.
 */
#include "framework/appservice/AppServiceInternalHandlers.h"

#include "framework/appservice/AppServiceException.h"
#include "framework/appservice/ResponseTimer.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"

namespace QX::AppFramework::AppService {

namespace WinRT = ::Velmo::Platform::WinRT;
using ::Velmo::Platform::Json;

namespace {
constexpr const char* NoConnectionText = "No internal app service connection to send message to.";
// {0} takes ResponseTimer::responseTimeout. One text covers both cases because a missing timer
// does not tell whether it ran out or was never started.
constexpr const char* LateAnswerText =
    "Connection was closed because response took more than {0}ms or you are not calling this method as a response to "
    "an app service event.";

// Any status other than these two lets the registration go ahead.
bool DeniesRegistration(WinRT::BackgroundAccessStatus status) {
    return status == WinRT::BackgroundAccessStatus::DeniedBySystemPolicy ||
           status == WinRT::BackgroundAccessStatus::DeniedByUser;
}

// Called while another error is being handled, so a failing close must not replace that error.
// Null is accepted because creating the wrapper may be the step that failed.
void DisposeQuietly(const std::shared_ptr<IConnectionWrapper>& wrapper) noexcept {
    try {
        if (wrapper) wrapper->Dispose();
    } catch (...) {}
}
}  // namespace

// `self` keeps the object alive until the pooled work ends, and the texts are captured as copies
// because the caller's may be gone by then. The object must be owned by a shared_ptr, or
// shared_from_this() throws.
std::future<bool> IAppServiceInternalHandlers::AppServiceAvailableAsync(std::string appServiceName, std::string pfn) {
    return ::Velmo::Platform::ThreadPool::Default().Run(
        [self = shared_from_this(), appServiceName, pfn] { return self->AppServiceAvailable(appServiceName, pfn); });
}

std::future<AppServiceResponseModel> IAppServiceInternalHandlers::SendMessageToAppServiceAsync(
    std::string appServiceName, Json message, std::string pfn) {
    return ::Velmo::Platform::ThreadPool::Default().Run([self = shared_from_this(), appServiceName, message, pfn] {
        return self->SendMessageToAppService(appServiceName, message, pfn);
    });
}

// The timer is checked when the pooled work runs, not when this is called, so time spent waiting
// for a thread counts against the response limit.
std::future<AppServiceResponseModel> IAppServiceInternalHandlers::SendResponseToAppServiceAsync(
    std::string appServiceName, Json message, bool closeConnection) {
    return ::Velmo::Platform::ThreadPool::Default().Run(
        [self = shared_from_this(), appServiceName, message, closeConnection] {
            return self->SendResponseToAppService(appServiceName, message, closeConnection);
        });
}

std::future<bool> IAppServiceInternalHandlers::RegisterSystemEventHandlerAsync(WinRT::SystemTriggerType type) {
    return ::Velmo::Platform::ThreadPool::Default().Run(
        [self = shared_from_this(), type] { return self->RegisterSystemEventHandler(type); });
}

AppServiceInternalHandlers::AppServiceInternalHandlers()
    : AppServiceInternalHandlers(std::make_shared<ConnectionWrapperCreator>(), std::make_shared<PlatformHelpers>()) {}

// The given seams serve this object alone. The manager is still the process-wide one, which goes
// on using its own seams for inbound connections.
AppServiceInternalHandlers::AppServiceInternalHandlers(
    std::shared_ptr<IConnectionWrapperCreator> connectionWrapperGetter,
    std::shared_ptr<IPlatformWrappers> platformHelpers)
    : _connectionWrapperCreator(std::move(connectionWrapperGetter)),
      _appServiceConnectionManager(AppServiceConnectionManager::Instance()),
      _platformHelpers(std::move(platformHelpers)) {}

WinRT::ValueSet AppServiceInternalHandlers::ToValueSet(const Json& message) {
    WinRT::ValueSet payload;
    // A message that is no object is not an error: the empty set is still sent.
    if (!message.is_object()) return payload;
    for (auto it = message.begin(); it != message.end(); ++it) {
        const Json& v = it.value();
        // Stays empty for objects and arrays, yet the key is inserted below: {"a":[1],"b":12}
        // becomes "a" = "" and "b" = "12".
        std::string text;
        if (v.is_string()) {
            text = v.get<std::string>();
        } else if (v.is_boolean()) {
            text = v.get<bool>() ? "true" : "false";
        } else if (v.is_number_unsigned()) {
            // Tested before the signed case because is_number_integer() is also true for unsigned
            // values, and one such as 18446744073709551615 does not fit std::int64_t.
            text = ::Velmo::Platform::Text::UInt(v.get<std::uint64_t>());
        } else if (v.is_number_integer()) {
            text = ::Velmo::Platform::Text::Int(v.get<std::int64_t>());
        } else if (v.is_number_float()) {
            text = ::Velmo::Platform::JsNumberText(v.get<double>());
        } else if (v.is_null()) {
            text = "null";
        }  // objects and arrays: nested content is dropped
        payload.Insert(it.key(), std::move(text));
    }
    return payload;
}

// Blocks until the reply is there, despite its name. A status other than success is handed back in
// the model, not thrown, so callers must look at Status.
AppServiceResponseModel AppServiceInternalHandlers::SendMessageAsync(
    const std::shared_ptr<IConnectionWrapper>& appConnectionWrapper, const Json& message) {
    if (!appConnectionWrapper) throw AppServiceException(NoConnectionText);
    auto reply = appConnectionWrapper->SendMessage(ToValueSet(message));
    return AppServiceResponseModel{reply->Status(), WinRT::ToJsonText(reply->Message())};
}

void AppServiceInternalHandlers::RegisterAppServiceEventHandler(const std::string& appServiceName) {
    auto& registry = _appServiceConnectionManager.AppServiceConnections();
    if (registry.ContainsKey(appServiceName)) throw AppServiceException("App service handler already registered.");
    // The null value is what makes this a placeholder: an outside package's connection is stored
    // only while the name holds one.
    registry.TryAdd(appServiceName, nullptr);
}

bool AppServiceInternalHandlers::RemoveAppServiceEventHandler(const std::string& appServiceName) {
    AppServiceConnectionRegistry::Entry removed;
    // Taken out of the registry before closing, so no other caller can look up the name and get a
    // connection that is being closed. For a placeholder `removed` stays null and there is nothing
    // to close.
    const bool existed = _appServiceConnectionManager.AppServiceConnections().TryRemove(appServiceName, removed);
    if (removed) {
        removed->Connection->Dispose();
        // Last, because completing the deferral allows the background task to end.
        removed->Deferral.Complete();
    }
    return existed;
}

bool AppServiceInternalHandlers::AppServiceAvailable(const std::string& appServiceName) {
    AppServiceConnectionRegistry::Entry entry;
    return _appServiceConnectionManager.AppServiceConnections().TryGetValue(appServiceName, entry) && entry != nullptr;
}

bool AppServiceInternalHandlers::AppServiceAvailable(const std::string& appServiceName, const std::string& pfn) {
    // Declared outside the try so that the handler can close it when Open() throws.
    std::shared_ptr<IConnectionWrapper> wrapper;
    try {
        wrapper = _connectionWrapperCreator->CreateConnectionWrapper(appServiceName, pfn);
        const auto status = wrapper->Open();
        wrapper->Dispose();
        // A status other than success is a plain false; an exception on the way is raised as a
        // wrapped error instead.
        return status == WinRT::AppServiceConnectionStatus::Success;
    } catch (...) {
        DisposeQuietly(wrapper);
        throw AppServiceException::Wrap("AppServiceConnectionManager.AppServiceAvailable error: {0}",
                                        std::current_exception());
    }
}

AppServiceResponseModel AppServiceInternalHandlers::SendMessageToAppService(const std::string& appServiceName,
                                                                            const Json& message,
                                                                            const std::string& pfn) {
    // Set only when this call makes a connection of its own. Both cleanup paths look at it and not
    // at `wrapper`, so a stored connection stays open after the send, even a failed one.
    std::shared_ptr<IConnectionWrapper> outbound;
    try {
        std::shared_ptr<IConnectionWrapper> wrapper;
        if (pfn.empty()) {
            AppServiceConnectionRegistry::Entry entry;
            if (!_appServiceConnectionManager.AppServiceConnections().TryGetValue(appServiceName, entry) || !entry)
                throw AppServiceException(NoConnectionText);
            wrapper = _connectionWrapperCreator->CreateConnectionWrapper(entry->Connection);
        } else {
            outbound = _connectionWrapperCreator->CreateConnectionWrapper(appServiceName, pfn);
            // A refused connection is thrown inside the try, so it takes the same path as other
            // failures: closed, then wrapped.
            const auto status = outbound->Open();
            if (status != WinRT::AppServiceConnectionStatus::Success)
                throw AppServiceException("Could not open app service connection. Status: " + WinRT::ToString(status));
            wrapper = outbound;
        }
        auto result = SendMessageAsync(wrapper, message);
        if (outbound) outbound->Dispose();
        return result;
    } catch (...) {
        // The inner catch has finished when this returns, so std::current_exception() below is
        // again the error that brought us here.
        DisposeQuietly(outbound);
        throw AppServiceException::Wrap(
            "QX.AppFramework.AppService AppServiceConnectionManager.SendMessageToAppService error: {0}",
            std::current_exception());
    }
}

AppServiceResponseModel AppServiceInternalHandlers::SendResponseToAppService(const std::string& appServiceName,
                                                                             const Json& message,
                                                                             bool closeConnection) {
    AppServiceConnectionRegistry::Entry entry;
    auto& registry = _appServiceConnectionManager.AppServiceConnections();
    try {
        bool hasTimer = false;
        // Comes first because stopping the timer claims the request: the timeout can no longer
        // drop the connection during the send, and a second answer finds no timer and is refused.
        ResponseTimer::Instance().StopTimer(appServiceName, hasTimer);
        if (!hasTimer)
            throw AppServiceException(
                ::Velmo::Platform::Text::FormatSlots(LateAnswerText, {std::to_string(ResponseTimer::responseTimeout)}));
        registry.TryGetValue(appServiceName, entry);
        // The connection may have been dropped since the request, for instance by a cancelled
        // task. The wrapper is then null and SendMessageAsync raises the no-connection error.
        auto wrapper = entry ? _connectionWrapperCreator->CreateConnectionWrapper(entry->Connection) : nullptr;
        auto result = SendMessageAsync(wrapper, message);
        // Passing the entry that was used guards a newer connection: the name is turned into a
        // placeholder only while it still holds this one.
        if (closeConnection) registry.Retire(appServiceName, entry);
        return result;
    } catch (...) {
        auto caught = std::current_exception();
        // The connection is closed even when sending failed. After a refused late answer `entry`
        // is still null, so nothing is closed for it.
        if (closeConnection && entry) {
            try {
                registry.Retire(appServiceName, entry);
            } catch (...) {}
        }
        throw AppServiceException::Wrap(
            "QX.AppFramework.AppService AppServiceConnectionManager.SendResponseToAppService error: {0}", caught);
    }
}

bool AppServiceInternalHandlers::RegisterSystemEventHandler(WinRT::SystemTriggerType type) {
    try {
        if (type == WinRT::SystemTriggerType::Invalid) throw AppServiceException("Invalid trigger type.");
        auto status = _platformHelpers->GetAccessStatus();
        if (DeniesRegistration(status)) {
            // Access is requested once, and the decision rests on the status read again
            // afterwards, not on what the request returns.
            _platformHelpers->RequestAccess();
            status = _platformHelpers->GetAccessStatus();
            if (DeniesRegistration(status))
                throw AppServiceException("App is denied access from registering background tasks.");
        }
        // The name must be exactly the trigger type's text: the manager turns it back into the
        // type when the task fires, and removal looks it up the same way.
        const std::string name = WinRT::ToString(type);
        // Registering a type again succeeds without adding a second task, so one trigger does not
        // raise its event twice.
        if (!_platformHelpers->IsSystemEventRegistered(name)) _platformHelpers->RegisterTrigger(name, type);
        return true;
    } catch (...) {
        throw AppServiceException::Wrap("AppServiceInternalHandlers.RegisterSystemEventHandler error: {0}",
                                        std::current_exception());
    }
}

// True means that unregistering raised no error, not that a registration was there.
bool AppServiceInternalHandlers::RemoveSystemEventHandler(WinRT::SystemTriggerType type) {
    try {
        _platformHelpers->Unregister(WinRT::ToString(type));
        return true;
    } catch (...) {
        throw AppServiceException::Wrap("AppServiceInternalHandlers.RemoveSystemEventHandler error: {0}",
                                        std::current_exception());
    }
}

}  // namespace QX::AppFramework::AppService
