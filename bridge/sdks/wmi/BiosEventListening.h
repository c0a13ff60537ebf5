#pragma once
// BIOS event listening over the WMI service: a registration command (4) that runs, pushing each BIOS
// event to its progress callback as text, until the registration is removed (command 8).
//
// WMIHelper::StartBiosEventListeningAsync<T>(callback, filterEvent) opens on the calling thread (a failed
// open fails the future with "Unable to connect to Server" and the open's status, logged at Error), runs
// the command on the pool and completes when the service ends it: with its "result" as T, or with an
// HsaClientException carrying a non-zero status and its table text (logged at Warning). The callback runs
// on the client's thread while the command runs, once per event text.
#include <cstdint>
#include <future>
#include <string>
#include <string_view>

#include "bridge/JsonUtils.h"
#include "bridge/RpcClient.h"
#include "bridge/RpcClientUtil.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/wmi/WMIService.h"
#include "platform/core/ThreadPool.h"

namespace Qx::Bridge::Client::SDKs::WMISDK {

namespace Detail {
inline constexpr std::string_view StartListeningName = "StartBiosEventListeningAsync";

// The message of the filter, after opening the connection; throws the open's HsaClientException.
std::string BeginListening(std::int32_t filterEvent);
// Runs the registration until the service ends it; throws the HsaClientException of a non-zero status.
RpcClientResult Listen(const std::string& message, const RpcProgressCallback& callback);
}  // namespace Detail

template <class T>
struct StartBiosEventListeningCommand {
    std::future<T> operator()(RpcProgressCallback callback, std::int32_t filterEvent = 0) const {
        try {
            std::string message = Detail::BeginListening(filterEvent);
            return ::Velmo::Platform::ThreadPool::Default().Run(
                [message = std::move(message), callback = std::move(callback)] {
                    return Read(Detail::Listen(message, callback));
                });
        } catch (...) {
            return Utils::FailedFuture<T>(std::current_exception());
        }
    }

    T Run(const RpcProgressCallback& callback, std::int32_t filterEvent = 0) const {
        return Read(Detail::Listen(Detail::BeginListening(filterEvent), callback));
    }

private:
    static T Read(const RpcClientResult& result) {
        return Utils::JsonUtils::GetResultFromResponse<T>(&ServiceSdk<WMIService>::logger(), Detail::StartListeningName,
                                                          result);
    }
};

}  // namespace Qx::Bridge::Client::SDKs::WMISDK
