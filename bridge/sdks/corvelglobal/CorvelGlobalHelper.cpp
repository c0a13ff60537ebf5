/*
 * Answers which companion components are present by testing device identifiers against patterns or
 * a caller's predicate. The asynchronous calls queue their synchronous counterparts on the thread
 * pool, and these all take their devices from GetDevices, which keeps the last enumerated list
 * behind a mutex. The single-device questions end in IsDeviceInstalledSync and stop at the first
 * match, while the install state collects flags over the list.
 */
#include "bridge/sdks/corvelglobal/CorvelGlobalHelper.h"

#include <stdexcept>
#include <string>

#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"

namespace Qx::Bridge::SDKs::CorvelGlobalSdk {

namespace {

template <class F>
auto OnPool(F&& body) {
    return ::Velmo::Platform::ThreadPool::Default().Run(std::forward<F>(body));
}

}  // namespace

CorvelGlobalHelper::CorvelGlobalHelper() : CorvelGlobalHelper(std::make_shared<Access::DataAccess>()) {}

CorvelGlobalHelper::CorvelGlobalHelper(std::shared_ptr<Access::IDataAccess> dataAccess)
    : dataAccess_(std::move(dataAccess)) {
    // Tests the member, since the parameter has been moved from and is empty by now.
    if (!dataAccess_) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("dataAccess"));
}

bool IdentifierPattern::Matches(std::string_view id) const {
    if (!id.starts_with(Prefix)) return false;
    std::string_view rest = id.substr(Prefix.size());
    // With prefix "ACPI\QXIC000" and set "C3", the identifier "ACPI\QXIC000C\1" leaves "C\1" and
    // passes; the bare prefix leaves nothing and fails.
    if (!NextOneOf.empty()) {
        if (rest.empty() || NextOneOf.find(rest.front()) == std::string_view::npos) return false;
        rest.remove_prefix(1);
    }
    if (Tail.empty()) return true;
    // The tail may start anywhere before the first line feed; it holds none itself.
    return rest.substr(0, rest.find('\n')).find(Tail) != std::string_view::npos;
}

Access::DeviceList CorvelGlobalHelper::GetDevices(bool refreshCache) {
    if (!refreshCache) {
        std::lock_guard lock(cacheMutex_);
        // Tests whether a list was stored, not whether it has devices, so an empty list also
        // counts as cached.
        if (devices_) return *devices_;
    }
    // Two callers may both enumerate; the list of the last one to finish stays.
    Access::DeviceList devices = dataAccess_->GetDevices();
    std::lock_guard lock(cacheMutex_);
    devices_ = devices;
    return devices;
}

CorvelInstallState CorvelGlobalHelper::GetCorvelInstallStateSync(bool refreshCache) {
    const auto devices = GetDevices(refreshCache);
    std::array<bool, ComponentPatterns.size()> found{};
    // Counts the patterns still unmatched, so the scan can end before the last device once each
    // has been found.
    std::size_t remaining = found.size();
    for (const auto& device : devices) {
        if (remaining == 0) break;
        for (std::size_t i = 0; i < found.size(); ++i) {
            // A pattern already found is skipped; otherwise a second matching device would lower
            // the count again.
            if (!found[i] && ComponentPatterns[i].Pattern.Matches(device->Id())) {
                found[i] = true;
                --remaining;
            }
        }
    }
    CorvelInstallState state = CorvelInstallState::None;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i]) state |= ComponentPatterns[i].Flag;
    return state;
}

bool CorvelGlobalHelper::IsDeviceInstalledSync(const DevicePredicate& predicate, bool refreshCache) {
    // Checked before the list is fetched, so an empty predicate neither enumerates nor touches the
    // cache.
    if (!predicate) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("predicate"));
    for (const auto& device : GetDevices(refreshCache))
        if (predicate(*device)) return true;
    return false;
}

bool CorvelGlobalHelper::IsDeviceInstalledByIdSync(const IdentifierPattern& pattern, bool refreshCache) {
    // Capturing by reference is enough because the predicate is used only until this call returns.
    return IsDeviceInstalledSync([&pattern](const Data::IDeviceData& d) { return pattern.Matches(d.Id()); },
                                 refreshCache);
}

bool CorvelGlobalHelper::IsDeviceInstalledByIdSync(const std::regex& regex, bool refreshCache) {
    // Searches anywhere in the identifier, so an expression meant for its start must say so with
    // "^".
    return IsDeviceInstalledSync([&regex](const Data::IDeviceData& d) { return std::regex_search(d.Id(), regex); },
                                 refreshCache);
}

std::future<CorvelInstallState> CorvelGlobalHelper::GetCorvelInstallState(bool refreshCache) {
    return OnPool([this, refreshCache] { return GetCorvelInstallStateSync(refreshCache); });
}

std::future<bool> CorvelGlobalHelper::IsCorvelDriverInstalled(bool refreshCache) {
    // The accessor returns an IdentifierPattern, so this picks the plain string overload, not the
    // std::regex one.
    return IsDeviceInstalledById(corvelDriverHwidRegex(), refreshCache);
}

std::future<bool> CorvelGlobalHelper::IsCorvelServicesInstalled(bool refreshCache) {
    return IsDeviceInstalledById(corvelCompRegex(), refreshCache);
}

std::future<bool> CorvelGlobalHelper::IsQxAnalyticsServiceInstalled(bool refreshCache) {
    return IsDeviceInstalledById(qxAnalyticsCompRegex(), refreshCache);
}

std::future<bool> CorvelGlobalHelper::IsDeviceInstalledById(IdentifierPattern pattern, bool refreshCache) {
    // The pattern is copied because the call returns before the task is done. The copy holds only
    // views, so the texts behind them must last until the future is ready.
    return OnPool([this, pattern, refreshCache] { return IsDeviceInstalledByIdSync(pattern, refreshCache); });
}

std::future<bool> CorvelGlobalHelper::IsDeviceInstalledById(std::regex regex, bool refreshCache) {
    return OnPool(
        [this, regex = std::move(regex), refreshCache] { return IsDeviceInstalledByIdSync(regex, refreshCache); });
}

std::future<bool> CorvelGlobalHelper::IsDeviceInstalled(DevicePredicate predicate, bool refreshCache) {
    // An empty predicate is not rejected here; the check runs inside the task.
    return OnPool([this, predicate = std::move(predicate), refreshCache] {
        return IsDeviceInstalledSync(predicate, refreshCache);
    });
}

}  // namespace Qx::Bridge::SDKs::CorvelGlobalSdk
