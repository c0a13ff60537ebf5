/*
 * Turns the different sources of a connection into one wrapper type. The overloads for a raw
 * connection, trigger details or a name pair just wrap what they are given, while the
 * background-task overload also wires handlers and the caller's identity before handing the
 * wrapper out.
 */
#include "framework/appservice/ConnectionWrapperCreator.h"

namespace QX::AppFramework::AppService {

namespace WinRT = ::Velmo::Platform::WinRT;

// A null connection still gives a wrapper; its accessors, open and send then throw
// std::logic_error.
std::shared_ptr<IConnectionWrapper> ConnectionWrapperCreator::CreateConnectionWrapper(
    std::shared_ptr<WinRT::AppServiceConnection> connection) {
    return std::make_shared<ConnectionWrapper>(std::move(connection));
}

std::shared_ptr<IConnectionWrapper> ConnectionWrapperCreator::CreateConnectionWrapper(
    std::shared_ptr<IConnectionWrapper> connection) {
    return connection;
}

std::shared_ptr<IConnectionWrapper> ConnectionWrapperCreator::CreateConnectionWrapper(
    std::shared_ptr<WinRT::IBackgroundTaskInstance> sender, const std::string& callerPFN,
    WinRT::BackgroundTaskCanceledEventHandler taskCanceledHandler,
    WinRT::AppServiceConnection::RequestReceivedHandler requestReceivedHandler) {
    if (taskCanceledHandler) sender->Canceled().Add(std::move(taskCanceledHandler));
    // Throws InvalidCastError when the task carries no app-service trigger details, so the
    // dereference below is not reached for such a task.
    auto details = WinRT::TriggerDetailsAs<WinRT::AppServiceTriggerDetails>(*sender);
    // This is the same connection object the trigger details hold, so the name set below is also
    // seen by others who share it.
    auto connection = details->AppServiceConnection();
    if (requestReceivedHandler) connection->RequestReceived.Add(std::move(requestReceivedHandler));
    // The caller's family name replaces whatever the connection held: appending it to a non-empty name
    // would make a family name that belongs to no package.
    connection->PackageFamilyName(callerPFN);
    return std::make_shared<ConnectionWrapper>(connection);
}

std::shared_ptr<IConnectionWrapper> ConnectionWrapperCreator::CreateConnectionWrapper(
    std::shared_ptr<WinRT::AppServiceTriggerDetails> connection) {
    return std::make_shared<ConnectionWrapper>(connection->AppServiceConnection());
}

std::shared_ptr<IConnectionWrapper> ConnectionWrapperCreator::CreateConnectionWrapper(const std::string& appServiceName,
                                                                                      const std::string& pfn) {
    return std::make_shared<ConnectionWrapper>(appServiceName, pfn);
}

}  // namespace QX::AppFramework::AppService
