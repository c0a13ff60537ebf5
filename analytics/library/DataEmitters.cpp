/*
 * Sends analytics messages over a connection and turns the replies into AnalyticsResult values. A
 * request made through Connect runs on a Channel, which takes the exchange lock, opens the
 * connection, announces the app and only then runs the operation that sends the actual message.
 * RpcDataEmitter passes messages to an RPC client and reads a status from each reply, while
 * ConsoleDataEmitter prints them and gives a fixed answer. OpenAndConnect does the first steps
 * alone and leaves the connection open.
 */
#include "analytics/library/DataEmitters.h"

#include <map>
#include <stdexcept>

#include "analytics/library/ConsentRecords.h"
#include "analytics/library/MessageFormatHelper.h"
#include "bridge/RpcClient.h"
#include "platform/core/DiagnosticConsole.h"

namespace QX::Analytics {

using Qx::Bridge::Client::RpcClient;
using R = AnalyticsResult;

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The status of a message whose reply should hold `marker`: 0 when it does and the send succeeded, else
// the reply's status after a send status of 1, else the send status.
AnalyticsResult MarkedStatus(std::string_view reply, AnalyticsResult sendStatus, std::string_view marker) {
    // The marker may stand anywhere in the reply, but it does not count when the send itself
    // reported a failure.
    if (Contains(reply, marker) && sendStatus == R::Success) return R::Success;
    if (sendStatus == R::GenericError) return AnalyticsResultMethods::MessageToStatusCode(reply);
    return sendStatus;
}

// The record after `marker`: every occurrence of app name + marker removed.
std::string WithoutPrefix(std::string reply, const std::string& prefix) {
    // The search resumes at the same index because erasing moves the rest of the text there. With
    // the prefix "ab", "xababy" becomes "xaby" and then "xy".
    for (auto at = reply.find(prefix); at != std::string::npos; at = reply.find(prefix, at))
        reply.erase(at, prefix.size());
    return reply;
}

// A read that takes the text after its marker (GET_CONSENT, GET_PRIVACY_DOCUMENTS).
AnalyticsResult Read(AbstractDataEmitter& emitter, std::string_view appName, const std::string& message,
                     std::string_view marker, std::string& record) {
    // Cleared before connecting, so after a failure the caller finds an empty text and not an
    // earlier record.
    record.clear();
    return emitter.Connect(appName, [&] {
        R sendStatus = R::Success;
        std::string reply = emitter.Send(message, sendStatus);
        if (Contains(reply, marker) && sendStatus == R::Success) {
            // The reply can be moved because this branch returns and does not read it again.
            record = WithoutPrefix(std::move(reply), std::string(appName) + std::string(marker));
            return R::Success;
        }
        // Without the record marker the status may still be Success, for instance when the send
        // succeeded; the record is then empty.
        return MarkedStatus(reply, sendStatus, MessageFormatHelper::SuccessResponse);
    });
}

}  // namespace

// The lock is taken while the Channel is being built, before anything is opened. RpcDataEmitter
// uses a plain mutex for it, so an operation must not call Connect or OpenAndConnect for the same
// client: it would wait for itself.
AbstractDataEmitter::Channel::Channel(AbstractDataEmitter& emitter, std::string appName)
    : Emitter(emitter), AppName(std::move(appName)), exchange_(emitter.LockExchange()) {}

AbstractDataEmitter::Channel::~Channel() {
    // Runs before the members are destroyed, so the connection is closed while the exchange lock
    // is still held and no other exchange can slip in between.
    if (Success) Emitter.Close();  // the close's status is not reported
}

AnalyticsResult AbstractDataEmitter::Channel::Do(const Operation& operation) {
    R status = Emitter.Open();
    if (status != R::Success) return status;
    status = Emitter.SendConnect(AppName);
    if (status != R::Success) return status;  // the connection stays open
    // Set before the operation runs, so the connection is closed even if the operation fails or
    // throws.
    Success = true;
    return operation();
}

AnalyticsResult AbstractDataEmitter::Connect(std::string_view appName, const Operation& operation) {
    Channel channel(*this, std::string(appName));
    // The status is fixed before the Channel is destroyed, so closing cannot change it.
    return channel.Do(operation);
}

AnalyticsResult AbstractDataEmitter::OpenAndConnect(std::string_view appName) {
    // The lock ends with this call, but the connection does not: no Channel is used, so nothing
    // here closes it.
    auto exchange = LockExchange();
    R status = Open();
    if (status != R::Success) return status;
    return SendConnect(appName);
}

AnalyticsResult AbstractDataEmitter::SendConnect(std::string_view appName) {
    R sendStatus = R::Success;
    std::string reply = Send(MessageFormatHelper::FormatConnectAppMessage(appName), sendStatus);
    // Here the send status alone decides; unlike the requests below, no marker is looked for in
    // the reply.
    if (sendStatus == R::Success) return R::Success;
    if (sendStatus == R::GenericError) return AnalyticsResultMethods::MessageToStatusCode(reply);
    return sendStatus;
}

AnalyticsResult AbstractDataEmitter::SendRegistration(std::string_view appName,
                                                      const std::vector<std::string>& registrationClasses) {
    return Connect(appName, [&] {
        // Stops at the first registration that fails: the ones before it have been sent, the ones
        // after it are not. An empty list still connects and gives Success.
        for (const auto& registration : registrationClasses) {
            R sendStatus = R::Success;
            std::string reply =
                Send(MessageFormatHelper::FormatRegisterDataclassMessage(appName, registration), sendStatus);
            R status = AnalyticsResultMethods::MessageToStatusCode(reply);
            if (status != R::Success) return status;
        }
        return R::Success;
    });
}

AnalyticsResult AbstractDataEmitter::SendEvents(std::string_view appName, std::string_view events) {
    return Connect(appName, [&] {
        R sendStatus = R::Success;
        std::string reply = Send(MessageFormatHelper::FormatSendEventsMessage(appName, events), sendStatus);
        // A reply with the success marker hands on the send status; without the marker, the status
        // is read from the reply's text.
        if (Contains(reply, MessageFormatHelper::SuccessResponse)) return sendStatus;
        return AnalyticsResultMethods::MessageToStatusCode(reply);
    });
}

AnalyticsResult AbstractDataEmitter::SetConsent(std::string_view appName,
                                                const Consent::ProcessingPermissions& permissions) {
    return Connect(appName, [&] {
        R sendStatus = R::Success;
        std::string reply = Send(MessageFormatHelper::FormatSetConsentMessage(appName, permissions), sendStatus);
        return MarkedStatus(reply, sendStatus, MessageFormatHelper::SuccessResponse);
    });
}

AnalyticsResult AbstractDataEmitter::GetConsent(std::string_view appName, std::string& consentObjectString) {
    return Read(*this, appName, MessageFormatHelper::FormatGetConsentMessage(appName),
                MessageFormatHelper::ConsentRecordResponse, consentObjectString);
}

AnalyticsResult AbstractDataEmitter::GetPrivacyDocuments(std::string_view appName, std::string& documents) {
    return Read(*this, appName, MessageFormatHelper::FormatGetPrivacyDocumentsMessage(appName),
                MessageFormatHelper::PrivacyDocumentsResponse, documents);
}

RpcDataEmitter::RpcDataEmitter() : RpcDataEmitter(RpcClient::GetClientForEndpoint(RpcClient::AnalyticsEndpoint)) {}

// A null client is accepted: the default endpoint name is used, and Open then fails. The name is
// read from the client before it is moved away, which relies on rpcEndpointName_ being declared
// before rpcClient_, since members are initialized in declaration order.
RpcDataEmitter::RpcDataEmitter(std::shared_ptr<RpcClient> client)
    : rpcEndpointName_(client ? client->Endpoint() : std::string(RpcClient::AnalyticsEndpoint)),
      rpcClient_(std::move(client)) {}

AnalyticsResult RpcDataEmitter::Open() {
    if (!rpcClient_) return R::GenericError;
    std::int32_t status = rpcClient_->OpenConnection();
    if (status == 0) return R::Success;
    // Only 5 keeps a status of its own; other nonzero values become GenericError.
    return status == 5 ? R::RPCAccessDenied : R::GenericError;
}

AnalyticsResult RpcDataEmitter::Close() {
    if (!rpcClient_) return R::GenericError;
    return rpcClient_->CloseConnection() == 0 ? R::Success : R::GenericError;
}

std::string RpcDataEmitter::Send(std::string_view pMessage, AnalyticsResult& sendErrorCode) {
    sendErrorCode = R::Success;
    // Opens the connection itself, so Send also works outside a Channel. This also catches a null
    // client before it is used below. The reason for a failed open is not passed on: even
    // RPCAccessDenied comes out as GenericError.
    if (Open() != R::Success) {
        sendErrorCode = R::GenericError;
        return {};
    }
    std::optional<std::string> result;
    if (rpcClient_->ExecuteCommand(ServiceModule, Command, pMessage, result) != 0) {
        sendErrorCode = AnalyticsResultMethods::MessageToStatusCode("");
        return {};
    }
    // A command that succeeds without a result is treated as an empty reply.
    std::string reply = result.value_or(std::string());
    sendErrorCode = AnalyticsResultMethods::MessageToStatusCode(reply);
    return reply;
}

std::unique_lock<std::mutex> RpcDataEmitter::LockExchange() {
    // One lock per client: every emitter on an endpoint shares its client and its connection.
    static std::mutex mapMutex;
    // Allocated once and not deleted, so the locks stay usable while other static objects are
    // destroyed at exit. Entries are not removed either; there is one for each client address,
    // including null.
    static auto* locks = new std::map<const RpcClient*, std::unique_ptr<std::mutex>>;
    std::mutex* exchange;
    {
        // Held only for the lookup. Waiting for the exchange lock under it would let one slow
        // exchange block the emitters of all other clients.
        std::lock_guard lock(mapMutex);
        auto& slot = (*locks)[rpcClient_.get()];
        // The mutex lives behind a pointer, so its address stays valid after mapMutex is released.
        if (!slot) slot = std::make_unique<std::mutex>();
        exchange = slot.get();
    }
    return std::unique_lock<std::mutex>(*exchange);
}

std::string ConsoleDataEmitter::Send(std::string_view pMessage, AnalyticsResult& sendErrorCode) {
    ::Velmo::Platform::DiagnosticConsole::WriteLine(pMessage);
    // Printing counts as a successful send, so connecting through this emitter succeeds without an
    // endpoint.
    sendErrorCode = R::Success;
    return std::string(MessageFormatHelper::AckResponse);
}

// Unsupported kinds throw before any emitter is created. A value outside the listed kinds gets the
// console emitter.
std::unique_ptr<AbstractDataEmitter> MakeDataEmitter(DataEmitterType kind) {
    switch (kind) {
        case DataEmitterType::NamedPipe:
            throw std::runtime_error("DataEmitterType.NamedPipe is not supported on UAP applications");
        case DataEmitterType::File:
            throw std::runtime_error("DataEmitterType.FileDataEmitter is not supported on UAP applications");
        case DataEmitterType::RPC:
            return std::make_unique<RpcDataEmitter>();
        case DataEmitterType::Console:
            break;
    }
    return std::make_unique<ConsoleDataEmitter>();
}

}  // namespace QX::Analytics
