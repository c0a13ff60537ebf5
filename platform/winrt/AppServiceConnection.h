#pragma once
// App-service connections: a two-way channel between an app service and its caller. Either end sends a
// message (a ValueSet) and receives the other end's reply; the receiving end gets a RequestReceived event,
// may take deferrals and answers with SendResponse. A request ends when its handlers have returned and
// every deferral is complete; without a response the sender then gets Success with no message. Closing
// either end ends the channel: pending requests and later sends from the other end get Failure.
//
// An outbound connection is made with Create, given AppServiceName and PackageFamilyName, and opened;
// the stand-in's catalog (AppServiceCatalog) says which package serves which app service.
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/winrt/TypedEvent.h"
#include "platform/winrt/ValueSet.h"

namespace Velmo::Platform::WinRT {

enum class AppServiceConnectionStatus : std::int32_t {
    Success = 0,
    AppNotInstalled = 1,
    AppUnavailable = 2,
    AppServiceUnavailable = 3,
    Unknown = 4,
    RemoteSystemUnavailable = 5,
    RemoteSystemNotSupportedByApp = 6,
    NotAuthorized = 7,
    AuthenticationError = 8,
    NetworkNotAvailable = 9,
    DisabledByPolicy = 10,
    WebServiceUnavailable = 11,
};

enum class AppServiceResponseStatus : std::int32_t {
    Success = 0,
    Failure = 1,
    ResourceLimitsExceeded = 2,
    Unknown = 3,
    RemoteSystemUnavailable = 4,
    MessageSizeTooLarge = 5,
};

// Member names ("AppUnavailable"); a value without a member is written as its number.
std::string ToString(AppServiceConnectionStatus status);
std::string ToString(AppServiceResponseStatus status);

// A call on a connection that this end has closed.
class ObjectClosedError : public std::runtime_error {
public:
    ObjectClosedError() : std::runtime_error("The object has been closed.") {}
    static constexpr std::int32_t HResult = static_cast<std::int32_t>(0x80000013);
};

// A call the object's state does not allow (sending before opening, opening twice).
class IllegalMethodCallError : public std::runtime_error {
public:
    IllegalMethodCallError() : std::runtime_error("A method was called at an unexpected time.") {}
    static constexpr std::int32_t HResult = static_cast<std::int32_t>(0x8000000E);
};

class AppServiceResponse {
public:
    AppServiceResponse(AppServiceResponseStatus status, std::optional<ValueSet> message)
        : status_(status), message_(std::move(message)) {}
    AppServiceResponseStatus Status() const { return status_; }
    // The reply; absent when the other end sent none.
    const std::optional<ValueSet>& Message() const { return message_; }

private:
    AppServiceResponseStatus status_;
    std::optional<ValueSet> message_;
};

namespace Detail {
struct AppServiceRequestState;
struct AppServiceChannel;
}  // namespace Detail

// Holds a request open past its handler. Completing it a second time does nothing.
class AppServiceDeferral {
public:
    void Complete();

private:
    friend class AppServiceRequestReceivedEventArgs;
    explicit AppServiceDeferral(std::shared_ptr<Detail::AppServiceRequestState> state);
    std::shared_ptr<Detail::AppServiceRequestState> state_;
    std::shared_ptr<std::once_flag> once_ = std::make_shared<std::once_flag>();
};

class AppServiceRequest {
public:
    const ValueSet& Message() const;
    // The first response of a request is delivered (Success); a response after the first, after the
    // request ended or after the channel closed is not (Failure).
    AppServiceResponseStatus SendResponse(const ValueSet& message) const;
    std::future<AppServiceResponseStatus> SendResponseAsync(ValueSet message) const;

private:
    friend class AppServiceRequestReceivedEventArgs;
    explicit AppServiceRequest(std::shared_ptr<Detail::AppServiceRequestState> state) : state_(std::move(state)) {}
    std::shared_ptr<Detail::AppServiceRequestState> state_;
};

class AppServiceRequestReceivedEventArgs {
public:
    const AppServiceRequest& Request() const { return request_; }
    AppServiceDeferral GetDeferral() const;

private:
    friend class AppServiceConnection;
    explicit AppServiceRequestReceivedEventArgs(std::shared_ptr<Detail::AppServiceRequestState> state)
        : state_(state), request_(std::move(state)) {}
    std::shared_ptr<Detail::AppServiceRequestState> state_;
    AppServiceRequest request_;
};

class AppServiceConnection : public std::enable_shared_from_this<AppServiceConnection> {
public:
    using RequestReceivedEvent =
        TypedEvent<const std::shared_ptr<AppServiceConnection>&, const AppServiceRequestReceivedEventArgs&>;
    using RequestReceivedHandler = RequestReceivedEvent::Handler;

    // A new outbound connection, not yet opened.
    static std::shared_ptr<AppServiceConnection> Create();
    // Two connected, open ends: the caller's and the service's. Both carry the given name and family name.
    static std::pair<std::shared_ptr<AppServiceConnection>, std::shared_ptr<AppServiceConnection>> CreatePair(
        const std::string& appServiceName, const std::string& packageFamilyName);
    ~AppServiceConnection();  // closes
    AppServiceConnection(const AppServiceConnection&) = delete;
    AppServiceConnection& operator=(const AppServiceConnection&) = delete;

    std::string AppServiceName() const;
    void AppServiceName(std::string name);
    std::string PackageFamilyName() const;
    void PackageFamilyName(std::string familyName);

    // Connects to the app service named by AppServiceName in the package of PackageFamilyName.
    // Opening an open connection: IllegalMethodCallError; a closed one: ObjectClosedError.
    AppServiceConnectionStatus Open();
    std::future<AppServiceConnectionStatus> OpenAsync();

    // Sends a message and waits for the other end's answer. On an unopened connection:
    // IllegalMethodCallError; on one this end closed: ObjectClosedError; when the other end is gone:
    // Failure.
    AppServiceResponse SendMessage(const ValueSet& message);
    std::future<AppServiceResponse> SendMessageAsync(ValueSet message);

    // Closes this end (Dispose); closing again does nothing.
    void Close();
    // This end or the other one was closed.
    bool IsClosed() const;

    RequestReceivedEvent RequestReceived;

private:
    AppServiceConnection() = default;
    static void Link(const std::shared_ptr<AppServiceConnection>& a, const std::shared_ptr<AppServiceConnection>& b);
    void Unlink();  // back to unopened after a failed open
    friend class AppServiceCatalog;

    enum class State { Unopened, Open, Closed };
    mutable std::mutex mutex_;
    std::string name_;
    std::string familyName_;
    State state_ = State::Unopened;
    std::shared_ptr<Detail::AppServiceChannel> channel_;
    std::weak_ptr<AppServiceConnection> peer_;
};

}  // namespace Velmo::Platform::WinRT
