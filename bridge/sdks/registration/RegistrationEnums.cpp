/*
 * Maps the module's three error statuses to the texts that failed commands are reported with.
 */
#include "bridge/sdks/registration/RegistrationEnums.h"

namespace Qx::Bridge::Client::SDKs::RegistrationSDK::Enums {

const Error::ErrorTable& RegistrationErrors::ErrorMessages() {
    // Not freed, so the reference stays valid during static destruction.
    static const Error::ErrorTable* table = new Error::ErrorTable{
        {FunctionNotFoundError, "function is not supported"},
        {InternalError, "internal service error"},
        {JsonParserError, "json parser error"},
    };
    return *table;
}

}  // namespace Qx::Bridge::Client::SDKs::RegistrationSDK::Enums
