#pragma once
// A service SDK is a declaration and a table of commands:
//
//   inline constexpr ServiceDeclaration HomeInfoService{
//       .ServiceName = "HomeInfoService",
//       .Endpoint = RpcClient::AppHelperEndpoint,
//       .EventSource = &EventSourceOf<SystemInformationEventSource>,  // may differ from the endpoint's
//       .ErrorMessages = &HomeInfoServiceErrors::ErrorMessages,
//       .DefaultMessage = "",                                     // what a command without parameters sends
//   };
//   static constexpr Command<HomeInfoService, std::int32_t> GetCPUUsageAsync{HomeInfoCommands::GetCpuUsage};
//   static constexpr RequestCommand<FileSystemService, bool, CheckPathExistsRequest> CheckPathExistsAsync{
//       FileSystemCommands::CheckPathExists};
//
// GetCPUUsageAsync() runs the command through the generic runner and gives a std::future<std::int32_t>;
// GetCPUUsageAsync.Run() is the synchronous core, for work that already runs on the pool. A request
// command builds Request(args...) on the calling thread (a validation failure fails the future) and sends
// request.ToJson() as compact JSON. Only an operation that post-processes its reply needs a body: it calls
// ServiceSdk<S>::RunAsync<T>(id, message, "ReadString", read), where `read` turns the runner's T into the
// result on the pool; the runner's failures reach the caller unchanged, a failure of `read` is re-raised
// with the operation's name.
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "bridge/ErrorParser.h"
#include "bridge/HsaEventSource.h"
#include "bridge/RpcClient.h"
#include "bridge/RpcClientUtil.h"
#include "bridge/UtilHelper.h"

namespace Qx::Bridge::Client::SDKs {

// The event source of a declaration: EventSourceOf<SystemInformationEventSource>.
template <class Source>
Logging::IHsaEventSource& EventSourceOf() {
    return Source::Log();
}

struct ServiceDeclaration {
    std::string_view ServiceName;                 // the service module named in every command
    std::string_view Endpoint;                    // the endpoint that hosts it
    Logging::IHsaEventSource& (*EventSource)();   // the SDK's event source
    const Error::ErrorTable& (*ErrorMessages)();  // the SDK's error table
    std::string_view DefaultMessage = "{}";       // the message of a command without parameters
    std::string_view ResultJsonName = Utils::RpcClientConstants::ResultJsonName;
};

// The static state of one SDK, made once on first use and kept for the process: the endpoint's shared
// client, the SDK's event source, and a UtilHelper over that source and the SDK's table.
template <const ServiceDeclaration& S>
class ServiceSdk {
public:
    static const std::shared_ptr<RpcClient>& client() {
        static const std::shared_ptr<RpcClient> c = RpcClient::GetClientForEndpoint(S.Endpoint);
        return c;
    }
    static Logging::IHsaEventSource& logger() { return S.EventSource(); }
    static const Utils::UtilHelper& utilHelper() {
        static const Utils::UtilHelper* helper = new Utils::UtilHelper(&S.EventSource(), &S.ErrorMessages());
        return *helper;
    }

    // Closes the endpoint's client, which every SDK on the endpoint shares; the next command opens it again.
    static void CloseRPCConnection() { client()->CloseConnection(); }

    template <class T>
    static std::future<T> RunAsync(std::uint32_t command, std::string message) {
        try {
            return Utils::RpcClientUtil::RunCustomCapabilityCommandAsync<T>(
                client(), &utilHelper(), &logger(), std::string(S.ServiceName), std::move(message), command,
                std::string(S.ResultJsonName));
        } catch (...) {  // the first use of the static state failed (no package identity)
            return Utils::FailedFuture<T>(std::current_exception());
        }
    }

    template <class T>
    static T Run(std::uint32_t command, std::string_view message) {
        return Utils::RpcClientUtil::RunCustomCapabilityCommand<T>(client(), &utilHelper(), &logger(), S.ServiceName,
                                                                   message, command, S.ResultJsonName);
    }

    // An operation that post-processes the runner's value with `read` (on the pool for the asynchronous
    // form). A failure of `read` becomes utilHelper().GenerateException(operation, its message, it as inner
    // exception), logged at Warning; the runner's own failures pass unchanged.
    template <class T, class F>
    static auto RunAsync(std::uint32_t command, std::string message, std::string_view operation, F read)
        -> std::future<std::invoke_result_t<F&, T>> {
        using R = std::invoke_result_t<F&, T>;
        try {
            auto c = client();
            Utils::RpcClientUtil::BeginCommand(c.get(), &utilHelper());
            return ::Velmo::Platform::ThreadPool::Default().Run(
                [c = std::move(c), message = std::move(message), command, operation, read = std::move(read)]() mutable {
                    T value = Utils::RpcClientUtil::FinishCommand<T>(*c, utilHelper(), &logger(), S.ServiceName,
                                                                     message, command, S.ResultJsonName);
                    return Read(operation, read, std::move(value));
                });
        } catch (...) {
            return Utils::FailedFuture<R>(std::current_exception());
        }
    }
    template <class T, class F>
    static auto Run(std::uint32_t command, std::string_view message, std::string_view operation, F read) {
        return Read(operation, read, Run<T>(command, message));
    }

private:
    template <class F, class T>
    static auto Read(std::string_view operation, F& read, T value) {
        try {
            return read(std::move(value));
        } catch (...) {
            std::string message;
            try {
                throw;
            } catch (const std::exception& e) {
                message = e.what();
            } catch (...) {}
            utilHelper().GenerateException(operation, message, std::current_exception()).Throw();
        }
    }
};

template <class E>
constexpr std::uint32_t CommandId(E id) {
    if constexpr (std::is_enum_v<E>)
        return static_cast<std::uint32_t>(id);
    else
        return id;
}

// A command that sends a fixed message and reads its result as T.
template <const ServiceDeclaration& S, class T>
struct Command {
    std::uint32_t Id;
    std::string_view Message;

    template <class E>
    constexpr Command(E id, std::string_view message = S.DefaultMessage) : Id(CommandId(id)), Message(message) {}

    std::future<T> operator()() const {
        try {
            return ServiceSdk<S>::template RunAsync<T>(Id, std::string(Message));
        } catch (...) {
            return Utils::FailedFuture<T>(std::current_exception());
        }
    }
    T Run() const { return ServiceSdk<S>::template Run<T>(Id, Message); }
};

// A command whose message is a request record made from the call's arguments.
template <const ServiceDeclaration& S, class T, class Request>
struct RequestCommand {
    std::uint32_t Id;

    template <class E>
    constexpr explicit RequestCommand(E id) : Id(CommandId(id)) {}

    template <class... A>
    std::future<T> operator()(A&&... args) const {
        std::string message;
        try {
            message = Serialize(Request(std::forward<A>(args)...));
        } catch (...) {
            return Utils::FailedFuture<T>(std::current_exception());
        }
        return ServiceSdk<S>::template RunAsync<T>(Id, std::move(message));
    }
    template <class... A>
    T Run(A&&... args) const {
        return ServiceSdk<S>::template Run<T>(Id, Serialize(Request(std::forward<A>(args)...)));
    }

private:
    static std::string Serialize(const Request& request) {
        return request.ToJson().dump(-1, ' ', false, ::Velmo::Platform::Json::error_handler_t::replace);
    }
};

}  // namespace Qx::Bridge::Client::SDKs
