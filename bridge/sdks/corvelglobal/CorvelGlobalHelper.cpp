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
    if (!dataAccess_) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("dataAccess"));
}

const std::array<std::regex, 3>& CorvelGlobalHelper::Patterns() {
    static const std::array<std::regex, 3> patterns{
        std::regex(std::string(ComponentPatterns[0].Pattern)),
        std::regex(std::string(ComponentPatterns[1].Pattern)),
        std::regex(std::string(ComponentPatterns[2].Pattern)),
    };
    return patterns;
}

Access::DeviceList CorvelGlobalHelper::GetDevices(bool refreshCache) {
    if (!refreshCache) {
        std::lock_guard lock(cacheMutex_);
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
    const auto& patterns = Patterns();
    std::array<bool, ComponentPatterns.size()> found{};
    std::size_t remaining = found.size();
    for (const auto& device : devices) {
        if (remaining == 0) break;
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (!found[i] && std::regex_search(device->Id(), patterns[i])) {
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
    if (!predicate) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("predicate"));
    for (const auto& device : GetDevices(refreshCache))
        if (predicate(*device)) return true;
    return false;
}

bool CorvelGlobalHelper::IsDeviceInstalledByIdSync(const std::regex& regex, bool refreshCache) {
    return IsDeviceInstalledSync([&regex](const Data::IDeviceData& d) { return std::regex_search(d.Id(), regex); },
                                 refreshCache);
}

std::future<CorvelInstallState> CorvelGlobalHelper::GetCorvelInstallState(bool refreshCache) {
    return OnPool([this, refreshCache] { return GetCorvelInstallStateSync(refreshCache); });
}

std::future<bool> CorvelGlobalHelper::IsCorvelDriverInstalled(bool refreshCache) {
    return IsDeviceInstalledById(corvelDriverHwidRegex(), refreshCache);
}

std::future<bool> CorvelGlobalHelper::IsCorvelServicesInstalled(bool refreshCache) {
    return IsDeviceInstalledById(corvelCompRegex(), refreshCache);
}

std::future<bool> CorvelGlobalHelper::IsQxAnalyticsServiceInstalled(bool refreshCache) {
    return IsDeviceInstalledById(qxAnalyticsCompRegex(), refreshCache);
}

std::future<bool> CorvelGlobalHelper::IsDeviceInstalledById(std::regex regex, bool refreshCache) {
    return OnPool(
        [this, regex = std::move(regex), refreshCache] { return IsDeviceInstalledByIdSync(regex, refreshCache); });
}

std::future<bool> CorvelGlobalHelper::IsDeviceInstalled(DevicePredicate predicate, bool refreshCache) {
    return OnPool([this, predicate = std::move(predicate), refreshCache] {
        return IsDeviceInstalledSync(predicate, refreshCache);
    });
}

}  // namespace Qx::Bridge::SDKs::CorvelGlobalSdk
