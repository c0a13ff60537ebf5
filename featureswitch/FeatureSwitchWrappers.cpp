/*
 * Gives the feature switches their view of the machine: registry, files, app settings, baseboard,
 * SMBIOS strings and package architecture. Registry values and text files are read through the
 * settings helper first; if that read fails, the same request goes to the companion, and a failed
 * or malformed reply becomes a fallback value instead of an error. The other asynchronous readers
 * make a single call with no second source. The wrappers hold the settings helper by shared
 * pointer and pass it to their continuations, so a pending read does not depend on the wrapper
 * still existing.
 */
#include "featureswitch/FeatureSwitchWrappers.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bridge/sdks/filesystem/FileSystemHelper.h"
#include "bridge/sdks/registry/WindowsRegistryHelper.h"
#include "bridge/sdks/smbios/SMBiosHelper.h"
#include "bridge/sdks/wmi/WMIHelper.h"
#include "featureswitch/Constants.h"
#include "framework/appservice/AppServiceConnectionManager.h"
#include "platform/json/Json.h"
#include "platform/winrt/ApplicationData.h"

namespace QX::AppFramework::FeatureSwitch {

namespace WinRT = ::Velmo::Platform::WinRT;
using AppService::AppServiceResponseModel;
using Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums::RegistryValueDataTypes;
using ::Velmo::Platform::Json;

namespace {

// The member "result" of a companion reply; throws when the payload is no object or has no such member.
Json CompanionResult(const AppServiceResponseModel& reply) {
    auto payload = ::Velmo::Platform::TryParseJson(reply.Payload);
    if (!payload || !payload->is_object()) throw std::runtime_error("The companion's reply is not an object.");
    // A result that is present but null passes as JSON null and is not an error; ReadTextFileAsync
    // depends on that difference. It is returned by value because the pointer leads into the local
    // payload.
    const Json* result = ::Velmo::Platform::FindMember(*payload, Constants::Result);
    if (!result) throw std::runtime_error("The companion's reply has no result.");
    return *result;
}

// Sends a request to the full-trust companion's connection.
Async<AppServiceResponseModel> AskCompanion(const std::shared_ptr<Wrappers::ISettingsHelper>& settings,
                                            const WinRT::ValueSet& request) {
    return Start([&] { return settings->SendMessageToAppService(Constants::DesktopExtension, request); });
}

}  // namespace

// ---- Wrappers ----

namespace Wrappers {

using Qx::Bridge::Client::SDKs::FileSystemSDK::FileSystemHelper;
using Qx::Bridge::Client::SDKs::WindowsRegistrySDK::WindowsRegistryHelper;

Async<RegistryValueResult> SettingsHelper::ReadRegistryValueAsync(const std::string& registryPath,
                                                                  const std::string& registryValue) {
    // The arguments are captured by value, so the work does not depend on the caller's strings
    // outliving the call.
    return Async<RegistryValueResult>::Run([registryPath, registryValue] {
        return WindowsRegistryHelper::ReadRegistryValueAsync.Run(registryPath, registryValue, false);
    });
}

Async<AppServiceResponseModel> SettingsHelper::SendMessageToAppService(const std::string& name,
                                                                       const WinRT::ValueSet& parameters) {
    return Async<AppServiceResponseModel>::Run([name, parameters] {
        return AppService::AppServiceConnectionManager::Instance().SendMessageToAppService(name, parameters);
    });
}

Async<OptionalText> SettingsHelper::ReadTextFileAsync(const std::string& pathFeatureFileLocation) {
    return Async<OptionalText>::Run(
        [pathFeatureFileLocation] { return FileSystemHelper::ReadTextFileAsync.Run(pathFeatureFileLocation); });
}

// A standard exception from the settings store is reported as false, so callers must check the
// result to know whether the value was kept. It is stored as a string, which RetrieveAppSetting
// reads back as text.
bool AppSettingWrapper::StoreAppSetting(const std::string& keyName, const std::string& value) {
    try {
        WinRT::ApplicationData::Current()->LocalSettings().Values().Insert(keyName,
                                                                           WinRT::PropertyValue::CreateString(value));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A key that was never stored and a store that cannot be read both give no value; the caller
// cannot tell them apart.
OptionalText AppSettingWrapper::RetrieveAppSetting(const std::string& keyName) {
    try {
        auto value = WinRT::ApplicationData::Current()->LocalSettings().Values().TryLookup(keyName);
        if (!value) return std::nullopt;
        return value->ToString();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace Wrappers

// ---- registry ----

RegistryWrapper::RegistryWrapper() : RegistryWrapper(std::make_shared<Wrappers::SettingsHelper>()) {}
RegistryWrapper::RegistryWrapper(std::shared_ptr<Wrappers::ISettingsHelper> settingsHelper)
    : _settingsHelper(std::move(settingsHelper)) {}

// Does not use the settings helper and has no companion fallback, unlike the value read below.
Async<bool> RegistryWrapper::CheckPathExists(const std::string& path) {
    return Async<bool>::Run([path] {
        return Qx::Bridge::Client::SDKs::WindowsRegistrySDK::WindowsRegistryHelper::CheckKeyPathExistsAsync.Run(path);
    });
}

Async<RegistryValueResult> RegistryWrapper::ReadRegistryValueAsync(const std::string& registryPath,
                                                                   const std::string& registryValue) {
    // The local copy is what the continuation captures. Capturing the member through this would
    // tie the pending read to the wrapper's lifetime.
    auto settings = _settingsHelper;
    return Start([&] { return settings->ReadRegistryValueAsync(registryPath, registryValue); })
        .Then([settings, registryPath, registryValue](const Async<RegistryValueResult>& read) {
            // Only a failed read goes on to the companion. A completed one is passed on unchanged,
            // whatever its record holds.
            if (!read.HasFailed()) return read;
            WinRT::ValueSet request;
            request.Insert(Constants::Command, Constants::GetRegistryValue);
            request.Insert(Constants::KeyName, registryPath);
            request.Insert(Constants::ValueName, registryValue);
            return AskCompanion(settings, request).Then([](const Async<AppServiceResponseModel>& reply) {
                RegistryValueResult record;
                // Get is inside the try as well, so a companion that cannot be reached is handled
                // like a reply without a result.
                try {
                    record.DataValue = CompanionResult(reply.Get());
                    // The reply is used for its value alone, so the type is set to REG_SZ whatever
                    // JSON type the result has.
                    record.DataType = RegistryValueDataTypes::REG_SZ;
                } catch (const std::exception&) {
                    // Both sources have failed. The read still completes, with a fresh record
                    // whose type is 0, so callers must look at the record and not just at whether
                    // the read failed.
                    record = RegistryValueResult{};
                    record.DataType = static_cast<RegistryValueDataTypes>(0);
                }
                return record;
            });
        });
}

// ---- files ----

FileReaderWrapper::FileReaderWrapper() : FileReaderWrapper(std::make_shared<Wrappers::SettingsHelper>()) {}
FileReaderWrapper::FileReaderWrapper(std::shared_ptr<Wrappers::ISettingsHelper> settingsHelper)
    : _settingsHelper(std::move(settingsHelper)) {}

std::string FileReaderWrapper::ReadAllText(const std::string& path) {
    std::error_code ec;
    // The overload with an error code does not throw, so a missing path, a directory and a path
    // that cannot be queried all give this same message.
    if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error("Could not find file '" + path + "'.");
    // Binary mode keeps line ends and a leading byte order mark exactly as stored, which the check
    // for the mark below needs.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("The file '" + path + "' cannot be read: " + std::strerror(errno));
    std::ostringstream bytes;
    // For an empty file this sets the fail state of bytes, not of in, and str() still gives an
    // empty text.
    bytes << in.rdbuf();
    if (in.bad()) throw std::runtime_error("The file '" + path + "' cannot be read.");
    std::string text = bytes.str();
    // Drops a UTF-8 byte order mark, which would otherwise stand before the first character and
    // could upset a JSON parser. A file with the mark followed by {} gives just the two characters
    // {}.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return ::Velmo::Platform::SanitizeUtf8(text);
}

Async<OptionalText> FileReaderWrapper::ReadTextFileAsync(const std::string& pathFeatureFileLocation) {
    auto settings = _settingsHelper;
    return Start([&] { return settings->ReadTextFileAsync(pathFeatureFileLocation); })
        .Then([settings, pathFeatureFileLocation](const Async<OptionalText>& read) {
            // The same two-step read as for registry values: the companion is asked only after a
            // failure, and a completed read without a text is passed on as it is.
            if (!read.HasFailed()) return read;
            WinRT::ValueSet request;
            request.Insert(Constants::Command, Constants::ReadTextFile);
            request.Insert(Constants::Path, pathFeatureFileLocation);
            return AskCompanion(settings, request)
                .Then([](const Async<AppServiceResponseModel>& reply) -> OptionalText {
                    try {
                        Json result = CompanionResult(reply.Get());
                        // Null is taken as an answer in its own right and gives an absent text,
                        // distinct from the fallback below.
                        if (result.is_null()) return std::nullopt;
                        if (result.is_string()) return result.get<std::string>();
                    } catch (const std::exception&) {}
                    // Reached when the reply failed, had no result, or had one that is neither
                    // null nor a string, such as 5. The text is an empty JSON object, so a caller
                    // that parses it and passes it to ReadFeatureList gets a map without features
                    // instead of an error.
                    return std::string("{}");
                });
        });
}

// ---- machine ----

Async<OptionalText> WmiWrapper::TryGetSsidAsync() {
    return Async<OptionalText>::Run([] {
        using Qx::Bridge::Client::SDKs::WMISDK::WMIHelper;
        // The value called ssid is the Product property of the WMI baseboard class, so it has
        // nothing to do with wireless networks.
        return WMIHelper::GetWmiPropertyValueAsync<OptionalText>.Run(
            std::string("Product"), std::string("Win32_BaseBoard"), std::nullopt, std::string("ROOT\\CIMV2"));
    });
}

Async<std::vector<OptionalText>> SmbiosWrapper::ReadString(std::int32_t type, std::int32_t offset) {
    return Async<std::vector<OptionalText>>::Run(
        [type, offset] { return Qx::Bridge::Client::SDKs::SmbiosSDK::SMBiosHelper::ReadString.Run(type, offset); });
}

// This is the architecture of the package, not of the system: an x86 package on an x64 system
// counts as X86. Without a package identity it stays Unknown, and all the eligibility checks below
// answer false.
OSArchitectureWrapper::OSArchitectureWrapper()
    : currentArchitecture(WinRT::Package::HasIdentity() ? WinRT::Package::Current().Id().Architecture()
                                                        : WinRT::ProcessorArchitecture::Unknown) {}
OSArchitectureWrapper::OSArchitectureWrapper(WinRT::ProcessorArchitecture architecture)
    : currentArchitecture(architecture) {}

// True when any one of the three checks holds, not all of them: X64 alone is enough, while Unknown
// gives false.
bool OSArchitectureWrapper::IsEligibleForAllPlatforms() {
    return IsEligibleForX86() || IsEligibleForX64() || IsEligibleForArm64();
}
bool OSArchitectureWrapper::IsEligibleForX86() { return currentArchitecture == WinRT::ProcessorArchitecture::X86; }
bool OSArchitectureWrapper::IsEligibleForX64() { return currentArchitecture == WinRT::ProcessorArchitecture::X64; }
bool OSArchitectureWrapper::IsEligibleForArm64() { return currentArchitecture == WinRT::ProcessorArchitecture::Arm64; }

}  // namespace QX::AppFramework::FeatureSwitch
