/*
 * Sends lists of BIOS settings and forwards the raw operations. A list moves into a thread-pool
 * task that sends its settings one by one and collects a line for each, while the raw operations
 * pass their arguments to the header's rows and return the future unchanged.
 */
#include "bridge/sdks/wmi/WMIHelper.h"

#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"

namespace Qx::Bridge::Client::SDKs::WMISDK {

using Sdk = ServiceSdk<WMIService>;

namespace Detail {

std::vector<std::string> SetBiosSettings(const BiosSettingList& settingList,
                                         const std::optional<std::string>& password) {
    std::vector<std::string> results;
    for (const auto& [name, value] : settingList) {
        // Run blocks until the service answers, which keeps the settings in order. The returned
        // code is not examined, so a non-zero one is just reported and the loop goes on; an
        // exception ends the loop and discards the lines collected so far.
        std::int32_t code = SetBiosSettingCommand::One.Run(name, value, password);
        results.push_back(name + ", " + value + " : Return code = " + ::Velmo::Platform::Text::Int(code));
    }
    return results;
}

}  // namespace Detail

std::future<std::vector<std::string>> SetBiosSettingCommand::operator()(BiosSettingList settingList,
                                                                        std::optional<std::string> password) const {
    // The task owns the list and the password, because the caller's call has returned by the time
    // it may run.
    return ::Velmo::Platform::ThreadPool::Default().Run(
        [settingList = std::move(settingList), password = std::move(password)] {
            return Detail::SetBiosSettings(settingList, password);
        });
}

std::future<RpcClientResult> WMIHelper::GetWmiClassObjectTextAsync(RpcProgressCallback callback,
                                                                   std::optional<std::string> wmiClass,
                                                                   std::optional<std::string> filter,
                                                                   std::optional<std::string> wmiNamespace) {
    return ClassObjectText(std::move(callback), std::move(wmiClass), std::move(filter), std::move(wmiNamespace));
}

std::future<RpcClientResult> WMIHelper::RegisterBiosWmiEventNotificationAsync(RpcProgressCallback callback,
                                                                              std::int32_t filterEvent) {
    return RawRegistration(std::move(callback), filterEvent);
}

std::future<RpcClientResult> WMIHelper::UnregisterBiosWmiEventNotificationAsync(std::int32_t filterEvent) {
    // The row takes a progress callback, but this form offers its caller none, so it passes an
    // empty one.
    return RawUnregistration({}, filterEvent);
}

void WMIHelper::CloseWMIConnection() { Sdk::CloseRPCConnection(); }

}  // namespace Qx::Bridge::Client::SDKs::WMISDK
