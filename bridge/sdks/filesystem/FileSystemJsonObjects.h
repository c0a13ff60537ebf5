#pragma once
// Request and result records of the file-system SDK. A request's constructor refuses an absent or empty
// required member (HsaClientException with the argument-null text naming it); ToJson() writes exactly the
// record's members, in order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/JsonRecord.h"
#include "bridge/sdks/filesystem/FileSystemEnums.h"

namespace Qx::Bridge::Client::SDKs::FileSystemSDK {

// The JSON member names.
struct Constants {
    static constexpr std::string_view PathJsonName = "path";
    static constexpr std::string_view DstPathJsonName = "dstpath";
    static constexpr std::string_view ResultJsonName = "result";
    static constexpr std::string_view WriteContentsJsonName = "writeContents";
    static constexpr std::string_view EncodingJsonName = "encoding";
    static constexpr std::string_view WriteModeJsonName = "writeMode";
    static constexpr std::string_view FileVersionJsonName = "fileVersion";
    static constexpr std::string_view FileSizeJsonName = "fileSize";
    static constexpr std::string_view CreationDateJsonName = "creationDate";
    static constexpr std::string_view ModifiedDateJsonName = "modifiedDate";
    static constexpr std::string_view CertSubjectJsonName = "certSubject";
    static constexpr std::string_view DeleteParentObjectJsonName = "deleteParentObject";
    static constexpr std::string_view DoRecursiveSearchJsonName = "doRecursiveSearch";
    static constexpr std::string_view IsDirectoryJsonName = "isDirectory";
    static constexpr std::string_view FoundSubItemsJsonName = "foundSubItems";
};

}  // namespace Qx::Bridge::Client::SDKs::FileSystemSDK

namespace Qx::Bridge::Client::SDKs::FileSystemSDK::JsonObjects {

using OptionalText = std::optional<std::string>;

// {"path"}: the records of the commands that take a path alone.
class PathRequest {
public:
    Json ToJson() const;
    OptionalText Path;

protected:
    PathRequest(std::string_view recordName, OptionalText path);
};

class CheckPathExistsRequest : public PathRequest {
public:
    explicit CheckPathExistsRequest(OptionalText path) : PathRequest("CheckPathExistsRequest", std::move(path)) {}
};
class ReadTextFileRequest : public PathRequest {
public:
    explicit ReadTextFileRequest(OptionalText path) : PathRequest("ReadTextFileRequest", std::move(path)) {}
};
class CreateFolderRequest : public PathRequest {
public:
    explicit CreateFolderRequest(OptionalText path) : PathRequest("CreateFolderRequest", std::move(path)) {}
};
class GetFileSystemObjectRequest : public PathRequest {
public:
    explicit GetFileSystemObjectRequest(OptionalText path)
        : PathRequest("GetFileSystemObjectRequest", std::move(path)) {}
};

// {"doRecursiveSearch", "path"}
class EnumerateDirectoryRequest {
public:
    EnumerateDirectoryRequest(OptionalText path, bool doRecursiveSearch);
    Json ToJson() const;
    bool doRecursiveSearch;
    OptionalText Path;
};

// {"path", "deleteParentObject"}
class DeleteFileRequest {
public:
    DeleteFileRequest(OptionalText path, bool deleteParentObject);
    Json ToJson() const;
    OptionalText Path;
    bool deleteParentObject;
};

// {"path", "dstpath"}: both the directory copy and the file copy.
class CopyDirectoryRequest {
public:
    CopyDirectoryRequest(OptionalText path, OptionalText dstPath);
    Json ToJson() const;
    OptionalText Path;
    OptionalText DstPath;
};

// {"path", "writeContents", "encoding", "writeMode"}
class WriteTextFileRequest {
public:
    WriteTextFileRequest(OptionalText path, OptionalText writeContents,
                         Enums::TextEncodings encoding = Enums::TextEncodings::UTF8,
                         Enums::WriteMode writeMode = Enums::WriteMode::OverWrite);
    Json ToJson() const;
    OptionalText Path;
    OptionalText WriteContents;
    Enums::TextEncodings Encoding;
    Enums::WriteMode WriteMode;
};

// One node of a directory tree. FoundSubItems is absent when the reply has no "foundSubItems".
class EnumerateDirectoryResult {
public:
    OptionalText Path;
    bool IsDirectory = false;
    std::optional<std::vector<EnumerateDirectoryResult>> FoundSubItems;

    static EnumerateDirectoryResult FromJson(const Json& json);  // throws JsonRecordError
    Json ToJson() const;
};

// One file's description, every member as the service formats it.
class FileSystemObjectResult {
public:
    OptionalText FileVersion;
    OptionalText FileSize;
    OptionalText CreationDate;
    OptionalText ModifiedDate;
    OptionalText CertSubject;

    static FileSystemObjectResult FromJson(const Json& json);  // throws JsonRecordError
    Json ToJson() const;
};

}  // namespace Qx::Bridge::Client::SDKs::FileSystemSDK::JsonObjects
