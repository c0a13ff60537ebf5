#pragma once
// The bridge logs only to event tracing, through six event sources, one per family of local services.
// Every event carries the message and the package family name of the running application.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/etw/EventProvider.h"

namespace Qx::Bridge::Logging {

// What every bridge component logs through.
class IHsaEventSource {
public:
    virtual ~IHsaEventSource() = default;
    virtual std::string ClientId() = 0;
    virtual void Info(std::string_view message) = 0;
    virtual void Warn(std::string_view message) = 0;
    virtual void Error(std::string_view message) = 0;
};

// The shared body of the six sources: events 1 Info (informational), 2 Warn (warning), 3 Error (error),
// each with the fields "message" and "clientId". Nothing is formatted or copied while no session listens.
class HsaEventSource : public IHsaEventSource {
public:
    static constexpr int InfoEventId = 1;
    static constexpr int WarnEventId = 2;
    static constexpr int ErrorEventId = 3;

    HsaEventSource(const HsaEventSource&) = delete;
    HsaEventSource& operator=(const HsaEventSource&) = delete;

    // The package family name, read the first time it is asked for and kept; empty in a process without
    // package identity (logging never fails for want of it).
    std::string ClientId() override;

    void Info(std::string_view message) override;
    void Warn(std::string_view message) override;
    void Error(std::string_view message) override;

    // The events themselves, with the given client id.
    void Info(std::string_view message, std::string_view clientId);
    void Warn(std::string_view message, std::string_view clientId);
    void Error(std::string_view message, std::string_view clientId);

    const ::Velmo::Platform::Etw::EventProvider& Provider() const { return provider_; }

protected:
    HsaEventSource(std::string providerName, std::string providerGuid);
    ~HsaEventSource() override = default;

private:
    void Send(int id, ::Velmo::Platform::Etw::Level level, std::string_view name, std::string_view message);
    void Send(int id, ::Velmo::Platform::Etw::Level level, std::string_view name, std::string_view message,
              std::string_view clientId);

    ::Velmo::Platform::Etw::EventProvider provider_;
    std::mutex clientIdMutex_;
    std::optional<std::string> clientId_;
};

// Each source is made on first use of its Log() (thread-safe) and lives until the process ends.
#define VELMO_HSA_EVENT_SOURCE(Class)           \
    class Class final : public HsaEventSource { \
    public:                                     \
        static Class& Log();                    \
                                                \
    private:                                    \
        Class();                                \
        ~Class() override = default;            \
    }

VELMO_HSA_EVENT_SOURCE(SystemInformationEventSource);  // "Qx-Bridge-SystemInformation"
VELMO_HSA_EVENT_SOURCE(ApplicationHelperEventSource);  // "Qx-Bridge-ApplicationHelper"
VELMO_HSA_EVENT_SOURCE(NetworkEventSource);            // "Qx-Bridge-Network"
VELMO_HSA_EVENT_SOURCE(TarnEventSource);               // "Qx-Bridge-Tarn"
VELMO_HSA_EVENT_SOURCE(DiagnosticsEventSource);        // "Qx-Bridge-Diagnostics"
VELMO_HSA_EVENT_SOURCE(BraskEventSource);              // "Qx-Bridge-Brask"

#undef VELMO_HSA_EVENT_SOURCE

}  // namespace Qx::Bridge::Logging
