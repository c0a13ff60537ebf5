#pragma once
// Native code logs into the JavaScript: every log line becomes a "handleLogging" event with one record.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "framework/common/ModuleBuilder.h"
#include "platform/react/ReactContext.h"

namespace QX::AppFramework::Logging {

namespace React = ::Velmo::Platform::React;

class LoggingModule : public std::enable_shared_from_this<LoggingModule> {
public:
    static constexpr std::string_view ModuleName = "LoggingModule";
    static constexpr const char* LoggingEventName = "handleLogging";

    LoggingModule();
    static void Register(Common::ModuleBuilder<LoggingModule>& m);

    void Debug(const std::string& extension, const std::string& message);
    void Info(const std::string& extension, const std::string& message);
    void Warn(const std::string& extension, const std::string& message);
    void Error(const std::string& extension, const std::string& message);
    React::JSValue GetLogData(const std::string& extension, const std::string& severity,
                              const std::string& message) const;

    void Initialize(const React::ReactContext& context);
    // The module of the first initialized instance, cached once found. Throws before any Initialize.
    static std::shared_ptr<LoggingModule> Instance();

    // "handleLogging", raised with each record.
    Common::EventSlot<React::JSValue> HandleLogging;

    // Forgets the cached module and context (tests only).
    static void ResetForTesting();

private:
    void Raise(const std::string& extension, const char* severity, const std::string& message);
    std::string timeNow_;
};

class PropertyBagLogHelper {
public:
    static const React::ReactPropertyName& LoggingModuleKey();
    static std::shared_ptr<LoggingModule> GetLoggingModule(const React::ReactContext& context);
    static void SetLoggingModule(const React::ReactContext& context, const std::shared_ptr<LoggingModule>& module);
};

// Static facade for native code anywhere in the process.
class LoggingInstance {
public:
    static void Debug(const std::string& extension, const std::string& message);
    static void Info(const std::string& extension, const std::string& message);
    static void Warn(const std::string& extension, const std::string& message);
    static void Error(const std::string& extension, const std::string& message);
};

// The package provider of "LoggingModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::Logging
