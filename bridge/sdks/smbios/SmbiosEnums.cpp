/*
 * Gives the text for each failure status of the SMBIOS service; SMBiosService holds the function's
 * address, so the table is built only when asked for.
 */
#include "bridge/sdks/smbios/SmbiosEnums.h"

namespace Qx::Bridge::Client::SDKs::SmbiosSDK::Enums {

const Error::ErrorTable& SmbiosServiceErrors::ErrorMessages() {
    // Initialized once, on the first call, even if several threads arrive together.
    static const Error::ErrorTable table{
        {FunctionNotFoundError, "function is not supported"},
        {InternalError, "internal service error"},
        {ReadRawDataError, "unable to read raw data"},
        {RequestTypeUnknownError, "request type {0} is unknown"},
        {RequestTypeNotSupportError, "request type {0} is not supported on system"},
        {RequestIndexNotSupportError, "request Index {0} is not supported on system"},
        {EncodedStringError, "failed to encode from binary to string"},
    };
    return table;
}

}  // namespace Qx::Bridge::Client::SDKs::SmbiosSDK::Enums
