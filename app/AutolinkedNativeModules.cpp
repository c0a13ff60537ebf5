#include "app/AutolinkedNativeModules.h"

#include <array>

#include "audio/AudioModule.h"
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

namespace QX::Velmo {

namespace {
// clang-format off
constexpr std::array<PackageProviderEntry, 44> kEntries{{
    /*  1 */ {"QX.AppFramework.FeatureSwitch.ReactPackageProvider", nullptr},
    /*  2 */ {"QX.AppFramework.RNFileSystem.ReactPackageProvider", &AppFramework::RNFileSystem::MakeReactPackageProvider},
    /*  3 */ {"ReactNativeVideoCPP.ReactPackageProvider", nullptr},
    /*  4 */ {"QX.AppFramework.Elements.ReactPackageProvider", nullptr},
    /*  5 */ {"QX.AppFramework.Logging.ReactPackageProvider", &AppFramework::Logging::MakeReactPackageProvider},
    /*  6 */ {"QX.AppFramework.AppService.ReactPackageProvider", &AppFramework::AppService::MakeReactPackageProvider},
    /*  7 */ {"ReactNativeAsyncStorage.ReactPackageProvider", nullptr},
    /*  8 */ {"QX.ReactNativeTessal.ReactPackageProvider", nullptr},
    /*  9 */ {"QX.AppFramework.Logging.EtwTransport.ReactPackageProvider", &AppFramework::Logging::EtwTransport::MakeReactPackageProvider},
    /* 10 */ {"RNLocalize.ReactPackageProvider", nullptr},
    /* 11 */ {"QX.AppFramework.AppLifecycle.ReactPackageProvider", &AppFramework::AppLifecycle::MakeReactPackageProvider},
    /* 12 */ {"QX.AppFramework.Analytics.ReactPackageProvider", nullptr},
    /* 13 */ {"QX.AppFramework.AsyncStorage.LocalAppSettings.ReactPackageProvider", &AppFramework::AsyncStorage::LocalAppSettings::MakeReactPackageProvider},
    /* 14 */ {"QX.AF.ES.WinReg.ReactPackageProvider", nullptr},
    /* 15 */ {"QX.AppFramework.Privacy.ReactPackageProvider", nullptr},
    /* 16 */ {"QX.AppFramework.AppUpgrade.ReactPackageProvider", &AppFramework::AppUpgrade::MakeReactPackageProvider},
    /* 17 */ {"QX.AF.ES.Launcher.ReactPackageProvider", nullptr},
    /* 18 */ {"QX.AF.ES.FileSystem.ReactPackageProvider", nullptr},
    /* 19 */ {"QX.AppFramework.DeviceInfo.ReactPackageProvider", &AppFramework::DeviceInfo::MakeReactPackageProvider},
    /* 20 */ {"QX.AppFramework.VendorRpc.ReactPackageProvider", nullptr},
    /* 21 */ {"QX.AF.ES.Dorn.ReactPackageProvider", nullptr},
    /* 22 */ {"QX.AF.ES.Smbios.ReactPackageProvider", nullptr},
    /* 23 */ {"QX.AF.ES.SysProp.ReactPackageProvider", nullptr},
    /* 24 */ {"QX.AppFramework.NetInfo.ReactPackageProvider", &AppFramework::NetInfo::MakeReactPackageProvider},
    /* 25 */ {"QX.AppFramework.Auth.Legacy.ReactPackageProvider", nullptr},
    /* 26 */ {"QX.AppFramework.Localization.ReactPackageProvider", &AppFramework::Localization::MakeReactPackageProvider},
    /* 27 */ {"QX.AudioControl.ReactPackageProvider", &AudioControl::MakeReactPackageProvider},
    /* 28 */ {"QX.AppFramework.Hotkey.ReactPackageProvider", nullptr},
    /* 29 */ {"RNDocumentPicker.ReactPackageProvider", nullptr},
    /* 30 */ {"RNDeviceInfoCPP.ReactPackageProvider", nullptr},
    /* 31 */ {"ReactNativeCameraCPP.ReactPackageProvider", nullptr},
    /* 32 */ {"QX.AppFramework.Toast.ReactPackageProvider", &AppFramework::Toast::MakeReactPackageProvider},
    /* 33 */ {"QX.AF.ES.CryptographyUtility.ReactPackageProvider", nullptr},
    /* 34 */ {"QX.AppFramework.Auth.ReactPackageProvider", nullptr},
    /* 35 */ {"QX.AF.ES.Global.ReactPackageProvider", nullptr},
    /* 36 */ {"QX.AppFramework.Audio.ReactPackageProvider", nullptr},
    /* 37 */ {"QX.AF.ES.Registration.ReactPackageProvider", nullptr},
    /* 38 */ {"QX.AF.ES.WMI.ReactPackageProvider", nullptr},
    /* 39 */ {"RNSplashScreen.ReactPackageProvider", nullptr},
    /* 40 */ {"QX.AppFramework.CameraInfo.ReactPackageProvider", &AppFramework::CameraInfo::MakeReactPackageProvider},
    /* 41 */ {"QX.AF.ES.NetworkBooster.ReactPackageProvider", nullptr},
    /* 42 */ {"QX.AppFramework.Notifications.ReactPackageProvider", &AppFramework::Notifications::MakeReactPackageProvider},
    /* 43 */ {"RNPermissions.ReactPackageProvider", nullptr},
    /* 44 */ {"QX.SmartExperiences.ReactPackageProvider", nullptr},
}};
// clang-format on
}  // namespace

std::shared_ptr<IReactPackageProvider> MakeProvider(const PackageProviderEntry& entry) {
    if (entry.Factory) return entry.Factory();
    return std::make_shared<NamedPackageProvider>(std::string(entry.ClassName));
}

std::span<const PackageProviderEntry> AutolinkedNativeModules::Entries() { return kEntries; }

void AutolinkedNativeModules::RegisterAutolinkedNativeModulePackages(
    std::vector<std::shared_ptr<IReactPackageProvider>>& providers) {
    for (const auto& entry : kEntries) providers.push_back(MakeProvider(entry));
}

}  // namespace QX::Velmo
