/*
 * Pairs each launcher error code with its text in one table, built on first use and handed out by
 * reference.
 */
#include "bridge/sdks/launcher/LauncherEnums.h"

namespace Qx::Bridge::Client::SDKs::LauncherSDK::Enums {

const Error::ErrorTable& LauncherServiceErrors::ErrorMessages() {
    // Allocated once and not deleted, so the returned reference stays valid even while other
    // statics are destroyed at exit.
    static const Error::ErrorTable* table = new Error::ErrorTable{
        {FunctionNotFoundError, "function is not supported"},
        {InternalError, "internal service error"},
        {ApplicationNotFoundError, "application not found"},
        {UserIsNotInAdministratorGroupError, "user is not admin"},
        {ApplicationIsNotTrusted, "application is not trusted"},
        {CannotLaunchProcess, "cannot launch the process"},
    };
    return *table;
}

}  // namespace Qx::Bridge::Client::SDKs::LauncherSDK::Enums
