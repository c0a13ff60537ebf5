#pragma once
// "RNFileSystemModule": whole text files in the application's local folder, named by the JavaScript.
// A name must stay inside the local folder: a rooted name or one with ".." parts is refused, and no
// symbolic link is followed and nothing but regular files is opened (platform/core/ConfinedFolder), so
// nothing outside it is read or written and no call blocks. Files are written as UTF-8; "writeFile"
// replaces a file atomically and "appendFile" appends whole or not at all.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "framework/common/ModuleBuilder.h"
#include "platform/react/ReactContext.h"

namespace QX::AppFramework::RNFileSystem {

namespace React = ::Velmo::Platform::React;

class RNFileSystemModule {
public:
    static constexpr std::string_view ModuleName = "RNFileSystemModule";
    // Takes the local folder's path for the DocumentDirectoryPath constant.
    RNFileSystemModule();

    static void Register(Common::ModuleBuilder<RNFileSystemModule>& m);
    void Initialize(const React::ReactContext& context);

    void ReadFile(std::string fileName, React::ReactPromise<std::string> promise);
    void WriteFile(std::string fileName, std::string content, React::ReactPromise<void> promise);
    void AppendFile(std::string fileName, std::string content, React::ReactPromise<void> promise);
    void Exists(std::string fileName, React::ReactPromise<bool> promise);

    const std::string& DocumentDirectoryPath() const { return documentDirectoryPath_; }

    // The path of fileName inside folder ("/" and "\" both separate parts); throws std::invalid_argument for a
    // rooted name, a name with ".." parts or a name with a NUL character.
    static std::filesystem::path PathInFolder(const std::filesystem::path& folder, std::string_view fileName);
    // Text of a file's bytes: a byte-order mark (UTF-8, UTF-16 LE/BE, UTF-32 LE/BE) decides the encoding,
    // else UTF-8; undecodable sequences become U+FFFD.
    static std::string DecodeText(std::string_view bytes);

private:
    React::ReactContext _reactContext;
    std::string documentDirectoryPath_;
};

// The package provider of "RNFileSystemModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::RNFileSystem
