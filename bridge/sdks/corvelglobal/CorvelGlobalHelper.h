#pragma once
// Tells whether the maker's companion components are installed, by matching the instance identifiers of
// the machine's device nodes against one fixed pattern per component. The device list is enumerated when
// asked for (refreshCache) or when none is cached, and every other call answers from the cached list.
//
// Each operation has an asynchronous form (runs on the thread pool) and its synchronous core (…Sync),
// for callers that already run on the pool. The helper must outlive the operations it started.
#include <array>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string_view>

#include "bridge/sdks/corvelglobal/CorvelInstallState.h"
#include "bridge/sdks/corvelglobal/DataAccess.h"

namespace Qx::Bridge::SDKs::CorvelGlobalSdk {

// The instance-identifier pattern of one companion component. Each is a fixed text at the start of the
// identifier, then optionally one character out of a set, then optionally a fixed tail anywhere after it
// on the same line (the ".*" of the expression, which spans anything but a line feed). They are matched
// with plain string search, in time linear in the identifier and without recursion, so an identifier of
// any length gives an answer. Matching is case-sensitive.
struct IdentifierPattern {
    std::string_view Prefix;
    std::string_view NextOneOf;  // empty: no character is required after the prefix
    std::string_view Tail;       // empty: nothing more is required

    bool Matches(std::string_view id) const;
};

// One companion component: its flag, the name of its pattern, the expression as the system states it
// ("\\" in it is one literal backslash) and the pattern that matches exactly what the expression does.
struct ComponentPattern {
    CorvelInstallState Flag;
    std::string_view Field;
    std::string_view Expression;
    IdentifierPattern Pattern;
};

inline constexpr std::array<ComponentPattern, 3> ComponentPatterns{{
    // the companion driver: an ACPI device QXIC000C or QXIC0003
    {CorvelInstallState::CorvelDriverInstalled,
     "corvelDriverHwidRegex",
     R"(^ACPI\\QXIC000[C3])",
     {R"(ACPI\QXIC000)", "C3", ""}},
    // the companion services: a software device of the driver enumerator named CorvelSoftware
    {CorvelInstallState::CorvelServicesInstalled,
     "corvelCompRegex",
     R"(^SWD\\DRIVERENUM\\.*CorvelSoftware)",
     {R"(SWD\DRIVERENUM\)", "", "CorvelSoftware"}},
    // the analytics component: a software device of the driver enumerator named QXAnalyticsSoftware
    {CorvelInstallState::QxAnalyticsServiceInstalled,
     "qxAnalyticsCompRegex",
     R"(^SWD\\DRIVERENUM\\.*QXAnalyticsSoftware)",
     {R"(SWD\DRIVERENUM\)", "", "QXAnalyticsSoftware"}},
}};

class CorvelGlobalHelper {
public:
    using DevicePredicate = std::function<bool(const Data::IDeviceData&)>;

    // Over the machine's device list.
    CorvelGlobalHelper();
    explicit CorvelGlobalHelper(std::shared_ptr<Access::IDataAccess> dataAccess);

    static constexpr const IdentifierPattern& corvelDriverHwidRegex() { return ComponentPatterns[0].Pattern; }
    static constexpr const IdentifierPattern& corvelCompRegex() { return ComponentPatterns[1].Pattern; }
    static constexpr const IdentifierPattern& qxAnalyticsCompRegex() { return ComponentPatterns[2].Pattern; }

    std::future<CorvelInstallState> GetCorvelInstallState(bool refreshCache);
    std::future<bool> IsCorvelDriverInstalled(bool refreshCache);
    std::future<bool> IsCorvelServicesInstalled(bool refreshCache);
    std::future<bool> IsQxAnalyticsServiceInstalled(bool refreshCache);
    std::future<bool> IsDeviceInstalledById(IdentifierPattern pattern, bool refreshCache);
    // A caller's own expression (std::regex, whose matcher recurses once per character it consumes).
    std::future<bool> IsDeviceInstalledById(std::regex regex, bool refreshCache);
    std::future<bool> IsDeviceInstalled(DevicePredicate predicate, bool refreshCache);

    // The synchronous cores. A failed enumeration throws and leaves the cache as it was.
    CorvelInstallState GetCorvelInstallStateSync(bool refreshCache);
    bool IsDeviceInstalledByIdSync(const IdentifierPattern& pattern, bool refreshCache);
    bool IsDeviceInstalledByIdSync(const std::regex& regex, bool refreshCache);
    bool IsDeviceInstalledSync(const DevicePredicate& predicate, bool refreshCache);

private:
    Access::DeviceList GetDevices(bool refreshCache);

    std::shared_ptr<Access::IDataAccess> dataAccess_;
    std::mutex cacheMutex_;  // guards devices_; never held while enumerating
    std::optional<Access::DeviceList> devices_;
};

}  // namespace Qx::Bridge::SDKs::CorvelGlobalSdk
