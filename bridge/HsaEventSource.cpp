/*
 * Turns Info, Warn and Error calls into trace events with a message and a client id. Calls without
 * a client id go through the shorter Send, which adds the package family name and passes on to the
 * longer one; calls that bring their own id go straight there. The longer Send builds the JSON
 * payload and writes it to the provider. The macro at the end gives each source its constructor
 * and its single instance.
 */
#include "bridge/HsaEventSource.h"

#include "bridge/CurrentPackage.h"

namespace Qx::Bridge::Logging {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::Etw::Level;

HsaEventSource::HsaEventSource(std::string providerName, std::string providerGuid)
    : provider_(std::move(providerName), std::move(providerGuid)) {}

std::string HsaEventSource::ClientId() {
    // One source serves the whole process, so threads may log at once; the lock covers both the
    // first lookup and the copy that is returned.
    std::lock_guard lock(clientIdMutex_);
    if (!clientId_) {
        clientId_ = CurrentPackageFamilyName();
        if (!clientId_) return {};  // asked again next time
    }
    return *clientId_;
}

void HsaEventSource::Info(std::string_view message) { Send(InfoEventId, Level::Informational, "Info", message); }
void HsaEventSource::Warn(std::string_view message) { Send(WarnEventId, Level::Warning, "Warn", message); }
void HsaEventSource::Error(std::string_view message) { Send(ErrorEventId, Level::Error, "Error", message); }

void HsaEventSource::Info(std::string_view message, std::string_view clientId) {
    Send(InfoEventId, Level::Informational, "Info", message, clientId);
}
void HsaEventSource::Warn(std::string_view message, std::string_view clientId) {
    Send(WarnEventId, Level::Warning, "Warn", message, clientId);
}
void HsaEventSource::Error(std::string_view message, std::string_view clientId) {
    Send(ErrorEventId, Level::Error, "Error", message, clientId);
}

void HsaEventSource::Send(int id, Level level, std::string_view name, std::string_view message) {
    // Checked before ClientId() so that a message nobody listens to costs neither the lock nor the
    // package lookup.
    if (!provider_.IsEnabled(level)) return;
    Send(id, level, name, message, ClientId());
}

void HsaEventSource::Send(int id, Level level, std::string_view name, std::string_view message,
                          std::string_view clientId) {
    // Needed here as well, because the overloads with a given client id do not pass through the
    // shorter Send.
    if (!provider_.IsEnabled(level)) return;
    Json payload = Json::object();
    payload["message"] = ::Velmo::Platform::SanitizeUtf8(message);
    payload["clientId"] = ::Velmo::Platform::SanitizeUtf8(clientId);
    provider_.Write(id, level, name, std::move(payload));
}

// Leaving the instance undestroyed lets code that runs during static destruction still log through
// it.
#define VELMO_HSA_EVENT_SOURCE_BODY(Class, name, guid)       \
    Class::Class() : HsaEventSource(name, guid) {}           \
    Class& Class::Log() {                                    \
        static Class* log = new Class; /* never destroyed */ \
        return *log;                                         \
    }

// Trace sessions enable a provider by its GUID, so changing one here cuts existing listeners off
// from that source.
VELMO_HSA_EVENT_SOURCE_BODY(SystemInformationEventSource, "Qx-Bridge-SystemInformation",
                            "ef24dd7b-a0c9-4868-bdea-01b759c2dad4")
VELMO_HSA_EVENT_SOURCE_BODY(ApplicationHelperEventSource, "Qx-Bridge-ApplicationHelper",
                            "99c6f8ce-20dd-4fc8-9647-9b25da10f751")
VELMO_HSA_EVENT_SOURCE_BODY(NetworkEventSource, "Qx-Bridge-Network", "b78025f1-4c71-4845-a773-ec9ba1dd3674")
VELMO_HSA_EVENT_SOURCE_BODY(TarnEventSource, "Qx-Bridge-Tarn", "8163364d-47d7-4752-992a-ff4beae83367")
VELMO_HSA_EVENT_SOURCE_BODY(DiagnosticsEventSource, "Qx-Bridge-Diagnostics", "fc4a40fd-9c01-4f92-b27f-615e1e6e6ff2")
VELMO_HSA_EVENT_SOURCE_BODY(BraskEventSource, "Qx-Bridge-Brask", "3669ed12-a0ec-41e5-84aa-6e2062d3a598")

#undef VELMO_HSA_EVENT_SOURCE_BODY

}  // namespace Qx::Bridge::Logging
