#pragma once
// The consent UI's event source: provider "QXPrivacyConsentUI". Every operation writes one event with the
// field "message" when some session listens at its level, and nothing otherwise. Only LogError is used by
// the consent UI itself.
#include <string_view>

#include "platform/etw/EventProvider.h"

namespace QXConsentManager {

class Logger {
public:
    static constexpr std::string_view ProviderName = "QXPrivacyConsentUI";
    static constexpr std::string_view ProviderGuid = "ebddf505-b2c5-48c5-811a-ae27cf6b8cd5";

    // The one source of the process, made on first use (thread-safe) and kept until the process ends.
    static Logger& Instance();

    // `writeToOutputWindow` has no effect.
    void LogVerbose(std::string_view message, bool writeToOutputWindow = false);                   // 1, Verbose
    void LogInfo(std::string_view message, bool writeToOutputWindow = false);                      // 2, Informational
    void LogWarning(std::string_view message, bool writeToOutputWindow = false);                   // 3, Warning
    void LogError(std::string_view message, bool writeToOutputWindow = false);                     // 4, Error
    void LogInEventViewerOperational(std::string_view message, bool writeToOutputWindow = false);  // 5, channel 17
    void LogInEventViewerAdmin(std::string_view message, bool writeToOutputWindow = false);        // 6, channel 16

    const ::Velmo::Platform::Etw::EventProvider& Provider() const { return provider_; }

private:
    Logger();
    void Write(int id, ::Velmo::Platform::Etw::Level level, std::string_view name, std::string_view message,
               ::Velmo::Platform::Etw::Channel channel = ::Velmo::Platform::Etw::Channel::None);

    ::Velmo::Platform::Etw::EventProvider provider_;
};

}  // namespace QXConsentManager
