/*
 * Binds JavaScript method names to the registry helper's asynchronous functions, one table row per
 * method. A row gives the argument types, the helper function, the conversion of its result and
 * the error prefix; the registry work itself is left to the helper.
 */
#include "modules/winreg/WindowsRegistryModule.h"

#include <optional>
#include <string>

#include "bridge/sdks/registry/WindowsRegistryHelper.h"

namespace QX::AF::ES::WinReg {

using namespace AppFramework::Common;
using Qx::Bridge::Client::SDKs::WindowsRegistrySDK::WindowsRegistryHelper;
using Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums::RegistryValueDataTypes;
using Text = std::optional<std::string>;

void WindowsRegistryModule::Register(ModuleBuilder<WindowsRegistryModule>& m) {
    // Gives JavaScript the value types by name, so it can interpret a type number without its own
    // copy of the list.
    m.Constants(&ReactModuleTools::RegisterEnum<RegistryValueDataTypes>);
    m.Row<Text>("deleteRegistryKey", WindowsRegistryHelper::DeleteRegistryKeyAsync, AsValue,
                "WindowsRegistryModule.DeleteRegistryKeyAsync");
    m.Row<Text>("writeRegistryKey", WindowsRegistryHelper::WriteRegistryKeyAsync, AsValue,
                "WindowsRegistryModule.WriteRegistryKeyAsync");
    // The prefix is free text, not derived from either name: this one has no "Async", unlike the
    // other rows.
    m.Row<Text>("checkPathExists", WindowsRegistryHelper::CheckKeyPathExistsAsync, AsValue,
                "WindowsRegistryModule.CheckPathExists");
    // Always a string value: the JavaScript cannot choose the type here.
    m.Row<Text, Text, Fixed<RegistryValueDataTypes::REG_SZ>, Text>(
        "writeRegistryValue", WindowsRegistryHelper::WriteRegistryValueAsync, AsValue,
        "WindowsRegistryModule.WriteRegistryValueAsync");
    // Both reads convert their result with AsJsonText, where the other rows use AsValue, so a new
    // read should follow these two.
    m.Row<Text, Text, bool>("readRegistryValue", WindowsRegistryHelper::ReadRegistryValueAsync, AsJsonText,
                            "WindowsRegistryModule.ReadRegistryValueAsync");
    m.Row<Text, bool>("readRegistryValues", WindowsRegistryHelper::ReadRegistryValuesAsync, AsJsonText,
                      "WindowsRegistryModule.ReadRegistryValuesAsync");
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<WindowsRegistryModule>("QX.AF.ES.WinReg.ReactPackageProvider");
}

}  // namespace QX::AF::ES::WinReg
