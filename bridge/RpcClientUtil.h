#pragma once
// The generic command runner every service SDK sends its commands through: open the endpoint's client if
// needed, execute one command of one service module with a request text, and hand back the reply's
// "result" member as a T, or fail with an HsaClientException that carries the failing status. How a failed
// open and a failed command reach the caller is the SDK's FailureReporting; the runner's own is the
// default.
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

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

// Settles the promise with what fn gives or throws (fn runs here).
template <class R, class F>
void Settle(std::promise<R>& promise, F&& fn) {
    try {
        if constexpr (std::is_void_v<R>) {
            fn();
            promise.set_value();
        } else {
            promise.set_value(fn());
        }
    } catch (...) {
        promise.set_exception(std::current_exception());
    }
}

// A future that is ready with what fn gives or throws (fn runs here).
template <class F>
auto CompletedFuture(F&& fn) -> std::future<std::invoke_result_t<F&>> {
    std::promise<std::invoke_result_t<F&>> promise;
    Settle(promise, fn);
    return promise.get_future();
}

// How a failed open or a non-zero command status reaches the caller.
enum class Reported {
    // The runner's HsaClientException, built and logged by the SDK's UtilHelper under the caller name:
    // for an open "Unable to connect to Server" and its status, logged at Error; for a command the status's
    // text (the connection text when it has none) and the status, logged at Warning.
    Logged,
    // The same HsaClientException, logged nowhere.
    Raised,
    // For a command: an HsaClientException carrying only the SDK table's text of the status, without the
    // status; a status the table has no text for is Raised.
    TableText,
    // Nothing raised: the status comes back inside the result.
    InResult,
};

struct FailureReporting {
    Reported Open = Reported::Logged;
    Reported Status = Reported::Logged;
    // The caller name of the runner's log lines and exceptions, and of its reply reader's.
    std::string_view Caller = "RunCustomCapabilityCommandAsync";
    // When set, a raised open failure reads this text followed by the open's status in decimal, and
    // carries no status.
    std::string_view OpenFailureText = {};
};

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
    // (nothing logged); a failed open as `reporting` says (the runner's: "Unable to connect to Server" and
    // the open's status, logged at Error). Throws HsaClientException. Returns 0, or the open's status when
    // `reporting` hands it back in the result.
    static std::int32_t BeginCommand(RpcClient* client, const UtilHelper* utilHelper,
                                     const FailureReporting& reporting = {});

    // Runs the command with the callback; a non-zero status is reported as `reporting` says (the runner's:
    // the status's text, the connection text when it has none, and the status as code, logged at Warning).
    // Returns the result: status 0, unless `reporting` hands statuses back in it.
    static RpcClientResult ExecuteCommand(RpcClient& client, const UtilHelper& utilHelper, std::string_view serviceName,
                                          std::string_view message, std::uint32_t command,
                                          const FailureReporting& reporting = {},
                                          const RpcProgressCallback& callback = {});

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
