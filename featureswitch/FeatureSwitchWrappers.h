#pragma once
// The seams through which the feature switches reach the machine, each an interface with its default
// implementation: the registry, files and the full-trust companion (the feature list), WMI, SMBIOS and the
// registry again (the machine's properties), the capability checks, the package's processor architecture,
// and the local settings (the list cache). A manager made with other implementations works against them.
//
// The asynchronous operations of the defaults run their SDK's blocking core on the thread pool.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/sdks/registry/WindowsRegistryJsonObjects.h"
#include "featureswitch/Async.h"
#include "framework/appservice/AppServiceResponseModel.h"
#include "platform/winrt/Package.h"
#include "platform/winrt/ValueSet.h"

namespace QX::AppFramework::FeatureSwitch {

using RegistryValueResult = Qx::Bridge::Client::SDKs::WindowsRegistrySDK::JsonObjects::RegistryValueResult;
using OptionalText = std::optional<std::string>;

namespace Wrappers {

// The services and the app-service channel, as they are.
class ISettingsHelper {
public:
    virtual ~ISettingsHelper() = default;
    virtual Async<RegistryValueResult> ReadRegistryValueAsync(const std::string& registryPath,
                                                              const std::string& registryValue) = 0;
    virtual Async<AppService::AppServiceResponseModel> SendMessageToAppService(
        const std::string& name, const ::Velmo::Platform::WinRT::ValueSet& parameters) = 0;
    virtual Async<OptionalText> ReadTextFileAsync(const std::string& pathFeatureFileLocation) = 0;
};

// The registry SDK's value read (not expanded), the file-system SDK's text read, and the process-wide
// app-service channel. Failures pass through unchanged.
class SettingsHelper final : public ISettingsHelper {
public:
    Async<RegistryValueResult> ReadRegistryValueAsync(const std::string& registryPath,
                                                      const std::string& registryValue) override;
    Async<AppService::AppServiceResponseModel> SendMessageToAppService(
        const std::string& name, const ::Velmo::Platform::WinRT::ValueSet& parameters) override;
    Async<OptionalText> ReadTextFileAsync(const std::string& pathFeatureFileLocation) override;
};

// The local settings, as texts.
class IAppSettingHelper {
public:
    virtual ~IAppSettingHelper() = default;
    // Writes the value; false when it could not be written.
    virtual bool StoreAppSetting(const std::string& keyName, const std::string& value) = 0;
    // The value's text form; nothing when the key is missing or the settings cannot be read.
    virtual OptionalText RetrieveAppSetting(const std::string& keyName) = 0;
};

class AppSettingWrapper final : public IAppSettingHelper {
public:
    bool StoreAppSetting(const std::string& keyName, const std::string& value) override;
    OptionalText RetrieveAppSetting(const std::string& keyName) override;
};

}  // namespace Wrappers

class IRegistryHelper {
public:
    virtual ~IRegistryHelper() = default;
    // Whether the key exists; a failure of the service fails the result.
    virtual Async<bool> CheckPathExists(const std::string& path) = 0;
    virtual Async<RegistryValueResult> ReadRegistryValueAsync(const std::string& registryPath,
                                                              const std::string& registryValue) = 0;
};

// Reads a value from the registry service and, when that fails, asks the full-trust companion. Never fails:
// when both fail the record has data type 0 and no value.
class RegistryWrapper final : public IRegistryHelper {
public:
    RegistryWrapper();
    explicit RegistryWrapper(std::shared_ptr<Wrappers::ISettingsHelper> settingsHelper);
    Async<bool> CheckPathExists(const std::string& path) override;
    Async<RegistryValueResult> ReadRegistryValueAsync(const std::string& registryPath,
                                                      const std::string& registryValue) override;

private:
    std::shared_ptr<Wrappers::ISettingsHelper> _settingsHelper;
};

class IFileReaderHelper {
public:
    virtual ~IFileReaderHelper() = default;
    // The whole file at a path of this machine, as text; throws when it cannot be read.
    virtual std::string ReadAllText(const std::string& path) = 0;
    virtual Async<OptionalText> ReadTextFileAsync(const std::string& pathFeatureFileLocation) = 0;
};

// Reads a text file through the file-system service and, when that fails, asks the full-trust companion.
// Never fails: when both fail (or the companion's answer is not a text) the text is "{}".
class FileReaderWrapper final : public IFileReaderHelper {
public:
    FileReaderWrapper();
    explicit FileReaderWrapper(std::shared_ptr<Wrappers::ISettingsHelper> settingsHelper);
    // UTF-8, with an optional byte-order mark; invalid bytes read as U+FFFD.
    std::string ReadAllText(const std::string& path) override;
    Async<OptionalText> ReadTextFileAsync(const std::string& pathFeatureFileLocation) override;

private:
    std::shared_ptr<Wrappers::ISettingsHelper> _settingsHelper;
};

class ISsidHelper {
public:
    virtual ~ISsidHelper() = default;
    virtual Async<OptionalText> TryGetSsidAsync() = 0;
};

// The baseboard's product text from WMI (absent when WMI gives null); failures pass on.
class WmiWrapper final : public ISsidHelper {
public:
    Async<OptionalText> TryGetSsidAsync() override;
};

class ISmbiosHelper {
public:
    virtual ~ISmbiosHelper() = default;
    // One text per structure of the type (absent where the service leaves the instance out).
    virtual Async<std::vector<OptionalText>> ReadString(std::int32_t type, std::int32_t offset) = 0;
};

// The SMBIOS SDK's string read with the same numbers; failures pass on.
class SmbiosWrapper final : public ISmbiosHelper {
public:
    Async<std::vector<OptionalText>> ReadString(std::int32_t type, std::int32_t offset) override;
};

// The capability checks, each blocking its caller.
class ICapabilitiesHelper {
public:
    virtual ~ICapabilitiesHelper() = default;
    virtual bool IsEnabledSysInfoCapability() = 0;
    virtual bool IsEnabledNetworkCapability() = 0;
    virtual bool IsEnabledAppHelperCapability() = 0;
    virtual bool IsEnabledTarnCapability() = 0;
};

// The global module's presence and consent checks, and a memory-usage read of the home-information service
// (true when it answers, false when it fails).
class CapabilitiesWrapper final : public ICapabilitiesHelper {
public:
    bool IsEnabledSysInfoCapability() override;
    bool IsEnabledNetworkCapability() override;
    bool IsEnabledAppHelperCapability() override;
    bool IsEnabledTarnCapability() override;
};

class IOSArchitecture {
public:
    virtual ~IOSArchitecture() = default;
    virtual bool IsEligibleForAllPlatforms() = 0;
    virtual bool IsEligibleForX86() = 0;
    virtual bool IsEligibleForX64() = 0;
    virtual bool IsEligibleForArm64() = 0;
};

// The processor architecture of the package's identity, read once when made (Unknown without identity).
// "All platforms" are X86, X64 and Arm64; a neutral package is eligible for none.
class OSArchitectureWrapper final : public IOSArchitecture {
public:
    OSArchitectureWrapper();
    explicit OSArchitectureWrapper(::Velmo::Platform::WinRT::ProcessorArchitecture architecture);
    bool IsEligibleForAllPlatforms() override;
    bool IsEligibleForX86() override;
    bool IsEligibleForX64() override;
    bool IsEligibleForArm64() override;

private:
    ::Velmo::Platform::WinRT::ProcessorArchitecture currentArchitecture;
};

}  // namespace QX::AppFramework::FeatureSwitch
