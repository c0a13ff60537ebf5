#pragma once
// Small helpers the simulated system-information services share: reading a request's members and
// answering with a status or a result.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Json.h"
#include "platform/nativerpc/ServiceHost.h"
#include "tools/ServiceSimulator.h"

namespace Velmo::Tools::Services {

using NativeRpc::ServiceReply;
using ::Velmo::Platform::Json;

// The request as a JSON object; nothing when it is not one.
std::optional<Json> ParseRequest(const std::string& message);

// A member of the request as non-empty text; nothing when it is missing, null, empty or not text.
std::optional<std::string> TextMember(const Json& request, std::string_view name);
// A member as a 32-bit integer (a JSON integer in range); nothing otherwise.
std::optional<std::int32_t> IntMember(const Json& request, std::string_view name);

inline ServiceReply StatusReply(std::int32_t status) { return {status, std::nullopt}; }

// ASCII case folding, for the names Windows compares without case (paths, keys, classes).
std::string FoldCase(std::string_view text);
bool SameName(std::string_view a, std::string_view b);

// The state a service installed on each host, for the service's Of(host): held weakly, so it lives as long
// as the host's handlers that own it.
template <class State>
class InstalledOn {
public:
    static void Put(const NativeRpc::ServiceHost& host, const std::shared_ptr<State>& state) {
        auto& r = Get();
        std::lock_guard lock(r.mutex);
        r.byHost[&host] = state;
    }
    static std::shared_ptr<State> Find(const NativeRpc::ServiceHost& host) {
        auto& r = Get();
        std::lock_guard lock(r.mutex);
        auto it = r.byHost.find(&host);
        return it == r.byHost.end() ? nullptr : it->second.lock();
    }

private:
    struct Registry {
        std::mutex mutex;
        std::map<const NativeRpc::ServiceHost*, std::weak_ptr<State>> byHost;
    };
    static Registry& Get() {
        static auto* r = new Registry;  // never destroyed: hosts may outlive static destruction order
        return *r;
    }
};

// Throws std::invalid_argument "the profile's \"<module>\" <what>" for a profile that cannot be served.
[[noreturn]] void BadProfile(std::string_view module, std::string_view what);

}  // namespace Velmo::Tools::Services
