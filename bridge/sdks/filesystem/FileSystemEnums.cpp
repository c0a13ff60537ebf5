/*
 * Holds the single table that gives each failure code of the file-system service its message text;
 * the service declaration passes this function on by pointer.
 */
#include "bridge/sdks/filesystem/FileSystemEnums.h"

namespace Qx::Bridge::Client::SDKs::FileSystemSDK::Enums {

const Error::ErrorTable& FileSystemServiceErrors::ErrorMessages() {
    // Built on the first call, with the language's thread-safe initialization of local statics.
    // QxHsaSuccess has no entry. The "{0}" marks are part of the texts: the tests expect the
    // PathNotFoundError message to arrive with its mark unfilled.
    static const Error::ErrorTable table{
        {FunctionNotFoundError, "function is not supported"},
        {InternalError, "internal service error"},
        {PathNullError, "unable to do operation with null path"},
        {NotAFileError, "unable to do operation to path {0}. not a file."},
        {FileReadError, "unable to read file at path {0}"},
        {PathNotFoundError, "unable to do operation path {0} doesn't exist"},
        {FileWriteError, "unable to write file at path {0}"},
        {WriteContentsEmptyError, "unable to write file with empty write contents"},
        {TextEncodingNullError, "unable to do operation with null text encoding"},
        {WriteModeNullError, "unable to do operation with null writeMode"},
        {PathNotAllowedError, "unable to do operation with path {0} it is not allowed"},
        {ParentPathNotFoundError, "unable to do operation because parent path doesn't exist"},
        {NotADirectoryError, "provided path is not a directory"},
        {NotACertFileError, "provided file is not a certificate file"},
        {MaxPathError, "provide path length is more than MAX_PATH value"},
    };
    return table;
}

}  // namespace Qx::Bridge::Client::SDKs::FileSystemSDK::Enums
