#pragma once
// "WindowsRegistryService" of the simulator: a registry tree made from the profile, changed by the
// service's writes for the life of the process.
//
//   "WindowsRegistryService": {
//     "environment": { "ProgramFiles": "C:\\Program Files" },         expansion of REG_EXPAND_SZ data
//     "notAllowed": [ "HKEY_LOCAL_MACHINE\\SECURITY" ],                keys (and their subkeys) refused
//     "keys": {
//       "HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro": {
//         "Version":    { "dataType": 1, "valueData": "1.21.0.0" },
//         "InstallDir": { "dataType": 2, "valueData": "%ProgramFiles%\\QX\\Kaviro" }
//       },
//       "HKEY_LOCAL_MACHINE\\SOFTWARE\\Broken": { "$status": "0x20000002" }
//     }
//   }
//
// Keys and value names compare without case, as on Windows; the parents of a listed key exist. Roots are
// the five HKEY_ names and their short forms (HKLM, HKCU, HKCR, HKU, HKCC). A value or a key given as
// {"$status": N} answers N to every command that reads it. Value data in replies: text for REG_SZ,
// REG_EXPAND_SZ and REG_LINK, a number for the DWORD and QWORD types, Base64 text for REG_BINARY, an
// array of texts for REG_MULTI_SZ. A value that does not exist reads as an empty "result" object.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/services/ServiceSupport.h"

namespace Velmo::Tools::Services {

class RegistryService : public std::enable_shared_from_this<RegistryService> {
public:
    static constexpr std::string_view Module = "WindowsRegistryService";

    // Throws std::invalid_argument for data that cannot be served.
    explicit RegistryService(const Json& data);
    ~RegistryService();

    // One command: the status and reply the service answers.
    ServiceReply Handle(std::uint32_t command, const std::string& message);
    // Serves the eight commands on the host (the handlers keep the service alive).
    void Install(NativeRpc::ServiceHost& host);

    struct Key;

private:
    struct Located;
    std::optional<std::int32_t> Locate(const Json& request, Located& out, bool create);
    Json ValueEntry(const Json& entry, bool expand) const;
    std::string Expand(std::string_view text) const;

    ServiceReply CheckKeyExists(const Json& request);
    ServiceReply WriteKey(const Json& request);
    ServiceReply ReadValue(const Json& request);
    ServiceReply ReadValues(const Json& request);
    ServiceReply WriteValue(const Json& request);
    ServiceReply DeleteKey(const Json& request);
    ServiceReply DeleteValue(const Json& request);
    ServiceReply ReadSubKeys(const Json& request);

    std::mutex mutex_;
    std::vector<std::unique_ptr<Key>> roots_;
    std::vector<std::pair<std::string, std::string>> environment_;  // name, value
    std::vector<std::string> notAllowed_;                           // folded key paths
};

}  // namespace Velmo::Tools::Services
