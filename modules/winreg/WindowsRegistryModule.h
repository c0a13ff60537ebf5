#pragma once
// "WindowsRegistryModule": registry keys and values of the machine, through the registry service of the
// system-information endpoint. Every method is one SDK call; the reads resolve with JSON text.
#include <memory>

#include "bridge/sdks/registry/WindowsRegistryEnums.h"
#include "framework/common/ModuleBuilder.h"

template <>
struct QX::AppFramework::Common::EnumTraits<
    Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums::RegistryValueDataTypes> {
    using E = Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums::RegistryValueDataTypes;
    static constexpr std::string_view Name = "RegistryValueDataTypes";
    static constexpr std::array<EnumMember<E>, 8> Members{{{E::REG_SZ, "REG_SZ"},
                                                           {E::REG_EXPAND_SZ, "REG_EXPAND_SZ"},
                                                           {E::REG_BINARY, "REG_BINARY"},
                                                           {E::REG_DWORD, "REG_DWORD"},
                                                           {E::REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
                                                           {E::REG_LINK, "REG_LINK"},
                                                           {E::REG_MULTI_SZ, "REG_MULTI_SZ"},
                                                           {E::REG_QWORD, "REG_QWORD"}}};
};

namespace QX::AF::ES::WinReg {

namespace React = ::Velmo::Platform::React;

class WindowsRegistryModule {
public:
    static constexpr std::string_view ModuleName = "WindowsRegistryModule";
    static void Register(AppFramework::Common::ModuleBuilder<WindowsRegistryModule>& m);
};

// The package provider of "WindowsRegistryModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AF::ES::WinReg
