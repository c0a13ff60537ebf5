/*
 * Carries log lines from JavaScript into event tracing. The promise method passes level and
 * message to a helper that the initializer creates; the helper picks the event by level and writes
 * it through one provider shared by the whole process. An exception on the way becomes a rejection
 * of the promise, so JavaScript learns of an unknown level.
 */
#include "framework/logging/LoggingTransportModule.h"

#include <stdexcept>

namespace QX::AppFramework::Logging::EtwTransport {

using ::Velmo::Platform::Etw::Level;

LoggingEventSource::LoggingEventSource()
    : provider_("QX.AppFramework.Logging", "80a13e02-138d-4c6a-9707-42e7bfb83f83") {}

// Initialization of a local static is thread-safe, so concurrent first calls still create one
// provider.
LoggingEventSource& LoggingEventSource::Instance() {
    static LoggingEventSource* source = new LoggingEventSource();  // lives until the process ends
    return *source;
}

// Without a listener the payload is not even built, and the call simply returns. The four methods
// differ in event id, level and name.
void LoggingEventSource::LogDebug(const std::string& m) {
    if (provider_.IsEnabled()) provider_.Write(1, Level::Verbose, "LogDebug", {{"message", m}});
}
void LoggingEventSource::LogInfo(const std::string& m) {
    if (provider_.IsEnabled()) provider_.Write(2, Level::Informational, "LogInfo", {{"message", m}});
}
void LoggingEventSource::LogWarning(const std::string& m) {
    if (provider_.IsEnabled()) provider_.Write(3, Level::Warning, "LogWarning", {{"message", m}});
}
void LoggingEventSource::LogError(const std::string& m) {
    if (provider_.IsEnabled()) provider_.Write(4, Level::Error, "LogError", {{"message", m}});
}

// The comparison is exact and case-sensitive: "warn" writes event 3, while "Warn" matches no
// branch and throws before anything is written.
void LoggingTransportModuleHelper::Log(const std::string& level, const std::string& message) {
    auto& source = LoggingEventSource::Instance();
    if (level == "debug") {
        source.LogDebug(message);
    } else if (level == "info") {
        source.LogInfo(message);
    } else if (level == "warn") {
        source.LogWarning(message);
    } else if (level == "error") {
        source.LogError(message);
    } else {
        throw std::invalid_argument("LoggingTransportModule error: the Level " + level +
                                    " provided is invalid. Please use either debug, info, warn, or error");
    }
}

void LoggingTransportModule::Register(Common::ModuleBuilder<LoggingTransportModule>& m) {
    // The prefix given here serves failures outside the method body, such as unsuitable arguments;
    // Log uses the same text for its own.
    m.Promise("log", &LoggingTransportModule::Log, "LoggingTransportModule.Log error:");
    m.Initializer(&LoggingTransportModule::Initializer);
}

void LoggingTransportModule::Initializer(const React::ReactContext&) {
    _LoggingTransportModuleProxy = std::make_unique<LoggingTransportModuleHelper>();
}

void LoggingTransportModule::Log(std::string level, std::string message, React::ReactPromise<void> promise) {
    try {
        // The helper exists only after the initializer has run; an earlier call is rejected
        // instead of dereferencing null.
        if (!_LoggingTransportModuleProxy) throw std::logic_error("The module has not been initialized.");
        _LoggingTransportModuleProxy->Log(level, message);
        // Resolves also when nobody listens, so success means the level was accepted, not that an
        // event was recorded.
        promise.Resolve();
    } catch (...) {
        Common::ReactModuleTools::Reject("LoggingTransportModule.Log error:", std::current_exception(), promise);
    }
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<LoggingTransportModule>("QX.AppFramework.Logging.EtwTransport.ReactPackageProvider");
}

}  // namespace QX::AppFramework::Logging::EtwTransport
