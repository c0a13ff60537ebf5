/*
 * Gives each failure code of the home-info service its message text, from one table shared by all
 * callers.
 */
#include "bridge/sdks/homeinfo/HomeInfoCommands.h"

namespace Qx::Bridge::Client::SDKs::AppHomeInfoSDK::Enums {

const Error::ErrorTable& HomeInfoServiceErrors::ErrorMessages() {
    // Allocated once and never deleted, so the returned reference stays valid even while other
    // statics are destroyed at exit.
    static const Error::ErrorTable* table = new Error::ErrorTable{
        {FunctionNotFoundError, "function is not supported"},
        {InternalError, "internal service error"},
        {ResultEmpty, "result message is empty"},
        {ResultDeserializeError, "unable to deserialize result object"},
        {ResultBadFormat, "unable to retrieve result"},
    };
    return *table;
}

}  // namespace Qx::Bridge::Client::SDKs::AppHomeInfoSDK::Enums
