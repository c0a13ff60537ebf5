/*
 * Gives each failure status of the registry service the text its exceptions carry.
 */
#include "bridge/sdks/registry/WindowsRegistryEnums.h"

namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums {

const Error::ErrorTable& WindowsRegistryServiceErrors::ErrorMessages() {
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid. If several threads make that first call, C++ lets one build the table while the
    // others wait.
    static const Error::ErrorTable table{
        {FunctionNotFoundError, "function is not supported"},
        {InternalError, "internal service error"},
        {KeyPathNullError, "unable to do operation with null key path"},
        {KeyPathNotFoundError, "unable to do operation key path {0} doesn't exist"},
        {InvalidRootKeyError, "unable to do operate path {0} with invalid root key path"},
        {RegValueNameNullError, "unable to do operation with null value name"},
        {InvalidRequestedValueDataType, "unable to do operation {0} is an invalid Registry Data Type"},
        {WriteDataValueNullError, "unable to do operation with null write data"},
        {KeyPathNotAllowedError, "unable to do operation {0} not allowed"},
    };
    return table;
}

}  // namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums
