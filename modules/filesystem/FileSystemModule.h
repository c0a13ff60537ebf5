#pragma once
// "FileSystemModule": paths, text files, folders and file details anywhere on the machine, through the
// file-system service of the system-information endpoint. Every method is one SDK call.
#include <memory>

#include "bridge/sdks/filesystem/FileSystemEnums.h"
#include "framework/common/ModuleBuilder.h"

template <>
struct QX::AppFramework::Common::EnumTraits<Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::TextEncodings> {
    using E = Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::TextEncodings;
    static constexpr std::string_view Name = "TextEncodings";
    static constexpr std::array<EnumMember<E>, 4> Members{
        {{E::ANSI, "ANSI"}, {E::UTF8, "UTF8"}, {E::UTF16, "UTF16"}, {E::UTF16BE, "UTF16BE"}}};
};
template <>
struct QX::AppFramework::Common::EnumTraits<Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::WriteMode> {
    using E = Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::WriteMode;
    static constexpr std::string_view Name = "WriteMode";
    static constexpr std::array<EnumMember<E>, 2> Members{{{E::OverWrite, "OverWrite"}, {E::Append, "Append"}}};
};

namespace QX::AF::ES::FileSystem {

namespace React = ::Velmo::Platform::React;

class FileSystemModule {
public:
    static constexpr std::string_view ModuleName = "FileSystemModule";
    static void Register(AppFramework::Common::ModuleBuilder<FileSystemModule>& m);
};

// The package provider of "FileSystemModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AF::ES::FileSystem
