#pragma once
// Test support of the feature switches (header only, included by *_test.cpp): a scripted machine behind the
// manager's seams, and the JavaScript side (the logging module and a feature-switch module over a manager
// with those seams), driven through the bridge.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "featureswitch/FeatureSwitchModule.h"
#include "featureswitch/testing/FeatureSwitchTestScope.h"
#include "framework/appservice/AppServiceException.h"
#include "framework/logging/LoggingModule.h"
#include "testing/HostHarness.h"

namespace QX::AppFramework::FeatureSwitch::Testing {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
namespace WinRT = ::Velmo::Platform::WinRT;

// The services and the companion as the wrappers see them. Every request is recorded.
class FakeSettings : public Wrappers::ISettingsHelper {
public:
    // The policy value the registry service answers; nothing: the service read fails.
    std::optional<Json> policyValue;
    // Files the file-system service reads; any other path fails.
    std::map<std::string, std::string> files;
    // The companion's answer to a request (nothing: a reply without a message); without one there is no
    // companion connection.
    std::function<std::optional<WinRT::ValueSet>(const WinRT::ValueSet&)> companion;
    // While set, the registry read waits until the test completes it.
    std::optional<AsyncSource<RegistryValueResult>> heldPolicy;

    Async<RegistryValueResult> ReadRegistryValueAsync(const std::string& path, const std::string& name) override {
        Record("registry " + path + " " + name);
        std::lock_guard lock(mutex_);
        if (heldPolicy) return heldPolicy->Result();
        if (!policyValue) return Fail<RegistryValueResult>("The registry service failed.");
        RegistryValueResult record;
        record.DataType = Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums::RegistryValueDataTypes::REG_SZ;
        record.DataValue = *policyValue;
        return Async<RegistryValueResult>::FromValue(record);
    }
    Async<OptionalText> ReadTextFileAsync(const std::string& path) override {
        Record("file " + path);
        auto it = files.find(path);
        if (it == files.end()) return Fail<OptionalText>("The file service failed.");
        return Async<OptionalText>::FromValue(it->second);
    }
    Async<AppService::AppServiceResponseModel> SendMessageToAppService(const std::string& name,
                                                                       const WinRT::ValueSet& message) override {
        Record("companion " + name + " " + message.ToJsonText());
        if (!companion)
            return Fail<AppService::AppServiceResponseModel>(
                "QX.AppFramework.AppService AppServiceConnectionManager.SendMessageToAppService error: "
                "QX.AppFramework.AppService.AppServiceException: No internal app service connection to send "
                "message to.");
        return Async<AppService::AppServiceResponseModel>::FromValue(AppService::AppServiceResponseModel{
            WinRT::AppServiceResponseStatus::Success, ToJsonText(companion(message))});
    }

    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    template <class T>
    static Async<T> Fail(const std::string& message) {
        return Async<T>::FromError(std::make_exception_ptr(std::runtime_error(message)));
    }
    void Record(std::string request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// The registry's keys as scripted; the policy read goes through a real RegistryWrapper over FakeSettings.
class FakeRegistry : public IRegistryHelper {
public:
    explicit FakeRegistry(std::shared_ptr<IRegistryHelper> values) : values_(std::move(values)) {}

    std::set<std::string> keys;                         // keys that exist
    std::map<std::string, std::string> failingKeys;     // key: the check's failure message
    std::map<std::string, AsyncSource<bool>> heldKeys;  // checks the test completes

    Async<bool> CheckPathExists(const std::string& path) override {
        std::lock_guard lock(mutex_);
        checked_.push_back(path);
        if (auto held = heldKeys.find(path); held != heldKeys.end()) return held->second.Result();
        if (auto failing = failingKeys.find(path); failing != failingKeys.end())
            return Async<bool>::FromError(std::make_exception_ptr(std::runtime_error(failing->second)));
        return Async<bool>::FromValue(keys.count(path) != 0);
    }
    Async<RegistryValueResult> ReadRegistryValueAsync(const std::string& path, const std::string& name) override {
        return values_->ReadRegistryValueAsync(path, name);
    }
    std::vector<std::string> Checked() const {
        std::lock_guard lock(mutex_);
        return checked_;
    }

private:
    std::shared_ptr<IRegistryHelper> values_;
    mutable std::mutex mutex_;
    std::vector<std::string> checked_;
};

class FakeSmbios : public ISmbiosHelper {
public:
    std::optional<std::vector<OptionalText>> answer = std::vector<OptionalText>{"QX Kaviro 14"};  // nothing: fails
    std::vector<std::pair<std::int32_t, std::int32_t>> reads;

    Async<std::vector<OptionalText>> ReadString(std::int32_t type, std::int32_t offset) override {
        reads.emplace_back(type, offset);
        if (!answer)
            return Async<std::vector<OptionalText>>::FromError(
                std::make_exception_ptr(std::runtime_error("The SMBIOS service failed.")));
        return Async<std::vector<OptionalText>>::FromValue(*answer);
    }
};

class FakeSsid : public ISsidHelper {
public:
    std::optional<OptionalText> answer = OptionalText("QX-MB-2207");  // nothing: fails
    int reads = 0;

    Async<OptionalText> TryGetSsidAsync() override {
        ++reads;
        if (!answer)
            return Async<OptionalText>::FromError(std::make_exception_ptr(std::runtime_error("Invalid class")));
        return Async<OptionalText>::FromValue(*answer);
    }
};

// Capabilities present by name; every check is recorded in order.
class FakeCapabilities : public ICapabilitiesHelper {
public:
    std::set<std::string> present{"appHelperCap", "networkCap", "sysInfoCap", "tarnCap"};

    bool IsEnabledSysInfoCapability() override { return Check("sysInfoCap"); }
    bool IsEnabledNetworkCapability() override { return Check("networkCap"); }
    bool IsEnabledAppHelperCapability() override { return Check("appHelperCap"); }
    bool IsEnabledTarnCapability() override { return Check("tarnCap"); }
    std::vector<std::string> Checks() const {
        std::lock_guard lock(mutex_);
        return checks_;
    }

private:
    bool Check(const std::string& name) {
        std::lock_guard lock(mutex_);
        checks_.push_back(name);
        return present.count(name) != 0;
    }
    mutable std::mutex mutex_;
    std::vector<std::string> checks_;
};

// A provider of "FeatureSwitchModule" over the given manager.
inline std::shared_ptr<::Velmo::Platform::React::IReactPackageProvider> ProviderOver(
    std::shared_ptr<IFeatureSwitchManager> manager) {
    return std::make_shared<Common::PackageProvider>(
        "QX.AppFramework.FeatureSwitch.ReactPackageProvider",
        [manager](::Velmo::Platform::React::IReactPackageBuilder& b) {
            Common::AddModule<FeatureSwitchModule>(b, std::string(FeatureSwitchModule::ModuleName), [manager] {
                return std::make_shared<FeatureSwitchModule>(manager);
            });
        });
}

// The ACPI keys of the three platform types.
inline const std::string kConsumerKey = std::string(FeatureSwitchManager::HwidRegistryPath) + "\\QXIC0003";
inline const std::string kGamingKey = std::string(FeatureSwitchManager::HwidRegistryPath) + "\\QXIC0004";
inline const std::string kCommercialKey = std::string(FeatureSwitchManager::HwidRegistryPath) + "\\QXIC000C";

// A machine behind the seams (x64 package, home region "US", baseboard "QX-MB-2207", family "Kaviro 14", the
// Commercial key), the packaged list in the package folder, and the JavaScript side.
class FeatureSwitchTest : public ::testing::Test {
protected:
    FeatureSwitchTest() {
        WinRT::GlobalizationPreferences::SetHomeGeographicRegionForTesting("US");
        registry->keys.insert(kCommercialKey);
    }

    std::shared_ptr<FeatureSwitchManager> Manager() {
        return std::make_shared<FeatureSwitchManager>(
            std::make_shared<FeatureSwitchCache>(scope.LocalFolder() / "enabled_feature_list"), registry, smbios,
            std::make_shared<FileReaderWrapper>(settings), capabilities,
            std::make_shared<OSArchitectureWrapper>(architecture), ssid);
    }
    // The JavaScript side, made on first use: the logging module, and the feature-switch module over Manager().
    ::Velmo::Testing::HostHarness& Js() {
        if (!js_)
            js_ = std::make_unique<::Velmo::Testing::HostHarness>(
                std::vector<std::shared_ptr<::Velmo::Platform::React::IReactPackageProvider>>{
                    Logging::MakeReactPackageProvider(), ProviderOver(Manager())});
        return *js_;
    }
    // "getFeatureSwitchData" through the bridge: the text it resolves with (the test fails on a rejection).
    std::string Answer() {
        auto answer = Js().Call("FeatureSwitchModule", "getFeatureSwitchData");
        EXPECT_TRUE(answer.ok()) << answer.error.value_or("");
        return answer.ok() ? answer.result->get<std::string>() : std::string();
    }
    Json Data() { return ParseJson(Answer())["featureSwitchData"]; }
    // The names of the enabled features.
    std::vector<std::string> Enabled() {
        std::vector<std::string> names;
        const Json features = Data()["features"];
        for (const auto& [name, record] : features.items()) names.push_back(name);
        return names;
    }
    // Every "handleLogging" record so far, as "SEVERITY source: message".
    std::vector<std::string> Logs() {
        Js().Instance().Context().JSDispatcher().RunSync([] {});  // events queued before now are written
        std::vector<std::string> lines;
        for (const auto& e : Js().Events())
            if (e.name == "handleLogging") {
                const Json& r = e.args[0];
                lines.push_back(r["severity"].get<std::string>() + " " + r["extension"].get<std::string>() + ": " +
                                r["logMessage"].get<std::string>());
            }
        return lines;
    }
    // A fresh process-wide state, as the next process would start with.
    void NewProcess() { FeatureSwitchManager::ResetForTesting(); }

    FeatureSwitchTestScope scope;
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    std::shared_ptr<FakeRegistry> registry =
        std::make_shared<FakeRegistry>(std::make_shared<RegistryWrapper>(settings));
    std::shared_ptr<FakeSmbios> smbios = std::make_shared<FakeSmbios>();
    std::shared_ptr<FakeSsid> ssid = std::make_shared<FakeSsid>();
    std::shared_ptr<FakeCapabilities> capabilities = std::make_shared<FakeCapabilities>();
    WinRT::ProcessorArchitecture architecture = WinRT::ProcessorArchitecture::X64;

private:
    std::unique_ptr<::Velmo::Testing::HostHarness> js_;
};

// A feature that every condition lets through on the fake machine; `changes` replace or add members.
inline Json PassingFeature(const Json& changes = Json::object()) {
    const Json any = Json::array({"*"});
    Json feature = {{"enabled", true}, {"platform", any}, {"sysFamily", any},
                    {"country", any},  {"ssid", any},     {"architecture", any}};
    feature.update(changes);
    return feature;
}

}  // namespace QX::AppFramework::FeatureSwitch::Testing
