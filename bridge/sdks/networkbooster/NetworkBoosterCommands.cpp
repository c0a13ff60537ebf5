/*
 * Supplies the texts for this module's service errors, keyed by status, for turning a failed
 * command's number into a readable message.
 */
#include "bridge/sdks/networkbooster/NetworkBoosterCommands.h"

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Enums {

const Error::ErrorTable& NetworkBoosterServiceErrors::ErrorMessages() {
    // Built on the first call and never deleted, so the returned reference stays valid until the
    // process ends.
    static const Error::ErrorTable* table = new Error::ErrorTable{
        {InternalError, "internal service error"},
        {FunctionNotFoundError, "function is not supported"},
        {FunctionInitialRTKSDKFail, "Realtek SDK init failed"},
        {FunctionRequestInputFail, "parameter input failed"},
        {FunctionRequestInvalidAppindex, "invalid input appindex"},
    };
    return *table;
}

}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Enums
