#pragma once
// "SmbiosModule": the machine's first SMBIOS OEM-strings structure (type 11) as text, through the SMBIOS
// service of the system-information endpoint.
#include <memory>
#include <string>

#include "framework/common/ModuleBuilder.h"

namespace QX::AF::ES::Smbios {

namespace React = ::Velmo::Platform::React;

class SmbiosModule {
public:
    static constexpr std::string_view ModuleName = "SmbiosModule";
    static void Register(AppFramework::Common::ModuleBuilder<SmbiosModule>& m);

    // The first structure's bytes, one character each: below 128 the character of that code (NUL
    // included), "?" for the others. No structure at all is a failure.
    std::string ReadType();
};

// The package provider of "SmbiosModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AF::ES::Smbios
