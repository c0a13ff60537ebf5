#include "platform/winrt/ApiInformation.h"

#include <map>
#include <mutex>
#include <utility>

namespace Velmo::Platform::WinRT {

namespace {
struct Contract {
    bool present;
    std::pair<std::uint16_t, std::uint16_t> version;
};
struct Contracts {
    std::mutex mutex;
    std::map<std::string, Contract> byName;
};
Contracts& State() {
    static Contracts* c = new Contracts();
    return *c;
}
// The contracts of the desktop systems the application supports, with their highest versions.
const std::map<std::string, std::pair<std::uint16_t, std::uint16_t>>& Defaults() {
    static const std::map<std::string, std::pair<std::uint16_t, std::uint16_t>> d = {
        {"Windows.ApplicationModel.FullTrustAppContract", {2, 0}},
        {"Windows.Foundation.UniversalApiContract", {14, 0}},
    };
    return d;
}
}  // namespace

bool ApiInformation::IsApiContractPresent(const std::string& contractName, std::uint16_t majorVersion,
                                          std::uint16_t minorVersion) {
    std::pair<std::uint16_t, std::uint16_t> have;
    {
        std::lock_guard lock(State().mutex);
        auto it = State().byName.find(contractName);
        if (it != State().byName.end()) {
            if (!it->second.present) return false;
            have = it->second.version;
        } else {
            auto d = Defaults().find(contractName);
            if (d == Defaults().end()) return false;
            have = d->second;
        }
    }
    return std::make_pair(majorVersion, minorVersion) <= have;
}

void ApiInformation::SetApiContract(const std::string& contractName, bool present, std::uint16_t majorVersion,
                                    std::uint16_t minorVersion) {
    std::lock_guard lock(State().mutex);
    State().byName[contractName] = Contract{present, {majorVersion, minorVersion}};
}

void ApiInformation::ResetForTesting() {
    std::lock_guard lock(State().mutex);
    State().byName.clear();
}

}  // namespace Velmo::Platform::WinRT
