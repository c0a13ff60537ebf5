/*
 * Keeps app-service connections by name in one process-wide registry and passes messages over them
 * both ways. A name maps to a live connection or to a null placeholder, which is what a retired
 * connection leaves behind. AddAppServiceConnection stores a connection with its task's deferral
 * and attaches handlers that lead back to the manager; the response timer or a cancelled task
 * later retires it. Sending looks the connection up by name, so it has to be added first.
 */
#include "framework/appservice/AppServiceConnectionManager.h"

#include <atomic>
#include <stdexcept>

#include "framework/appservice/AppServiceConstants.h"
#include "framework/appservice/AppServiceException.h"
#include "framework/appservice/ResponseTimer.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"
#include "platform/winrt/AppServiceTriggerDetails.h"
#include "platform/winrt/BackgroundTaskRegistration.h"

namespace QX::AppFramework::AppService {

namespace WinRT = ::Velmo::Platform::WinRT;
using ::Velmo::Platform::Json;

namespace {
constexpr const char* NoConnectionText = "No internal app service connection to send message to.";
}  // namespace

// ---- registry ----

void AppServiceConnectionRegistry::CheckName(const std::string& name) {
    if (name.empty()) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("key"));
}

bool AppServiceConnectionRegistry::TryAdd(const std::string& name, Entry entry) {
    CheckName(name);
    std::lock_guard lock(mutex_);
    // emplace does not overwrite: a key that exists, even with a null placeholder, keeps its entry
    // and the result is false.
    return entries_.emplace(name, std::move(entry)).second;
}

bool AppServiceConnectionRegistry::TryUpdate(const std::string& name, Entry value, const Entry& comparand) {
    CheckName(name);
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    // Entries are compared by pointer under the same lock as the write, so the swap is atomic. A
    // null comparand matches a placeholder but not a missing name: with "a" held as null,
    // TryUpdate("a", e, nullptr) stores e, while for an unknown "b" it gives false.
    if (it == entries_.end() || it->second != comparand) return false;
    it->second = std::move(value);
    return true;
}

bool AppServiceConnectionRegistry::TryGetValue(const std::string& name, Entry& value) const {
    CheckName(name);
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    // The value may be null for a placeholder, so callers test the entry as well as the result.
    value = it->second;
    return true;
}

bool AppServiceConnectionRegistry::ContainsKey(const std::string& name) const {
    CheckName(name);
    std::lock_guard lock(mutex_);
    return entries_.count(name) != 0;
}

AppServiceConnectionRegistry::Entry AppServiceConnectionRegistry::Get(const std::string& name) const {
    CheckName(name);
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end())
        throw std::out_of_range("The given key '" + name + "' was not present in the dictionary.");
    return it->second;
}

void AppServiceConnectionRegistry::Set(const std::string& name, Entry value) {
    CheckName(name);
    std::lock_guard lock(mutex_);
    entries_[name] = std::move(value);
}

bool AppServiceConnectionRegistry::TryRemove(const std::string& name, Entry& removed) {
    CheckName(name);
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    // The key itself goes, where Retire keeps it as a placeholder. Closing the entry is left to
    // the caller.
    removed = std::move(it->second);
    entries_.erase(it);
    return true;
}

std::size_t AppServiceConnectionRegistry::Count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void AppServiceConnectionRegistry::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void AppServiceConnectionRegistry::Retire(const std::string& name, const Entry& entry) {
    if (!entry) return;
    // The entry leaves the registry before its connection is disposed, so a later lookup cannot
    // find a closed one. If another entry has taken the name, that one stays and only the given
    // entry is closed. The lock is free again during disposal.
    TryUpdate(name, nullptr, entry);
    entry->Connection->Dispose();
    entry->Deferral.Complete();
}

// ---- manager ----

AppServiceConnectionManager::AppServiceConnectionManager()
    : AppServiceConnectionManager(std::make_shared<ConnectionWrapperCreator>(), std::make_shared<PlatformHelpers>()) {}

AppServiceConnectionManager::AppServiceConnectionManager(
    std::shared_ptr<IConnectionWrapperCreator> connectionWrapperGetter,
    std::shared_ptr<IPlatformWrappers> platformHelpers)
    : _connectionWrapperCreator(std::move(connectionWrapperGetter)), _platformHelpers(std::move(platformHelpers)) {
    AppServiceConnections();  // the registry exists before the first instance is used
}

AppServiceConnectionManager& AppServiceConnectionManager::Instance() {
    // Connection and timer handlers call Instance() whenever they fire, even late in the process's
    // exit, so the object has to outlive them.
    static AppServiceConnectionManager* instance = new AppServiceConnectionManager();  // never destroyed
    return *instance;
}

AppServiceConnectionRegistry& AppServiceConnectionManager::AppServiceConnections() {
    static AppServiceConnectionRegistry* registry = new AppServiceConnectionRegistry();  // never destroyed
    return *registry;
}

void AppServiceConnectionManager::ResetForTesting() { AppServiceConnections().Clear(); }

void AppServiceConnectionManager::AddAppServiceConnection(
    const std::shared_ptr<WinRT::IBackgroundTaskInstance>& taskInstance, const std::string& callerPFN) {
    try {
        // The cancellation handler can be detached again: it runs only while `attached` holds.
        auto attached = std::make_shared<std::atomic<bool>>(true);
        WinRT::BackgroundTaskCanceledEventHandler canceled =
            [attached](const std::shared_ptr<WinRT::IBackgroundTaskInstance>& sender,
                       WinRT::BackgroundTaskCancellationReason reason) {
                if (attached->load()) Instance().OnTaskCanceled(sender, reason);
            };
        // Both handlers go to Instance(), not to this manager, so a request raises the event of
        // the process-wide one even when another manager added the connection.
        WinRT::AppServiceConnection::RequestReceivedHandler request =
            [](const std::shared_ptr<WinRT::AppServiceConnection>& sender,
               const WinRT::AppServiceRequestReceivedEventArgs& args) { Instance().OnRequestReceived(sender, args); };
        auto wrapper = _connectionWrapperCreator->CreateConnectionWrapper(taskInstance, callerPFN, canceled, request);
        const bool internal = _platformHelpers->IsInternalAppService(callerPFN);
        const std::string name = wrapper->AppServiceName();
        // The deferral keeps the background task alive after this call returns, until Retire
        // completes it.
        auto entry = std::make_shared<AppServiceConnectionInstance>(
            AppServiceConnectionInstance{wrapper, taskInstance->GetDeferral(), taskInstance});
        auto& registry = AppServiceConnections();
        // An internal caller may introduce a new name. Another caller can only fill the
        // placeholder of a known one: the null comparand makes TryUpdate fail on a live
        // connection, which is therefore not displaced.
        if (internal) {
            registry.TryAdd(name, entry);
        } else if (registry.ContainsKey(name)) {
            registry.TryUpdate(name, entry, nullptr);
        } else {
            // Detached first, so that a cancellation during or after the closing does not reach
            // OnTaskCanceled. The deferral is completed last, since the task may end from then on.
            attached->store(false);
            wrapper->Dispose();
            entry->Deferral.Complete();
        }
    } catch (...) {
        throw AppServiceException::Wrap(
            "QX.AppFramework.AppService AppServiceConnectionManager.AddAppServiceConnection {0}",
            std::current_exception());
    }
}

void AppServiceConnectionManager::OnRequestReceived(const std::shared_ptr<WinRT::AppServiceConnection>& sender,
                                                    const WinRT::AppServiceRequestReceivedEventArgs& args) {
    auto deferral = args.GetDeferral();
    try {
        const WinRT::ValueSet& message = args.Request().Message();
        Json event = Json::object();
        event[Constants::PFN] = sender->PackageFamilyName();
        // The message is stored as JSON text within a string, so a subscriber has to parse it
        // separately.
        event[Constants::Message] = message.ToJsonText();
        AppServiceEvent.Raise(event);
        // If raising the event throws, the timer is not started. When it fires, it removes
        // whichever connection holds the name by then.
        ResponseTimer::Instance().StartTimer(sender->AppServiceName(), [](const std::string& appServiceName) {
            Instance().RemoveAppServiceConnection(appServiceName);
        });
        deferral.Complete();
    } catch (...) {
        // The request ends in every case, so the sender is not left waiting.
        deferral.Complete();
        throw AppServiceException::Wrap("QX.AppFramework.AppService AppServiceConnectionManager.OnRequestReceived {0}",
                                        std::current_exception());
    }
}

// Serves the response timer and OnTaskCanceled. The name stays known afterwards: sends to it fail
// for want of a connection, and an outside caller can connect under it again.
void AppServiceConnectionManager::RemoveAppServiceConnection(const std::string& appServiceName) {
    try {
        auto& registry = AppServiceConnections();
        // A name that is not registered is an error; a placeholder stays as it is. Only the entry read here
        // becomes a placeholder: a connection stored meanwhile stays.
        registry.Retire(appServiceName, registry.Get(appServiceName));
    } catch (...) {
        throw AppServiceException::Wrap(
            "QX.AppFramework.AppService AppServiceConnectionManager.RemoveAppServiceConnection error: {0}",
            std::current_exception());
    }
}

void AppServiceConnectionManager::OnTaskCanceled(const std::shared_ptr<WinRT::IBackgroundTaskInstance>& sender,
                                                 WinRT::BackgroundTaskCancellationReason) {
    try {
        // The registry is keyed by service name, which a task offers only through its trigger
        // details. An entry whose task has expired locks to null and cannot equal the sender
        // dereferenced here.
        auto details = WinRT::TriggerDetailsAs<WinRT::AppServiceTriggerDetails>(*sender);
        const std::string name = details->AppServiceConnection()->AppServiceName();
        AppServiceConnectionRegistry::Entry entry;
        // Removal completes the entry's deferral (once); an entry of another task is not touched.
        if (AppServiceConnections().TryGetValue(name, entry) && entry && entry->Task.lock() == sender)
            RemoveAppServiceConnection(name);
    } catch (...) {
        throw AppServiceException::Wrap(
            "QX.AppFramework.AppService AppServiceConnectionManager.OnTaskCanceled error: {0}",
            std::current_exception());
    }
}

void AppServiceConnectionManager::HandleInboundSystemEvent(
    const std::shared_ptr<WinRT::IBackgroundTaskInstance>& taskInstance) {
    try {
        auto type = WinRT::SystemTriggerType::Invalid;
        // The call fills in type. For a task that is not a registered system event, nothing is
        // raised and no error is given.
        if (_platformHelpers->IsSystemEventRegistered(taskInstance, type)) {
            auto registration = taskInstance->Task();
            Json task = Json::object();
            task["TaskId"] = registration->TaskId();
            task["Name"] = registration->Name();
            Json event = Json::object();
            event[Constants::TriggerType] = static_cast<std::int32_t>(type);
            event[Constants::Message] = ::Velmo::Platform::DumpJs(task);
            SystemEvent.Raise(event);
        }
    } catch (...) {
        throw AppServiceException::Wrap(
            "QX.AppFramework.AppService AppServiceConnectionManager.HandleInboundSystemEvent {0}",
            std::current_exception());
    }
}

AppServiceResponseModel AppServiceConnectionManager::SendMessageToAppService(const std::string& appServiceName,
                                                                             const WinRT::ValueSet& message) {
    try {
        AppServiceConnectionRegistry::Entry entry;
        // The local copy keeps the entry alive during the send without holding the registry's
        // lock, so other names stay usable while this call blocks.
        if (!AppServiceConnections().TryGetValue(appServiceName, entry) || !entry)
            throw AppServiceException(NoConnectionText);
        auto wrapper = _connectionWrapperCreator->CreateConnectionWrapper(entry->Connection);
        auto reply = wrapper->SendMessage(message);
        // A status other than success does not throw; it is passed on in the model for the caller
        // to check.
        return AppServiceResponseModel{reply->Status(), WinRT::ToJsonText(reply->Message())};
    } catch (...) {
        throw AppServiceException::Wrap(
            "QX.AppFramework.AppService AppServiceConnectionManager.SendMessageToAppService error: {0}",
            std::current_exception());
    }
}

std::future<AppServiceResponseModel> AppServiceConnectionManager::SendMessageToAppServiceAsync(
    std::string appServiceName, WinRT::ValueSet message) {
    // The task owns its name and message, so the caller's arguments may go at once. It reaches
    // this manager through a captured pointer, so the manager has to outlive it, as Instance()
    // does.
    return ::Velmo::Platform::ThreadPool::Default().Run(
        [this, name = std::move(appServiceName), message = std::move(message)] {
            return SendMessageToAppService(name, message);
        });
}

}  // namespace QX::AppFramework::AppService
