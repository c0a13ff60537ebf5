/*
 * Gives every log operation a fixed event id, level and channel and sends it through Write to the
 * one provider shared by all callers. Write drops an event that the provider is not enabled for,
 * so callers need no check of their own. The bool argument is unnamed and ignored in each
 * operation.
 */
#include "analytics/consent-ui/Logger.h"

#include <string>

#include "platform/json/Json.h"

namespace QXConsentManager {

using ::Velmo::Platform::Etw::Channel;
using ::Velmo::Platform::Etw::Level;

Logger::Logger() : provider_(std::string(ProviderName), std::string(ProviderGuid)) {}

Logger& Logger::Instance() {
    // The pointer is never deleted, so destructors that run at process exit can still reach the
    // logger.
    static Logger* logger = new Logger();  // lives until the process ends
    return *logger;
}

void Logger::Write(int id, Level level, std::string_view name, std::string_view message, Channel channel) {
    if (!provider_.IsEnabled(level)) return;
    // The text is sanitised after the level check, so a dropped message does not pay for it.
    provider_.Write(id, level, name, {{"message", ::Velmo::Platform::SanitizeUtf8(message)}}, channel);
}

void Logger::LogVerbose(std::string_view message, bool) { Write(1, Level::Verbose, "LogVerbose", message); }
void Logger::LogInfo(std::string_view message, bool) { Write(2, Level::Informational, "LogInfo", message); }
void Logger::LogWarning(std::string_view message, bool) { Write(3, Level::Warning, "LogWarning", message); }
void Logger::LogError(std::string_view message, bool) { Write(4, Level::Error, "LogError", message); }
// Events 5 and 6 declare a channel but no level: they carry the source's default, Informational.
void Logger::LogInEventViewerOperational(std::string_view message, bool) {
    Write(5, Level::Informational, "LogInEventViewerOperational", message, Channel::Operational);
}
void Logger::LogInEventViewerAdmin(std::string_view message, bool) {
    Write(6, Level::Informational, "LogInEventViewerAdmin", message, Channel::Admin);
}

}  // namespace QXConsentManager
