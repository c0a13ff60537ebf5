#pragma once
// "TA" on "QXAnalyticsRpcEndpoint", command 0: the local analytics agent. Every message is one text, the
// application's name (the text before the first "::"), a marker and a body; every reply is raw text.
//
//   "TA": {
//     "allowedApplications": ["Kaviro", "QX Privacy Settings", "QX OOBE"],
//     "consent": { "device_serial_number": "...", "timestamp": "20240105T093000Z", "country_code": "US",
//                  "process_data": true, "managed": false, "tenant": "", "consent_source": "...",
//                  "privacy_documents": {...}, "processing_permissions": {"marketing": "Unknown", ...} },
//     "documents": { "privacyurl": "...", "warrantyurl": "...", "telemetryurl": "..." },
//     "replies": { "CONNECT_APP": "Max number of concurrent connections was reached.",
//                  "COLLECT_DATACLASS": {"$status": 1726} }
//   }
// Every member is optional. "replies" answers every message of a marker (named without its colons) with
// that text, or with status N and no reply for {"$status": N}.
//
// CONNECT_APP connects an allowed application; any other message of an application that never connected
// is refused. REGISTER_DATACLASS checks and keeps a registration; COLLECT_DATACLASS checks a batch against
// the registrations of its application; GET_CONSENT, SET_CONSENT and GET_PRIVACY_DOCUMENTS read and change
// the consent record (not on a managed device). Errors read "ErrorCode : <name>\"". Accepted registrations
// and batches are written to the trace (provider "Velmo-Simulator-AnalyticsAgent").
#include <memory>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/nativerpc/ServiceHost.h"

namespace Velmo::Tools {

class SimulatedAnalyticsAgent {
public:
    static constexpr const char* TraceProvider = "Velmo-Simulator-AnalyticsAgent";

    struct Registration {
        std::string Application;
        Platform::Json DataClass;
    };
    struct Batch {
        std::string Application;
        Platform::Json Events;
    };

    // Registers the handler on the host and gives the agent's state. Throws std::invalid_argument for data
    // that cannot be served.
    static std::shared_ptr<SimulatedAnalyticsAgent> Install(Platform::NativeRpc::ServiceHost& host,
                                                            const Platform::Json& data = Platform::Json::object());
    // The agent installed on a host (by Install or by a profile), or null.
    static std::shared_ptr<SimulatedAnalyticsAgent> Of(const Platform::NativeRpc::ServiceHost& host);

    // The latest messages, registrations and batches, oldest first.
    std::vector<std::string> Messages() const;
    std::vector<Registration> Registrations() const;
    std::vector<Batch> Batches() const;
    Platform::Json ConsentRecord() const;
    void SetConsentRecord(Platform::Json record);

    struct State;
    explicit SimulatedAnalyticsAgent(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

}  // namespace Velmo::Tools
