/*
 * Asks the SMBIOS service for all structures of one type and turns the first into a string. The
 * string is as long as the structure, header bytes included, so positions in it match byte
 * offsets.
 */
#include "modules/smbios/SmbiosModule.h"

#include <cstdint>
#include <stdexcept>

#include "bridge/sdks/smbios/SMBiosHelper.h"
#include "platform/core/Text.h"

namespace QX::AF::ES::Smbios {

using namespace AppFramework::Common;
using Qx::Bridge::Client::SDKs::SmbiosSDK::SMBiosHelper;

namespace {
constexpr std::int32_t OemStrings = 11;
}

void SmbiosModule::Register(ModuleBuilder<SmbiosModule>& m) {
    m.Promise("readType", &SmbiosModule::ReadType, "SmbiosModule.ReadType error");
}

std::string SmbiosModule::ReadType() {
    auto structures = SMBiosHelper::ReadType.Run(OemStrings);
    // Checked before front(), which is undefined on an empty list.
    if (structures.empty()) throw std::out_of_range(::Velmo::Platform::Text::IndexOutOfRangeText());
    std::string text;
    text.reserve(structures.front().size());
    for (std::uint8_t b : structures.front()) text.push_back(b < 128 ? static_cast<char>(b) : '?');
    return text;
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<SmbiosModule>("QX.AF.ES.Smbios.ReactPackageProvider");
}

}  // namespace QX::AF::ES::Smbios
