#pragma once
// "WMIService" of the simulator: WMI classes and BIOS settings from the profile, BIOS WMI commands
// answered from a table, and BIOS events for whoever listens.
//
//   "WMIService": {
//     "namespaces": {
//       "ROOT\\CIMV2": { "Win32_BaseBoard": [ { "Manufacturer": "QX", "Product": "21HM" } ] },
//       "ROOT\\QX\\InstrumentedBIOS": {
//         "QXBIOS_BIOSEnumeration": [ { "Name": "WakeOnLAN", "CurrentSetting": "Disable",
//                                       "PossibleValues": ["Disable", "Enable"] } ],
//         "QXBIOS_BIOSString": [ { "Name": "AssetTag", "CurrentSetting": "" } ]
//       }
//     },
//     "biosCommands": [ { "command": 1, "commandType": 2, "returnCode": 0, "returnData": "AQIDBA==" } ],
//     "biosEvents": [ { "eventId": 24, "eventData": 1 } ],
//     "bios": { ...the BIOS's state, see SimulatedBios.h... }
//   }
//
// Names of namespaces, classes and properties compare without case. A filter is a WQL condition:
// comparisons of a property with a text ('...' or "...", backslash escapes), a number, TRUE or FALSE by
// =, <> or LIKE (% and _), joined by AND and OR, in parentheses if need be; texts compare without case.
// A class given as {"$status": N} answers N to every read of it, a property value so given answers N to
// the reads of that property.
//
// BIOS settings are the instances of the BIOS namespace with a "Name" and a "CurrentSetting" or
// "CurrentValue" (the value; a write updates whichever the instance has). Setting one answers 0, or 1 for a
// name no instance has, or 2 for a value its "PossibleValues" lack; the defaults are the profile's values.
// The password is not checked. A BIOS command answers its "biosCommands" entry's return code and data, else
// what the simulated BIOS of "bios" answers, else return code 1; the data is cut or padded with zeros to
// the size asked for.
//
// A registration (command 4) runs until an unregistration (8) of its filter, or of 0, arrives, or the host
// stops, and then answers "result" 0; it first receives the profile's events that pass its filter, then
// every event raised. Each event is the text {"eventId": N, "eventData": ...}. An unregistration answers
// 0 when it stopped every registration (filter 0), 1 when it stopped those of its filter, 2 when nothing
// was registered and 3 when nothing was registered with its filter.
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tools/services/ServiceSupport.h"
#include "tools/services/SimulatedBios.h"

namespace Velmo::Tools::Services {

class WmiService : public std::enable_shared_from_this<WmiService> {
public:
    static constexpr std::string_view Module = "WMIService";
    static constexpr std::string_view BiosNamespace = "ROOT\\QX\\InstrumentedBIOS";

    explicit WmiService(const Json& data);  // throws std::invalid_argument
    ~WmiService();

    // One command; a registration blocks until it is stopped (the host, when given, stopping too).
    ServiceReply Handle(std::uint32_t command, const std::string& message, const NativeRpc::ProgressSink& progress,
                        const NativeRpc::ServiceHost* host = nullptr);
    // Serves the commands on the host; the handlers keep the service alive.
    void Install(NativeRpc::ServiceHost& host);
    // The service installed on the host last, if it is still there.
    static std::shared_ptr<WmiService> Of(const NativeRpc::ServiceHost& host);

    // Sends a BIOS event to every registration it passes; the number of registrations reached.
    std::size_t RaiseBiosEvent(std::int32_t eventId, const Json& eventData);
    // Blocks until at least `count` registrations are listening.
    void WaitForListeners(std::size_t count) const;
    std::size_t Listeners() const;
    // Ends every registration, as an unregistration of 0 does.
    void StopListening();

    struct Namespace;

private:
    struct Listener;
    ServiceReply ExecuteBiosCommand(const Json& request);
    ServiceReply GetProperty(const Json& request, bool all) const;
    ServiceReply SetBiosSetting(const Json& request);
    ServiceReply SetBiosDefaults();
    ServiceReply GetClassObjectText(const Json& request, const NativeRpc::ProgressSink& progress) const;
    ServiceReply Listen(const Json& request, const NativeRpc::ProgressSink& progress,
                        const NativeRpc::ServiceHost* host);
    ServiceReply Unregister(const Json& request);

    mutable std::mutex dataMutex_;
    std::vector<Namespace> namespaces_;
    std::vector<Json> defaults_;  // the profile's BIOS settings, as {"Name", "CurrentSetting"}
    std::vector<Json> biosCommands_;
    std::vector<Json> biosEvents_;
    std::unique_ptr<SimulatedBios> bios_;

    mutable std::mutex listenMutex_;
    mutable std::condition_variable listenChanged_;
    std::list<std::shared_ptr<Listener>> listeners_;
};

}  // namespace Velmo::Tools::Services
