#pragma once
// The client of the "FileSystemService" module: path tests, text files, directory listings and copies,
// file descriptions, folder creation and deletion.
//
// Each operation is a row: Op(args...) gives a std::future (every failure, a refused argument included,
// fails it; the open runs on the calling thread) and Op.Run(args...) is the synchronous core for work
// already on the pool. Failures are HsaClientExceptions with the status as code, except the conversion
// of a listing or a file description, which fails with JsonRecordError.
#include <optional>
#include <string>
#include <string_view>

#include "bridge/ConvertedCommand.h"
#include "bridge/RpcClient.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/filesystem/FileSystemEnums.h"
#include "bridge/sdks/filesystem/FileSystemJsonObjects.h"
#include "bridge/sdks/filesystem/FileSystemService.h"

namespace Qx::Bridge::Client::SDKs::FileSystemSDK {

namespace Detail {
inline JsonObjects::EnumerateDirectoryResult ReadDirectoryNode(Json&& result,
                                                               const JsonObjects::EnumerateDirectoryRequest&) {
    return JsonObjects::EnumerateDirectoryResult::FromJson(result);
}
inline JsonObjects::FileSystemObjectResult ReadFileSystemObject(Json&& result,
                                                                const JsonObjects::GetFileSystemObjectRequest&) {
    return JsonObjects::FileSystemObjectResult::FromJson(result);
}
}  // namespace Detail

class FileSystemHelper {
    template <class T, class Request>
    using Row = RequestCommand<FileSystemService, T, Request>;
    using Cmd = Enums::FileSystemCommands;

public:
    static constexpr std::string_view FileSystemServiceName = FileSystemService.ServiceName;
    static constexpr std::string_view RpcClientEndPointName = FileSystemService.Endpoint;

    // (path) -> the path exists
    static constexpr Row<bool, JsonObjects::CheckPathExistsRequest> CheckPathExistsAsync{Cmd::CheckPathExist};
    // (path) -> the file's text; absent when the reply has no "result"
    static constexpr Row<std::optional<std::string>, JsonObjects::ReadTextFileRequest> ReadTextFileAsync{
        Cmd::ReadTextFile};
    // (path, writeContents, encoding = UTF8, writeMode = OverWrite) -> the service's success flag
    static constexpr Row<bool, JsonObjects::WriteTextFileRequest> WriteTextFileAsync{Cmd::WriteTextFile};
    // (path, doRecursiveSearch) -> the node of path
    static constexpr ConvertedCommand<FileSystemService, Json, JsonObjects::EnumerateDirectoryRequest,
                                      &Detail::ReadDirectoryNode>
        EnumerateDirectory{Cmd::EnumerateDirectory};
    // (path, dstPath)
    static constexpr Row<bool, JsonObjects::CopyDirectoryRequest> CopyDirectoryAsync{Cmd::CopyDirectory};
    // (path) -> the file's description
    static constexpr ConvertedCommand<FileSystemService, Json, JsonObjects::GetFileSystemObjectRequest,
                                      &Detail::ReadFileSystemObject>
        GetFileSystemObjectAsync{Cmd::GetFileSystemObject};
    // (path)
    static constexpr Row<bool, JsonObjects::CreateFolderRequest> CreateFolderAsync{Cmd::CreateFolder};
    // (path, deleteParentObject)
    static constexpr Row<bool, JsonObjects::DeleteFileRequest> DeleteFileSystemObjectAsync{Cmd::DeleteFileSystemObject};
    // (path, dstPath)
    static constexpr Row<bool, JsonObjects::CopyDirectoryRequest> CopyFileAsync{Cmd::Copyfile};

    // Closes the endpoint's connection, shared by every SDK on it; the next command opens it again.
    static void CloseConnection() { ServiceSdk<FileSystemService>::CloseRPCConnection(); }
};

}  // namespace Qx::Bridge::Client::SDKs::FileSystemSDK
