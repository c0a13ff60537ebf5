/*
 * Builds two status-to-text tables, one for the client's own statuses and one for the service
 * host's, each on the first call of its Errors() and shared by reference from then on.
 */
#include "bridge/ClientErrors.h"

namespace Qx::Bridge::Client::Error {

const ErrorTable& ClientErrors::Errors() {
    // The map is allocated once, under the thread-safe initialisation of a local static, and is
    // not deleted, so the returned reference stays valid even while other statics are destroyed at
    // exit.
    static const ErrorTable* table = new ErrorTable{
        {NullParameter, "RpcClient.ExecuteCommand - serviceProvider or message was null"},
        {ConnectionNotOpen, "RpcClient.ExecuteCommand - Tried to send message when connection was closed"},
        {OutOfMemory, "Client failed to allocate unmanaged memory"},
        {ExceptionMakingNativeCall, "Exception thrown in RpcClient.ExecuteCommand"},
    };
    return *table;
}

const ErrorTable& ServiceHostErrors::Errors() {
    static const ErrorTable* table = new ErrorTable{
        {QxServiceHostNullParam, "Service host received invalid null parameter"},
        {QXServiceHostNotReady, std::nullopt},
        {QxServiceHostErrorStartingSession, "An error occured when trying to start the client session"},
        {QxServiceHostModuleIsNull, "The specified service module has been destroyed"},
        {QxServiceHostInvalidModuleName, "The specified service module name is invalid"},
        {QxServiceHostUnableToLoadModule, "The specified service module failed to load"},
    };
    return *table;
}

}  // namespace Qx::Bridge::Client::Error
