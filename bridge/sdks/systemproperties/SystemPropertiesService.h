#pragma once
// The declaration of the "SystemPropertiesService" module and the shapes of its commands.
//
// Questions (Query): Op(args...) builds the request, opens the connection on the calling thread, and runs
// the command and the reading of its "result" object on the thread pool; Op.Run(args...) is the
// synchronous core. Failures are the generic runner's HsaClientExceptions; a "result" that is missing or
// has a member that does not convert fails as the operation's own reading of the value (an
// HsaClientException with the reader's message, logged under the operation's name).
//
// Registrations (Registration, Unregistration): Op(args...) opens the connection and writes the request
// on the calling thread (an unregistration also removes the parameters an older service does not know),
// then sends it on the pool and completes when the service answered; the reply text is not read. A failed
// open fails with "Unable to connect to Server" and the open's status, a failed command with this SDK's
// text for its status; nothing is logged (the declaration SystemPropertiesDirect).
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "bridge/HsaEventSource.h"
#include "bridge/RpcClient.h"
#include "bridge/RpcClientUtil.h"
#include "bridge/ServerInfo.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/systemproperties/SystemPropertiesEnums.h"
#include "bridge/sdks/systemproperties/SystemPropertiesJsonObjects.h"

namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK {

inline constexpr ServiceDeclaration SystemPropertiesService{
    .ServiceName = "SystemPropertiesService",
    .Endpoint = RpcClient::SysInfoEndpoint,
    .EventSource = &EventSourceOf<Logging::SystemInformationEventSource>,
    .ErrorMessages = &Enums::SystemPropertiesServiceErrors::ErrorMessages,
    .DefaultMessage = Constants::EmptyRequest,
};

// The registrations and the connection's own operations: a failed open or command raises the
// HsaClientException with its status, and nothing is logged.
inline constexpr ServiceDeclaration SystemPropertiesDirect =
    SystemPropertiesService.With({.Open = Reported::Raised, .Status = Reported::Raised});

namespace Detail {

using Sdk = ServiceSdk<SystemPropertiesService>;
using Direct = ServiceSdk<SystemPropertiesDirect>;

// Opens the shared connection; a failure throws HsaClientException("Unable to connect to Server") with the
// open's status, unlogged.
inline void OpenConnection() { Direct::Open(); }
// The version the service reported at the last open, after opening; absent when it reported none.
inline std::optional<Version> GetVersion() { return Direct::ServerVersion(); }
// For a service older than 1.21: the request without "delayDeliverySec" in its "commandParams". Throws
// HsaClientException when the service reported no version (it cannot be compared).
std::string RemoveOptionalParameters(const std::string& request);

// What a registration sends: the event, its action and the parameter object narrowed to that action.
inline JsonObjects::PowerEventRequest MakeRequest(Enums::PowerEvent powerEvent, Enums::EventAction eventAction,
                                                  JsonObjects::CommandParameter commandParams) {
    return {powerEvent, eventAction, JsonObjects::CommandFactory::Create(eventAction, std::move(commandParams))};
}
inline JsonObjects::CorvelEventRequest MakeRequest(Enums::CorvelEvent corvelEvent,
                                                   Enums::CorvelEventAction corvelEventAction,
                                                   JsonObjects::CommandParameter commandParams) {
    return {corvelEvent, corvelEventAction,
            JsonObjects::CommandFactory::Create(corvelEventAction, std::move(commandParams))};
}
inline JsonObjects::RegisterAppPackageEventRequest MakeRequest(Enums::PackageCatalogEvent catalogEvent,
                                                               Enums::PackageCatalogEventAction catalogEventAction,
                                                               JsonObjects::Text packageFamilyName,
                                                               JsonObjects::CommandParameter catalogActionParams) {
    return {catalogEvent, catalogEventAction, std::move(packageFamilyName),
            JsonObjects::CommandFactory::Create(catalogEventAction, std::move(catalogActionParams))};
}

// Reads one member of a reply record: Field<&IsUwpInstalledResponse::Installed>.
template <class M>
struct MemberOf;
template <class R, class V>
struct MemberOf<V R::*> {
    using Record = R;
    using Value = V;
};
template <auto Member>
typename MemberOf<decltype(Member)>::Value ReadField(const ::Velmo::Platform::Json& result) {
    return MemberOf<decltype(Member)>::Record::FromJson(result).*Member;
}

}  // namespace Detail

template <auto Member>
inline constexpr auto Field = &Detail::ReadField<Member>;

// A command without parameters sends Constants::EmptyRequest.
struct NoRequest {};

template <auto Read, class Request = NoRequest>
struct Query {
    using Value = std::decay_t<std::invoke_result_t<decltype(Read), const ::Velmo::Platform::Json&>>;

    std::uint32_t Id;
    std::string_view Operation;  // the name a failure of reading the reply carries
    bool OpensFirst = false;     // opens the connection itself before the runner does (an unlogged failure)

    template <class E>
    constexpr Query(E id, std::string_view operation, bool opensFirst = false)
        : Id(CommandId(id)), Operation(operation), OpensFirst(opensFirst) {}

    template <class... A>
    std::future<Value> operator()(A&&... args) const {
        try {
            std::string message = Begin(std::forward<A>(args)...);
            return Detail::Sdk::RunAsync<Utils::JsonObject>(Id, std::move(message), Operation, &ReadResult);
        } catch (...) {
            return Utils::FailedFuture<Value>(std::current_exception());
        }
    }

    template <class... A>
    Value Run(A&&... args) const {
        return Detail::Sdk::Run<Utils::JsonObject>(Id, Begin(std::forward<A>(args)...), Operation, &ReadResult);
    }

private:
    template <class... A>
    std::string Begin(A&&... args) const {
        if (OpensFirst) Detail::OpenConnection();
        if constexpr (std::is_same_v<Request, NoRequest>) {
            static_assert(sizeof...(A) == 0, "this command takes no arguments");
            return std::string(Constants::EmptyRequest);
        } else {
            return JsonObjects::Serialize(Request{std::forward<A>(args)...}.ToJson());
        }
    }

    // A missing "result" reads as null, which is no record.
    static Value ReadResult(Utils::JsonObject result) { return Read(result.Value); }
};

// A registration: one command, answered by its status.
template <class Request, bool Unregister = false>
struct Registration {
    std::uint32_t Id;

    template <class E>
    constexpr explicit Registration(E id) : Id(CommandId(id)) {}

    template <class... A>
    std::future<void> operator()(A&&... args) const {
        std::string message;
        try {
            message = Begin(std::forward<A>(args)...);
        } catch (...) {
            return Utils::FailedFuture<void>(std::current_exception());
        }
        return Detail::Direct::RunAsync<RpcClientResult>(
            Invocation{Id, message}, [id = Id, message](const RpcClientResult&) { Again(id, message); });
    }

    template <class... A>
    void Run(A&&... args) const {
        std::string message = Begin(std::forward<A>(args)...);
        Detail::Direct::Run<RpcClientResult>(Invocation{Id, message});
        Again(Id, message);
    }

private:
    template <class... A>
    static std::string Begin(A&&... args) {
        Detail::OpenConnection();
        Request request = Detail::MakeRequest(std::forward<A>(args)...);
        std::string message = JsonObjects::Serialize(request.ToJson());
        if constexpr (Unregister) message = Detail::RemoveOptionalParameters(message);
        return message;
    }

    // An unregistration is sent twice when the first one succeeds; the second answer is not examined.
    static void Again(std::uint32_t id, const std::string& message) {
        if constexpr (Unregister) {
            try {
                Detail::Direct::Run<RpcClientResult>(Invocation{id, message});
            } catch (...) {}
        }
    }
};

template <class Request>
using Unregistration = Registration<Request, true>;

}  // namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK
