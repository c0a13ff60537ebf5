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
// with the operation's name (without a name, RunAsync<T>(Invocation, read), it reaches the caller as it is).
//
// What differs between SDKs is the declaration's:
// - .Failures: how a failed open and a non-zero status are reported (Utils::Reported): logged and raised as
//   the generic runner does (the default), raised without a log line, raised with the table's text alone,
//   or handed back inside the result (read the command as RpcClientResult, whose status is then the
//   open's or the command's); the caller name of log lines and exceptions; the text of a raised open
//   failure.
// - the reply: a T other than RpcClientResult is the reply's ResultJsonName member; RpcClientResult is the
//   status and the whole reply text, for an SDK that reads the reply itself.
// An SDK whose operations report differently declares each way: WMIService.With({...}). Every declaration
// uses the endpoint's shared client, which the process-wide registry keeps (an SDK whose client is its
// own, such as the programmable-key client's, keeps it itself and runs no command through this runner).
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "bridge/ErrorParser.h"
#include "bridge/HsaEventSource.h"
#include "bridge/JsonRecord.h"
#include "bridge/RpcClient.h"
#include "bridge/RpcClientUtil.h"
#include "bridge/UtilHelper.h"
#include "platform/core/ThreadPool.h"

namespace Qx::Bridge::Client::SDKs {

using Utils::FailureReporting;
using Utils::Reported;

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
    FailureReporting Failures = {};  // the generic runner's unless the SDK reports otherwise

    // The same service reported otherwise, for the operations of an SDK that report differently.
    constexpr ServiceDeclaration With(FailureReporting failures) const {
        ServiceDeclaration d = *this;
        d.Failures = failures;
        return d;
    }
};

// One command as a row or a body sends it.
struct Invocation {
    std::uint32_t Command = 0;
    std::string Message;
    RpcProgressCallback Callback = {};
};

template <class E>
constexpr std::uint32_t CommandId(E id) {
    if constexpr (std::is_enum_v<E>)
        return static_cast<std::uint32_t>(id);
    else
        return id;
}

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

    // Opens the shared connection unless it is open; a failure as the declaration reports it (0, or the
    // open's status when it is reported in the result).
    static std::int32_t Open() { return Utils::RpcClientUtil::BeginCommand(client().get(), &utilHelper(), S.Failures); }

    // Opens the connection and gives the version the service reported at the open; none when it reported
    // none, or when the open failed and the declaration reports that in the result.
    static std::optional<Version> ServerVersion() {
        if (Open() != 0) return std::nullopt;
        auto info = client()->RpcServerInfo();
        if (!info) return std::nullopt;
        return info->ServerVersion;
    }

    // The synchronous core: open, run and read the reply as T, on the calling thread.
    template <class T>
    static T Run(const Invocation& invocation) {
        const auto& c = client();
        if (std::int32_t status = Open(); status != 0) return Read<T>(RpcClientResult{status, std::nullopt});
        return Finish<T>(*c, invocation);
    }
    template <class T>
    static T Run(std::uint32_t command, std::string_view message) {
        return Run<T>(Invocation{command, std::string(message)});
    }

    // The asynchronous form: the open on the calling thread (a failure reported in the result completes the
    // future at once), the command and the reading of its reply on the pool. Never throws: every failure
    // fails the future.
    template <class T>
    static std::future<T> RunAsync(Invocation invocation) {
        return RunAsync<T>(std::move(invocation), [](T value) { return value; });
    }
    template <class T>
    static std::future<T> RunAsync(std::uint32_t command, std::string message) {
        return RunAsync<T>(Invocation{command, std::move(message)});
    }

    // An operation that turns the runner's value into its result with `read` (on the pool for the
    // asynchronous form). A failure of `read` reaches the caller as it is.
    template <class T, class F>
    static auto RunAsync(Invocation invocation, F read) -> std::future<std::invoke_result_t<F&, T>> {
        using R = std::invoke_result_t<F&, T>;
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        Start<T>(std::move(invocation), [promise, read = std::move(read)](std::future<T> value) mutable {
            Utils::Settle(*promise, [&] { return read(value.get()); });
        });
        return future;
    }

    template <class T, class F>
    static auto Run(const Invocation& invocation, F read) {
        return read(Run<T>(invocation));
    }

    // The same, with a failure of `read` becoming utilHelper().GenerateException(operation, its message, it
    // as inner exception), logged at Warning; the runner's own failures pass unchanged.
    template <class T, class F>
    static auto RunAsync(std::uint32_t command, std::string message, std::string_view operation, F read)
        -> std::future<std::invoke_result_t<F&, T>> {
        return RunAsync<T>(Invocation{command, std::move(message)},
                           [operation, read = std::move(read)](T value) mutable {
                               return Wrapped(operation, read, std::move(value));
                           });
    }
    template <class T, class F>
    static auto Run(std::uint32_t command, std::string_view message, std::string_view operation, F read) {
        return Wrapped(operation, read, Run<T>(command, message));
    }

    // The core of the asynchronous forms: hands the outcome, a ready future of T, to `done` where the
    // command ends (on the pool), or on the calling thread when it ended before (a failed open).
    template <class T>
    static void Start(Invocation invocation, const std::function<void(std::future<T>)>& done) {
        std::future<T> outcome;
        try {
            auto c = client();
            std::int32_t status = Open();
            if (status == 0) {
                ::Velmo::Platform::ThreadPool::Default().Submit(
                    [c = std::move(c), invocation = std::move(invocation), done] {
                        done(Utils::CompletedFuture([&] { return Finish<T>(*c, invocation); }));
                    });
                return;
            }
            outcome = Utils::CompletedFuture([&] { return Read<T>(RpcClientResult{status, std::nullopt}); });
        } catch (...) {  // the open failed, or the first use of the static state did (no package identity)
            outcome = Utils::FailedFuture<T>(std::current_exception());
        }
        done(std::move(outcome));
    }

private:
    static_assert(S.Failures.Open != Reported::TableText, "an open has no table text");

    // The reply as T: RpcClientResult as it came, any other T the reply's result member.
    template <class T>
    static T Read(const RpcClientResult& result) {
        static_assert(std::is_same_v<T, RpcClientResult> ||
                          (S.Failures.Open != Reported::InResult && S.Failures.Status != Reported::InResult),
                      "a status handed back in the result is read as the RpcClientResult");
        if constexpr (std::is_same_v<T, RpcClientResult>)
            return result;
        else
            return Utils::JsonUtils::GetResultFromResponse<T>(&logger(), S.Failures.Caller, result, S.ResultJsonName);
    }

    template <class T>
    static T Finish(RpcClient& c, const Invocation& invocation) {
        return Read<T>(Utils::RpcClientUtil::ExecuteCommand(c, utilHelper(), S.ServiceName, invocation.Message,
                                                            invocation.Command, S.Failures, invocation.Callback));
    }

    template <class F, class T>
    static auto Wrapped(std::string_view operation, F& read, T value) {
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

// A command that sends a fixed message and reads its result as T.
template <const ServiceDeclaration& S, class T>
struct Command {
    std::uint32_t Id;
    std::string_view Message;

    template <class E>
    constexpr Command(E id, std::string_view message = S.DefaultMessage) : Id(CommandId(id)), Message(message) {}

    std::future<T> operator()() const { return ServiceSdk<S>::template RunAsync<T>(Id, std::string(Message)); }
    T Run() const { return ServiceSdk<S>::template Run<T>(Id, Message); }
};

// The message a request is sent as: a record with ToJson() as compact JSON, a type with ToMessage() as it is.
template <class Request>
std::string MessageOf(const Request& request) {
    if constexpr (requires { request.ToMessage(); })
        return std::string(request.ToMessage());
    else
        return JsonRecord::Serialize(request.ToJson());
}

// A request command during which the service pushes texts (progress, events) to the caller's callback:
// Op(callback, args...) builds Request(args...) on the calling thread (a validation failure fails the
// future) and sends it as MessageOf gives it. The callback runs on the client's thread while the command
// runs.
template <const ServiceDeclaration& S, class T, class Request>
struct ProgressCommand {
    std::uint32_t Id;

    template <class E>
    constexpr explicit ProgressCommand(E id) : Id(CommandId(id)) {}

    template <class... A>
    std::future<T> operator()(RpcProgressCallback callback, A&&... args) const {
        Invocation invocation{Id, {}, std::move(callback)};
        try {
            invocation.Message = MessageOf(Request(std::forward<A>(args)...));
        } catch (...) {
            return Utils::FailedFuture<T>(std::current_exception());
        }
        return ServiceSdk<S>::template RunAsync<T>(std::move(invocation));
    }
    template <class... A>
    T Run(RpcProgressCallback callback, A&&... args) const {
        return ServiceSdk<S>::template Run<T>(
            Invocation{Id, MessageOf(Request(std::forward<A>(args)...)), std::move(callback)});
    }
};

// A command whose message is a request record made from the call's arguments: Op(args...).
template <const ServiceDeclaration& S, class T, class Request>
struct RequestCommand : private ProgressCommand<S, T, Request> {
    template <class E>
    constexpr explicit RequestCommand(E id) : ProgressCommand<S, T, Request>(id) {}

    template <class... A>
    std::future<T> operator()(A&&... args) const {
        return ProgressCommand<S, T, Request>::operator()({}, std::forward<A>(args)...);
    }
    template <class... A>
    T Run(A&&... args) const {
        return ProgressCommand<S, T, Request>::Run({}, std::forward<A>(args)...);
    }
};

}  // namespace Qx::Bridge::Client::SDKs
