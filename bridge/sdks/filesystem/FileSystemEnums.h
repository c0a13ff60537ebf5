/*
 * Fixes the numbers that the client and the file-system service must agree on. A command value
 * selects the operation, the encoding and write mode travel as integers inside the write request,
 * and a failing status is looked up in the ErrorMessages table.
 */
#pragma once
// The file-system service's command ids, text encodings, write modes and error texts.
#include <cstdint>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::SDKs::FileSystemSDK::Enums {

// The values are distinct single bits, yet each row of the helper sends exactly one of them as a
// command id; they are not combined into a mask.
enum class FileSystemCommands : std::int32_t {
    CheckPathExist = 2,
    ReadTextFile = 4,
    WriteTextFile = 8,
    EnumerateDirectory = 0x10,
    CopyDirectory = 0x20,
    GetFileSystemObject = 0x40,
    CreateFolder = 0x80,
    DeleteFileSystemObject = 0x100,
    Copyfile = 0x200,
};

// Sent as their numbers; any integer reaches the service.
enum class TextEncodings : std::int32_t { ANSI = 0, UTF8 = 2, UTF16 = 4, UTF16BE = 8 };
enum class WriteMode : std::int32_t { OverWrite = 0, Append = 2 };

class FileSystemServiceErrors {
public:
    static constexpr std::int32_t QxHsaSuccess = 0;
    // ServiceError(n) puts the number on a high base: the tests see PathNotFoundError, number 6,
    // as 0x20000006 and NotADirectoryError, number 13, as 0x2000000D. A new code also needs its
    // line in the table.
    static constexpr std::int32_t FunctionNotFoundError = ServiceError(1);
    static constexpr std::int32_t InternalError = ServiceError(2);
    static constexpr std::int32_t PathNullError = ServiceError(3);
    static constexpr std::int32_t NotAFileError = ServiceError(4);
    static constexpr std::int32_t FileReadError = ServiceError(5);
    static constexpr std::int32_t PathNotFoundError = ServiceError(6);
    static constexpr std::int32_t FileWriteError = ServiceError(7);
    static constexpr std::int32_t WriteContentsEmptyError = ServiceError(8);
    static constexpr std::int32_t TextEncodingNullError = ServiceError(9);
    static constexpr std::int32_t WriteModeNullError = ServiceError(10);
    static constexpr std::int32_t PathNotAllowedError = ServiceError(11);
    static constexpr std::int32_t ParentPathNotFoundError = ServiceError(12);
    static constexpr std::int32_t NotADirectoryError = ServiceError(13);
    static constexpr std::int32_t NotACertFileError = ServiceError(14);
    static constexpr std::int32_t MaxPathError = ServiceError(15);

    // Status to text, built once.
    static const Error::ErrorTable& ErrorMessages();
};

}  // namespace Qx::Bridge::Client::SDKs::FileSystemSDK::Enums
