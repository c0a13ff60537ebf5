/*
 * Binds nine JavaScript method names straight to functions of the file-system SDK helper, with no
 * logic of its own in between. A row's template arguments are the types its JavaScript arguments
 * are read as, in order; after the function come the shaper that turns the result into a
 * JavaScript value and the prefix of a rejection. Two enumerations go out as constants, so that
 * callers can pass their numbers back in.
 */
#include "modules/filesystem/FileSystemModule.h"

#include <optional>
#include <string>

#include "bridge/sdks/filesystem/FileSystemHelper.h"

namespace QX::AF::ES::FileSystem {

using namespace AppFramework::Common;
using Qx::Bridge::Client::SDKs::FileSystemSDK::FileSystemHelper;
using Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::TextEncodings;
using Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::WriteMode;
using Qx::Bridge::Client::SDKs::FileSystemSDK::JsonObjects::FileSystemObjectResult;
using Text = std::optional<std::string>;

// The file's details without its certificate subject.
constexpr auto FileDetails = AsObject(Member("fileVersion", &FileSystemObjectResult::FileVersion),
                                      Member("fileSize", &FileSystemObjectResult::FileSize),
                                      Member("creationDate", &FileSystemObjectResult::CreationDate),
                                      Member("modifiedDate", &FileSystemObjectResult::ModifiedDate));

void FileSystemModule::Register(ModuleBuilder<FileSystemModule>& m) {
    m.Constants(&ReactModuleTools::RegisterEnum<TextEncodings>);
    m.Constants(&ReactModuleTools::RegisterEnum<WriteMode>);
    m.Row<Text>("checkPathExists", FileSystemHelper::CheckPathExistsAsync, AsValue,
                "FileSystemModule.CheckPathExistsAsync error");
    // An absent text resolves as "", so the caller cannot tell it from an empty file.
    m.Row<Text>("readTextFile", FileSystemHelper::ReadTextFileAsync, AsText,
                "FileSystemModule.ReadTextFileAsync error");
    // The last two arguments arrive as plain numbers: 8 and 2 mean UTF16BE and Append.
    m.Row<Text, Text, TextEncodings, WriteMode>("writeTextFile", FileSystemHelper::WriteTextFileAsync, AsValue,
                                                "FileSystemModule.WriteTextFileAsync error");
    m.Row<Text>("createFolder", FileSystemHelper::CreateFolderAsync, AsValue,
                "FileSystemModule.CreateFolderAsync error");
    // The tree resolves as one string of JSON, which the caller has to parse, unlike the object of
    // getFileSystemObject.
    m.Row<Text, bool>("enumerateDirectory", FileSystemHelper::EnumerateDirectory, AsJsonText,
                      "FileSystemModule.EnumerateDirectory error");
    m.Row<Text, Text>("copyDirectory", FileSystemHelper::CopyDirectoryAsync, AsValue,
                      "FileSystemModule.CopyDirectoryAsync error");
    m.Row<Text, Text>("copyFile", FileSystemHelper::CopyFileAsync, AsValue, "FileSystemModule.CopyFileAsync error");
    // Details the service left out resolve as "", so the object has the same four fields each
    // time.
    m.Row<Text>("getFileSystemObject", FileSystemHelper::GetFileSystemObjectAsync, FileDetails,
                "FileSystemModule.GetFileSystemObjectAsync error");
    m.Row<Text, bool>("deleteFileSystemObject", FileSystemHelper::DeleteFileSystemObjectAsync, AsValue,
                      "FileSystemModule.DeleteFileSystemObjectAsync error");
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<FileSystemModule>("QX.AF.ES.FileSystem.ReactPackageProvider");
}

}  // namespace QX::AF::ES::FileSystem
