#pragma once
// The generic command runner every service SDK sends its commands through: open the endpoint's client if
// needed, execute one command of one service module with a request text, and hand back the reply's
// "result" member as a T, or fail with an HsaClientException that carries the failing status.
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/HsaEventSource.h"
#include "bridge/JsonUtils.h"
#include "bridge/RpcClient.h"
#include "bridge/UtilHelper.h"
#include "platform/core/ThreadPool.h"

namespace Qx::Bridge::Client::Utils {

// A future that has already failed with the exception.
template <class T>
std::future<T> FailedFuture(std::exception_ptr error) {
    std::promise<T> promise;
    promise.set_exception(std::move(error));
    return promise.get_future();
}

class RpcClientUtil {
public:
    // Caller name of every log line and exception the runner makes.
    static constexpr std::string_view MethodName = "RunCustomCapabilityCommandAsync";

    // The argument checks and the open run on the calling thread; the command and the reading of its reply
    // on the thread pool. Never throws: every failure, those of the checks and the open included, fails
    // the returned future (then already failed when the call returns).
    template <class T>
    static std::future<T> RunCustomCapabilityCommandAsync(
        std::shared_ptr<RpcClient> client, const UtilHelper* utilHelper, Logging::IHsaEventSource* logger,
        std::string serviceName, std::string message, std::uint32_t command,
        std::string resultJsonName = std::string(RpcClientConstants::ResultJsonName)) {
        try {
            BeginCommand(client.get(), utilHelper);
            return ::Velmo::Platform::ThreadPool::Default().Run([client = std::move(client), utilHelper, logger,
                                                                 serviceName = std::move(serviceName),
                                                                 message = std::move(message), command,
                                                                 resultJsonName = std::move(resultJsonName)] {
                return FinishCommand<T>(*client, *utilHelper, logger, serviceName, message, command, resultJsonName);
            });
        } catch (...) {
            return FailedFuture<T>(std::current_exception());
        }
    }

    // The same on the calling thread: the synchronous core that work already running on the pool calls.
    // Throws HsaClientException.
    template <class T>
    static T RunCustomCapabilityCommand(const std::shared_ptr<RpcClient>& client, const UtilHelper* utilHelper,
                                        Logging::IHsaEventSource* logger, std::string_view serviceName,
                                        std::string_view message, std::uint32_t command,
                                        std::string_view resultJsonName = RpcClientConstants::ResultJsonName) {
        BeginCommand(client.get(), utilHelper);
        return FinishCommand<T>(*client, *utilHelper, logger, serviceName, message, command, resultJsonName);
    }

    // What runs before the first wait: a null client or utilHelper fails with the null-argument text
    // (nothing logged); a failed open with "Unable to connect to Server" and the open's status (logged at
    // Error). Throws HsaClientException.
    static void BeginCommand(RpcClient* client, const UtilHelper* utilHelper);

    // Runs the command; a non-zero status fails with the status's text (the connection text when it has
    // none) and the status as code, logged at Warning. Returns the status-0 result.
    static RpcClientResult ExecuteCommand(RpcClient& client, const UtilHelper& utilHelper, std::string_view serviceName,
                                          std::string_view message, std::uint32_t command);

    // The part after BeginCommand: the command and the reading of its reply. Throws HsaClientException.
    template <class T>
    static T FinishCommand(RpcClient& client, const UtilHelper& utilHelper, Logging::IHsaEventSource* logger,
                           std::string_view serviceName, std::string_view message, std::uint32_t command,
                           std::string_view resultJsonName) {
        auto result = ExecuteCommand(client, utilHelper, serviceName, message, command);
        return JsonUtils::GetResultFromResponse<T>(logger, MethodName, result, resultJsonName);
    }
};

}  // namespace Qx::Bridge::Client::Utils
