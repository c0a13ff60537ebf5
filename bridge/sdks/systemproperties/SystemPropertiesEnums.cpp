/*
 * Maps the failure statuses of the system-properties service to their texts, so that a failed
 * command can be reported with a readable message. Success has no entry.
 */
#include "bridge/sdks/systemproperties/SystemPropertiesEnums.h"

namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums {

const Error::ErrorTable& SystemPropertiesServiceErrors::ErrorMessages() {
    // Allocated on the first call and never deleted, so the returned reference stays valid even
    // while other static objects are being destroyed at exit.
    static const Error::ErrorTable* table = new Error::ErrorTable{
        {FunctionNotFoundError, "function is not supported"},
        {InternalError, "internal service error"},
        {FailedToParseJsonError, "The sent JSON message was invalid or had an unexpected format"},
        {PackageNotInstalledError, "The specified package was not installed"},
        {ClientImpersonationFailedError, "Failed to impersonate current user"},
        {AppPackageEventNotSupportedError, "The specified app package event is not supported"},
        {AppPackageEventCommandNotSupportedError, "The specified command is not supported for app package events"},
        {FailedToPersistRequestError, "Failed to persist request"},
        {DuplicateAppPackageEventError, "The specified RegisterAppPackageEvent request is a duplicate"},
    };
    return *table;
}

}  // namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums
