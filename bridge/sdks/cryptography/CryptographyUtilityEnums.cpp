/*
 * Gives each failure code of the service its text; success has no entry.
 */
#include "bridge/sdks/cryptography/CryptographyUtilityEnums.h"

namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::Enums {

const Error::ErrorTable& CryptographyUtilityErrors::ErrorMessages() {
    // Built once, on first use, and deliberately never destroyed, so the returned reference stays
    // valid even while other statics are torn down at exit.
    static const Error::ErrorTable* table = new Error::ErrorTable{
        {FunctionNotFoundError, "function is not supported"},
        {InternalError, "internal service error"},
        {JsonParserError, "json parser error"},
        {ConfigurationIdNotSupportedError, "configuration id not supported"},
        {NotEnoughPartsAvailableError, "not enough parts available"},
        {UnknownError, "unknown error"},
    };
    return *table;
}

}  // namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::Enums
