/*
 * Answers whether a contract, type or enumeration value is available, from settings that tests may
 * change at run time. Contracts are looked up in the test settings, then in a fixed table, and are
 * absent if neither knows them. Types and enumeration values work the other way round: they are
 * present unless a test setting or the environment list says no. One mutex guards both maps of
 * test settings.
 */
#include "platform/winrt/ApiInformation.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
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
    std::map<std::string, bool> names;  // types and "<enumeration>.<value>" set by tests
};
Contracts& State() {
    // Kept for the life of the process, so queries made during static destruction still find a
    // live mutex.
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
        // A test entry replaces the default entirely, version included; it can lower a contract as
        // well as remove it.
        if (it != State().byName.end()) {
            if (!it->second.present) return false;
            have = it->second.version;
        } else {
            auto d = Defaults().find(contractName);
            if (d == Defaults().end()) return false;
            have = d->second;
        }
    }
    // Pairs compare major first, then minor. Against {14, 0}, a request for 8.5 holds, while 14.1
    // and 15.0 do not.
    return std::make_pair(majorVersion, minorVersion) <= have;
}

namespace {
bool NamedInEnvironment(std::string_view name) {
    const char* list = std::getenv("VELMO_ABSENT_API");
    if (!list) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        auto comma = rest.find(',');
        // Without a further comma the count is npos, which takes the whole remainder as the last
        // item.
        auto item = rest.substr(0, comma);
        auto first = item.find_first_not_of(" \t");
        auto last = item.find_last_not_of(" \t");
        // Blanks around a name are ignored, and an item of blanks alone is skipped. The match is
        // exact and case-sensitive.
        if (first != std::string_view::npos && item.substr(first, last - first + 1) == name) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

bool NamePresent(const std::string& name) {
    {
        std::lock_guard lock(State().mutex);
        // A test setting decides in both directions, so true overrides a name in the environment
        // list.
        if (auto it = State().names.find(name); it != State().names.end()) return it->second;
    }
    return !NamedInEnvironment(name);
}
}  // namespace

bool ApiInformation::IsTypePresent(const std::string& typeName) { return NamePresent(typeName); }

bool ApiInformation::IsEnumNamedValuePresent(const std::string& enumTypeName, const std::string& valueName) {
    // A value cannot outlast its type: marking the type absent hides all its values, even one set
    // present by itself.
    return NamePresent(enumTypeName) && NamePresent(enumTypeName + "." + valueName);
}

void ApiInformation::SetTypePresent(const std::string& typeName, bool present) {
    std::lock_guard lock(State().mutex);
    State().names[typeName] = present;
}

void ApiInformation::SetEnumNamedValuePresent(const std::string& enumTypeName, const std::string& valueName,
                                              bool present) {
    std::lock_guard lock(State().mutex);
    State().names[enumTypeName + "." + valueName] = present;
}

void ApiInformation::SetApiContract(const std::string& contractName, bool present, std::uint16_t majorVersion,
                                    std::uint16_t minorVersion) {
    std::lock_guard lock(State().mutex);
    // With present = false the version is stored but not consulted.
    State().byName[contractName] = Contract{present, {majorVersion, minorVersion}};
}

void ApiInformation::ResetForTesting() {
    std::lock_guard lock(State().mutex);
    State().byName.clear();
    State().names.clear();
}

}  // namespace Velmo::Platform::WinRT
