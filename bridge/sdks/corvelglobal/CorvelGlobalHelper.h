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

// One companion component: its flag and the pattern its device instance identifier matches. The
// patterns are ECMAScript expressions, case-sensitive, "^" anchoring at the start of the identifier;
// "\\" in them is one literal backslash.
struct ComponentPattern {
    CorvelInstallState Flag;
    std::string_view Field;
    std::string_view Pattern;
};

inline constexpr std::array<ComponentPattern, 3> ComponentPatterns{{
    // the companion driver: an ACPI device QXIC000C or QXIC0003
    {CorvelInstallState::CorvelDriverInstalled, "corvelDriverHwidRegex", R"(^ACPI\\QXIC000[C3])"},
    // the companion services: a software device of the driver enumerator named CorvelSoftware
    {CorvelInstallState::CorvelServicesInstalled, "corvelCompRegex", R"(^SWD\\DRIVERENUM\\.*CorvelSoftware)"},
    // the analytics component: a software device of the driver enumerator named QXAnalyticsSoftware
    {CorvelInstallState::QxAnalyticsServiceInstalled, "qxAnalyticsCompRegex",
     R"(^SWD\\DRIVERENUM\\.*QXAnalyticsSoftware)"},
}};

class CorvelGlobalHelper {
public:
    using DevicePredicate = std::function<bool(const Data::IDeviceData&)>;

    // Over the machine's device list.
    CorvelGlobalHelper();
    explicit CorvelGlobalHelper(std::shared_ptr<Access::IDataAccess> dataAccess);

    // The compiled patterns of ComponentPatterns, built once for all helpers, in the table's order.
    static const std::array<std::regex, 3>& Patterns();
    static const std::regex& corvelDriverHwidRegex() { return Patterns()[0]; }
    static const std::regex& corvelCompRegex() { return Patterns()[1]; }
    static const std::regex& qxAnalyticsCompRegex() { return Patterns()[2]; }

    std::future<CorvelInstallState> GetCorvelInstallState(bool refreshCache);
    std::future<bool> IsCorvelDriverInstalled(bool refreshCache);
    std::future<bool> IsCorvelServicesInstalled(bool refreshCache);
    std::future<bool> IsQxAnalyticsServiceInstalled(bool refreshCache);
    std::future<bool> IsDeviceInstalledById(std::regex regex, bool refreshCache);
    std::future<bool> IsDeviceInstalled(DevicePredicate predicate, bool refreshCache);

    // The synchronous cores. A failed enumeration throws and leaves the cache as it was.
    CorvelInstallState GetCorvelInstallStateSync(bool refreshCache);
    bool IsDeviceInstalledByIdSync(const std::regex& regex, bool refreshCache);
    bool IsDeviceInstalledSync(const DevicePredicate& predicate, bool refreshCache);

private:
    Access::DeviceList GetDevices(bool refreshCache);

    std::shared_ptr<Access::IDataAccess> dataAccess_;
    std::mutex cacheMutex_;  // guards devices_; never held while enumerating
    std::optional<Access::DeviceList> devices_;
};

}  // namespace Qx::Bridge::SDKs::CorvelGlobalSdk
