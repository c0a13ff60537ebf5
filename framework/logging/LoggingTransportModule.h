/*
 * Declares the path from the JavaScript method to the event provider. The module owns a helper
 * behind an interface, and the helper forwards to the process-wide event source, so only the
 * source touches the provider. The initializer has to run before the first log call.
 */
#pragma once
// The JavaScript logs into event tracing through "LoggingTransportModule".log(level, message).
#include <memory>
#include <string>

#include "framework/common/ModuleBuilder.h"
#include "platform/etw/EventProvider.h"

namespace QX::AppFramework::Logging::EtwTransport {

namespace React = ::Velmo::Platform::React;

// Provider "QX.AppFramework.Logging": LogDebug 1 (verbose), LogInfo 2, LogWarning 3, LogError 4 (error).
class LoggingEventSource {
public:
    static LoggingEventSource& Instance();
    void LogDebug(const std::string& message);
    void LogInfo(const std::string& message);
    void LogWarning(const std::string& message);
    void LogError(const std::string& message);
    // The reference stays valid until the process ends, because the source is never destroyed.
    const ::Velmo::Platform::Etw::EventProvider& Provider() const { return provider_; }

private:
    // Private, so that Instance is the only way to a source and the provider is not created twice.
    LoggingEventSource();
    ::Velmo::Platform::Etw::EventProvider provider_;
};

class ILoggingTransportModule {
public:
    // The module deletes its helper through this interface, which needs the virtual destructor.
    virtual ~ILoggingTransportModule() = default;
    // Throws std::invalid_argument in the implementation below when the level is unknown.
    virtual void Log(const std::string& level, const std::string& message) = 0;
};

class LoggingTransportModuleHelper final : public ILoggingTransportModule {
public:
    void Log(const std::string& level, const std::string& message) override;
};

class LoggingTransportModule {
public:
    static constexpr std::string_view ModuleName = "LoggingTransportModule";
    static void Register(Common::ModuleBuilder<LoggingTransportModule>& m);
    void Initializer(const React::ReactContext& context);
    void Log(std::string level, std::string message, React::ReactPromise<void> promise);

private:
    // Null until the initializer runs; Log checks for that.
    std::unique_ptr<ILoggingTransportModule> _LoggingTransportModuleProxy;
};

// The package provider of "LoggingTransportModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::Logging::EtwTransport
