/*
 * Turns native log calls into records and raises them as JavaScript events. Initialize stores the
 * React context in process-wide state and puts the module into that context's property bag. The
 * static facade goes through Instance, which looks the module up in the bag once and then keeps
 * it, so Initialize has to run before the first facade call. From there a call passes through
 * Raise, which builds the record and hands it to the event slot.
 */
#include "framework/logging/LoggingModule.h"

#include <stdexcept>

#include "platform/core/Clock.h"
#include "platform/core/Text.h"

namespace QX::AppFramework::Logging {

namespace {
// The mutex guards both other fields. The context is that of the latest Initialize and matters
// only until an instance is cached.
struct Shared {
    std::mutex mutex;
    std::shared_ptr<LoggingModule> instance;  // the first module found; kept for the process
    React::ReactContext context;
};
Shared& State() {
    static Shared* s = new Shared();  // never destroyed: native code may log during exit
    return *s;
}
}  // namespace

// The time is taken once, here, and goes into each record as loggedTime; it is not the time of the
// single log line.
LoggingModule::LoggingModule()
    : timeNow_(::Velmo::Platform::Text::TimeOfDay(::Velmo::Platform::Clock::Current().WallNow())) {}

// The event name is also exported as a constant, so JavaScript can subscribe without repeating the
// text.
void LoggingModule::Register(Common::ModuleBuilder<LoggingModule>& m) {
    m.Constants([](React::ConstantWriter& w) { w.Write("LoggingEventName", LoggingEventName); });
    m.Event(LoggingEventName, &LoggingModule::HandleLogging);
    m.Initializer(&LoggingModule::Initialize);
}

React::JSValue LoggingModule::GetLogData(const std::string& extension, const std::string& severity,
                                         const std::string& message) const {
    // The fields are added in the order in which JavaScript sees them, and a test compares that
    // order.
    React::JSValue record = React::JSValue::object();
    record["loggedTime"] = timeNow_;
    record["extension"] = extension;
    record["severity"] = severity;
    record["logMessage"] = message;
    return record;
}

void LoggingModule::Raise(const std::string& extension, const char* severity, const std::string& message) {
    HandleLogging(GetLogData(extension, severity, message));
}

// The severity texts are upper case here, unlike the lower-case levels that the transport module
// accepts.
void LoggingModule::Debug(const std::string& e, const std::string& m) { Raise(e, "DEBUG", m); }
void LoggingModule::Info(const std::string& e, const std::string& m) { Raise(e, "INFO", m); }
void LoggingModule::Warn(const std::string& e, const std::string& m) { Raise(e, "WARN", m); }
void LoggingModule::Error(const std::string& e, const std::string& m) { Raise(e, "ERROR", m); }

// The module must already be owned by a shared_ptr, or shared_from_this throws. The lock covers
// only the assignment and is released before the property bag is called. A later Initialize
// replaces the context but leaves a cached instance alone.
void LoggingModule::Initialize(const React::ReactContext& context) {
    {
        std::lock_guard lock(State().mutex);
        State().context = context;
    }
    PropertyBagLogHelper::SetLoggingModule(context, shared_from_this());
}

// Returns the cached module, or finds it through the last context. The lookup runs on a copy of
// the context without the lock, so the bag is never called while the mutex is held.
std::shared_ptr<LoggingModule> LoggingModule::Instance() {
    React::ReactContext context;
    {
        std::lock_guard lock(State().mutex);
        if (State().instance) return State().instance;
        context = State().context;
    }
    if (!context) throw std::logic_error("The logging module has not been initialized.");
    auto module = PropertyBagLogHelper::GetLoggingModule(context);
    // Also reached when the bag has an entry but its module is already gone, since the weak
    // pointer then yields null.
    if (!module) throw std::logic_error("The logging module has not been initialized.");
    std::lock_guard lock(State().mutex);
    // Another thread may have filled the cache while the lock was free. The first one stored wins,
    // and both callers return the same module.
    if (!State().instance) State().instance = module;
    return State().instance;
}

void LoggingModule::ResetForTesting() {
    std::lock_guard lock(State().mutex);
    State().instance.reset();
    State().context = React::ReactContext{};
}

const React::ReactPropertyName& PropertyBagLogHelper::LoggingModuleKey() {
    static const React::ReactPropertyName key = React::ReactPropertyBagHelper::GetName(
        React::ReactPropertyBagHelper::GetNamespace("QX.AppFramework.Logging"), "LoggingModule");
    return key;
}

std::shared_ptr<LoggingModule> PropertyBagLogHelper::GetLoggingModule(const React::ReactContext& context) {
    auto value = context.Properties().Get(LoggingModuleKey());
    // The pointer form of any_cast gives null for an empty or differently typed value instead of
    // throwing, so a context without a module ends in nullptr.
    if (auto* p = std::any_cast<std::weak_ptr<LoggingModule>>(&value)) return p->lock();
    return nullptr;
}

void PropertyBagLogHelper::SetLoggingModule(const React::ReactContext& context,
                                            const std::shared_ptr<LoggingModule>& module) {
    // The bag holds the module weakly: the module's event handler holds the context, which holds the bag.
    context.Properties().Set(LoggingModuleKey(), std::weak_ptr<LoggingModule>(module));
}

// Each facade call looks up the instance anew, so logging before Initialize throws
// std::logic_error to the caller.
void LoggingInstance::Debug(const std::string& e, const std::string& m) { LoggingModule::Instance()->Debug(e, m); }
void LoggingInstance::Info(const std::string& e, const std::string& m) { LoggingModule::Instance()->Info(e, m); }
void LoggingInstance::Warn(const std::string& e, const std::string& m) { LoggingModule::Instance()->Warn(e, m); }
void LoggingInstance::Error(const std::string& e, const std::string& m) { LoggingModule::Instance()->Error(e, m); }

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<LoggingModule>("QX.AppFramework.Logging.ReactPackageProvider");
}

}  // namespace QX::AppFramework::Logging
