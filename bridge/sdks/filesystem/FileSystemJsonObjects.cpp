/*
 * Turns typed requests into the service's JSON and its replies back into records. A request checks
 * its required members once, in its constructor, and ToJson then writes them without another
 * check, so code that changes the public members afterwards must keep them filled. Results take
 * the opposite path: FromJson pulls members by the names in Constants, and a listing calls itself
 * for each nested item.
 */
#include "bridge/sdks/filesystem/FileSystemJsonObjects.h"

#include "bridge/sdks/filesystem/FileSystemService.h"

namespace Qx::Bridge::Client::SDKs::FileSystemSDK::JsonObjects {

namespace {

using C = Constants;

// An absent value and an empty string count as the same thing here: missing.
bool Empty(const OptionalText& text) { return !text || text->empty(); }

// Both names end up in the logged warning, as in "UtilHelper.CheckPathExistsRequest - ...
// (Parameter 'Path')", so recordName must be the concrete request's name.
void Require(std::string_view recordName, const OptionalText& value, std::string_view member) {
    if (Empty(value)) ThrowArgumentNull<FileSystemService>(recordName, member);
}

}  // namespace

PathRequest::PathRequest(std::string_view recordName, OptionalText path) : Path(std::move(path)) {
    // Tests the member and not the parameter, which has already been moved from at this point.
    Require(recordName, Path, "Path");
}

Json PathRequest::ToJson() const { return JsonRecord().Add(C::PathJsonName, Path); }

EnumerateDirectoryRequest::EnumerateDirectoryRequest(OptionalText path, bool recursive)
    : doRecursiveSearch(recursive), Path(std::move(path)) {
    Require("EnumerateDirectoryRequest", Path, "Path");
}

// The search flag precedes the path, unlike in the other records; the tests compare the message
// text, so swapping the two calls fails them.
Json EnumerateDirectoryRequest::ToJson() const {
    return JsonRecord().Add(C::DoRecursiveSearchJsonName, doRecursiveSearch).Add(C::PathJsonName, Path);
}

DeleteFileRequest::DeleteFileRequest(OptionalText path, bool deleteParent)
    : Path(std::move(path)), deleteParentObject(deleteParent) {
    Require("DeleteFileRequest", Path, "Path");
}

Json DeleteFileRequest::ToJson() const {
    return JsonRecord().Add(C::PathJsonName, Path).Add(C::DeleteParentObjectJsonName, deleteParentObject);
}

CopyDirectoryRequest::CopyDirectoryRequest(OptionalText path, OptionalText dstPath)
    : Path(std::move(path)), DstPath(std::move(dstPath)) {
    // With both paths missing, the error names "Path", since the first failing check throws.
    Require("CopyDirectoryRequest", Path, "Path");
    Require("CopyDirectoryRequest", DstPath, "DstPath");
}

Json CopyDirectoryRequest::ToJson() const {
    return JsonRecord().Add(C::PathJsonName, Path).Add(C::DstPathJsonName, DstPath);
}

WriteTextFileRequest::WriteTextFileRequest(OptionalText path, OptionalText writeContents, Enums::TextEncodings encoding,
                                           Enums::WriteMode writeMode)
    : Path(std::move(path)), WriteContents(std::move(writeContents)), Encoding(encoding), WriteMode(writeMode) {
    Require("WriteTextFileRequest", Path, "Path");
    // Empty contents are refused, so this request cannot create an empty file or truncate one.
    // Encoding and write mode are not checked at all.
    Require("WriteTextFileRequest", WriteContents, "WriteContents");
}

Json WriteTextFileRequest::ToJson() const {
    return JsonRecord()
        .Add(C::PathJsonName, Path)
        .Add(C::WriteContentsJsonName, WriteContents)
        .Add(C::EncodingJsonName, Encoding)
        .Add(C::WriteModeJsonName, WriteMode);
}

// Builds the tree depth first. A bad node at any level throws out of the whole call, so the caller
// gets a complete listing or none.
EnumerateDirectoryResult EnumerateDirectoryResult::FromJson(const Json& json) {
    JsonRecordReader reader(json, "EnumerateDirectoryResult");
    EnumerateDirectoryResult node;
    reader.Read(C::PathJsonName, node.Path);
    reader.Read(C::IsDirectoryJsonName, node.IsDirectory);
    const Json& items = reader.Member(C::FoundSubItemsJsonName);
    // A missing member and an explicit null both leave FoundSubItems unset.
    if (!items.is_null()) {
        if (!items.is_array()) reader.Fail(C::FoundSubItemsJsonName);
        // Creates the list before the loop, so an empty array gives a present but empty list
        // instead of an unset one.
        node.FoundSubItems.emplace();
        node.FoundSubItems->reserve(items.size());
        for (const Json& item : items) node.FoundSubItems->push_back(FromJson(item));
    }
    return node;
}

Json EnumerateDirectoryResult::ToJson() const {
    return JsonRecord()
        .Add(C::PathJsonName, Path)
        .Add(C::IsDirectoryJsonName, IsDirectory)
        .Add(C::FoundSubItemsJsonName, FoundSubItems);
}

// A description may be partial: a reply with only "fileVersion" is accepted and leaves the other
// members unset.
FileSystemObjectResult FileSystemObjectResult::FromJson(const Json& json) {
    JsonRecordReader reader(json, "FileSystemObjectResult");
    FileSystemObjectResult r;
    reader.Read(C::FileVersionJsonName, r.FileVersion);
    reader.Read(C::FileSizeJsonName, r.FileSize);
    reader.Read(C::CreationDateJsonName, r.CreationDate);
    reader.Read(C::ModifiedDateJsonName, r.ModifiedDate);
    reader.Read(C::CertSubjectJsonName, r.CertSubject);
    return r;
}

Json FileSystemObjectResult::ToJson() const {
    return JsonRecord()
        .Add(C::FileVersionJsonName, FileVersion)
        .Add(C::FileSizeJsonName, FileSize)
        .Add(C::CreationDateJsonName, CreationDate)
        .Add(C::ModifiedDateJsonName, ModifiedDate)
        .Add(C::CertSubjectJsonName, CertSubject);
}

}  // namespace Qx::Bridge::Client::SDKs::FileSystemSDK::JsonObjects
