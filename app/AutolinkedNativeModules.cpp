/*
 * Turns a fixed list of rows into provider objects or class names. Registration passes each row of
 * kEntries through MakeProvider and appends the result to the caller's vector, while Entries
 * copies the rows into a ProviderTable that fills in the missing names. The two paths share only
 * the constant array, so neither needs the other to run first. An entry has no default
 * constructor, so adding or removing a row without changing the 44 does not compile.
 */
#include "app/AutolinkedNativeModules.h"

#include <array>

#include "analytics/modules/AnalyticsModule.h"
#include "analytics/modules/PrivacyModule.h"
#include "audio/AudioModule.h"
#include "audio/systemvolume/AudioModule.h"
#include "featureswitch/FeatureSwitchModule.h"
#include "framework/appservice/AppServiceModule.h"
#include "framework/camerainfo/CameraInfoModule.h"
#include "framework/deviceinfo/DeviceInfoModule.h"
#include "framework/lifecycle/LifecycleModule.h"
#include "framework/localization/LocalizationModule.h"
#include "framework/logging/LoggingModule.h"
#include "framework/logging/LoggingTransportModule.h"
#include "framework/netinfo/NetInfo.h"
#include "framework/notifications/NotificationsModule.h"
#include "framework/settings/LocalAppSettingsModule.h"
#include "framework/settings/RNFileSystemModule.h"
#include "framework/toast/ToastModule.h"
#include "framework/upgrade/UpgradeModule.h"
#include "modules/auth/AuthModule.h"
#include "modules/auth/LegacyAuthModule.h"
#include "modules/cryptography/CryptographyUtilityModule.h"
#include "modules/dorn/DornModule.h"
#include "modules/filesystem/FileSystemModule.h"
#include "modules/global/GlobalModule.h"
#include "modules/hotkey/HotkeyModule.h"
#include "modules/launcher/LauncherModule.h"
#include "modules/networkbooster/NetworkBoosterModule.h"
#include "modules/registration/RegistrationModule.h"
#include "modules/smartexperiences/SmartExperiencesModule.h"
#include "modules/smbios/SmbiosModule.h"
#include "modules/systemproperties/SystemPropertiesModule.h"
#include "modules/vendorrpc/VendorRpcModule.h"
#include "modules/winreg/WindowsRegistryModule.h"
#include "modules/wmi/WMIModule.h"
#include "ui/elements/ReactPackageProvider.h"
#include "ui/tessal/ReactPackageProvider.h"

namespace QX::Velmo {

namespace {
// clang-format off
constexpr std::array<PackageProviderEntry, 44> kEntries{{
    /*  1 */ &AppFramework::FeatureSwitch::MakeReactPackageProvider,
    /*  2 */ &AppFramework::RNFileSystem::MakeReactPackageProvider,
    /*  3 */ "ReactNativeVideoCPP.ReactPackageProvider",
    /*  4 */ &AppFramework::Elements::MakeReactPackageProvider,
    /*  5 */ &AppFramework::Logging::MakeReactPackageProvider,
    /*  6 */ &AppFramework::AppService::MakeReactPackageProvider,
    /*  7 */ "ReactNativeAsyncStorage.ReactPackageProvider",
    /*  8 */ &ReactNativeTessal::MakeReactPackageProvider,
    /*  9 */ &AppFramework::Logging::EtwTransport::MakeReactPackageProvider,
    /* 10 */ "RNLocalize.ReactPackageProvider",
    /* 11 */ &AppFramework::AppLifecycle::MakeReactPackageProvider,
    /* 12 */ &AppFramework::Analytics::MakeReactPackageProvider,
    /* 13 */ &AppFramework::AsyncStorage::LocalAppSettings::MakeReactPackageProvider,
    /* 14 */ &AF::ES::WinReg::MakeReactPackageProvider,
    /* 15 */ &AppFramework::Privacy::MakeReactPackageProvider,
    /* 16 */ &AppFramework::AppUpgrade::MakeReactPackageProvider,
    /* 17 */ &AF::ES::Launcher::MakeReactPackageProvider,
    /* 18 */ &AF::ES::FileSystem::MakeReactPackageProvider,
    /* 19 */ &AppFramework::DeviceInfo::MakeReactPackageProvider,
    /* 20 */ &AppFramework::VendorRpc::MakeReactPackageProvider,
    /* 21 */ &AF::ES::Dorn::MakeReactPackageProvider,
    /* 22 */ &AF::ES::Smbios::MakeReactPackageProvider,
    /* 23 */ &AF::ES::SysProp::MakeReactPackageProvider,
    /* 24 */ &AppFramework::NetInfo::MakeReactPackageProvider,
    /* 25 */ &AppFramework::Auth::Legacy::MakeReactPackageProvider,
    /* 26 */ &AppFramework::Localization::MakeReactPackageProvider,
    /* 27 */ &AudioControl::MakeReactPackageProvider,
    /* 28 */ &AppFramework::Hotkey::MakeReactPackageProvider,
    /* 29 */ "RNDocumentPicker.ReactPackageProvider",
    /* 30 */ "RNDeviceInfoCPP.ReactPackageProvider",
    /* 31 */ "ReactNativeCameraCPP.ReactPackageProvider",
    /* 32 */ &AppFramework::Toast::MakeReactPackageProvider,
    /* 33 */ &AF::ES::CryptographyUtility::MakeReactPackageProvider,
    /* 34 */ &AppFramework::Auth::MakeReactPackageProvider,
    /* 35 */ &AF::ES::Global::MakeReactPackageProvider,
    /* 36 */ &AppFramework::Audio::MakeReactPackageProvider,
    /* 37 */ &AF::ES::Registration::MakeReactPackageProvider,
    /* 38 */ &AF::ES::WMI::MakeReactPackageProvider,
    /* 39 */ "RNSplashScreen.ReactPackageProvider",
    /* 40 */ &AppFramework::CameraInfo::MakeReactPackageProvider,
    /* 41 */ &AF::ES::NetworkBooster::MakeReactPackageProvider,
    /* 42 */ &AppFramework::Notifications::MakeReactPackageProvider,
    /* 43 */ "RNPermissions.ReactPackageProvider",
    /* 44 */ &SmartExperiences::MakeReactPackageProvider,
}};
// clang-format on
}  // namespace

// Factory decides, not ClassName: a row from ProviderTable::Rows can have both, and testing the
// name first would replace a built provider with one that registers nothing. Row 1 of kEntries
// calls its factory; row 3 yields a NamedPackageProvider called
// ReactNativeVideoCPP.ReactPackageProvider.
std::shared_ptr<IReactPackageProvider> MakeProvider(const PackageProviderEntry& entry) {
    if (entry.Factory) return entry.Factory();
    return std::make_shared<NamedPackageProvider>(std::string(entry.ClassName));
}

// Edits its own copy of the rows, since the span is read-only. The names filled in are views into
// names_, so the rows are good only while this table lives.
ProviderTable::ProviderTable(std::span<const PackageProviderEntry> rows) : rows_(rows.begin(), rows.end()) {
    for (auto& row : rows_) {
        // The provider made here is a temporary and ClassName returns a string by value, so the
        // name must be stored before a view can refer to it. Appending to a deque leaves earlier
        // strings in place; a growing vector could move them and leave dangling views.
        if (row.Factory) row.ClassName = names_.emplace_back(row.Factory()->ClassName());
    }
}

std::span<const PackageProviderEntry> AutolinkedNativeModules::Entries() {
    // Built by the first call, which runs the factories, and reused afterwards; concurrent first
    // callers wait for that one construction. Static storage keeps the returned span valid after
    // the function returns.
    static const ProviderTable table(kEntries);
    return table.Rows();
}

void AutolinkedNativeModules::RegisterAutolinkedNativeModulePackages(
    std::vector<std::shared_ptr<IReactPackageProvider>>& providers) {
    // Walks the constant array rather than the table, so no name lookup is needed. Entries already
    // in the vector stay in front, and a second call would append another 44.
    for (const auto& entry : kEntries) providers.push_back(MakeProvider(entry));
}

}  // namespace QX::Velmo
