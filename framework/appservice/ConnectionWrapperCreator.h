/*
 * Lets callers obtain connection wrappers through an interface, so the source of connections can
 * be replaced as a whole. Inbound connections come from a background task or its trigger details,
 * outbound ones from a service name and a package family name. Whatever the source, the result is
 * a shared IConnectionWrapper, the ownership that its asynchronous calls depend on. An outbound
 * wrapper has to be opened before it is used for sending.
 */
#pragma once
// Seam: the factory of connection wrappers.
#include <memory>
#include <string>

#include "framework/appservice/ConnectionWrapper.h"
#include "platform/winrt/AppServiceConnection.h"
#include "platform/winrt/AppServiceTriggerDetails.h"
#include "platform/winrt/BackgroundTaskInstance.h"

namespace QX::AppFramework::AppService {

// The overload is picked by argument type alone. Two strings such as "svc" and "Nobody_1" select
// the outbound form. A bare nullptr as the single argument is ambiguous between the shared_ptr
// overloads, so a null has to be passed with its type.
class IConnectionWrapperCreator {
public:
    virtual ~IConnectionWrapperCreator() = default;
    // Wraps an existing connection and shares its ownership, without opening it or changing its
    // names.
    virtual std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(
        std::shared_ptr<::Velmo::Platform::WinRT::AppServiceConnection> connection) = 0;
    // The identity overload: the wrapper itself (null gives null).
    virtual std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(
        std::shared_ptr<IConnectionWrapper> connection) = 0;
    // An inbound connection: the app-service connection of sender's trigger details, with the handlers
    // subscribed (each only when given) and the caller's package family name recorded on it.
    virtual std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(
        std::shared_ptr<::Velmo::Platform::WinRT::IBackgroundTaskInstance> sender, const std::string& callerPFN,
        ::Velmo::Platform::WinRT::BackgroundTaskCanceledEventHandler taskCanceledHandler,
        ::Velmo::Platform::WinRT::AppServiceConnection::RequestReceivedHandler requestReceivedHandler) = 0;
    // Wraps the connection held by the trigger details without subscribing handlers or recording a
    // caller. The details must not be null, because they are dereferenced.
    virtual std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(
        std::shared_ptr<::Velmo::Platform::WinRT::AppServiceTriggerDetails> connection) = 0;
    // A new outbound connection, not yet opened.
    virtual std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(const std::string& appServiceName,
                                                                        const std::string& pfn) = 0;
};

// Holds no state, so one instance can serve any number of calls and need not outlive the wrappers
// it made.
class ConnectionWrapperCreator final : public IConnectionWrapperCreator {
public:
    std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(
        std::shared_ptr<::Velmo::Platform::WinRT::AppServiceConnection> connection) override;
    std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(
        std::shared_ptr<IConnectionWrapper> connection) override;
    std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(
        std::shared_ptr<::Velmo::Platform::WinRT::IBackgroundTaskInstance> sender, const std::string& callerPFN,
        ::Velmo::Platform::WinRT::BackgroundTaskCanceledEventHandler taskCanceledHandler,
        ::Velmo::Platform::WinRT::AppServiceConnection::RequestReceivedHandler requestReceivedHandler) override;
    std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(
        std::shared_ptr<::Velmo::Platform::WinRT::AppServiceTriggerDetails> connection) override;
    std::shared_ptr<IConnectionWrapper> CreateConnectionWrapper(const std::string& appServiceName,
                                                                const std::string& pfn) override;
};

}  // namespace QX::AppFramework::AppService
