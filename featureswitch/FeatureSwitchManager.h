#pragma once
// The feature-switch manager: once per process it reads the feature list (the policy folder's, else the
// packaged one), reads the machine's properties, evaluates every feature against them and keeps the
// enabled ones; every later call answers that state again. The build uses the helpers of the manager it
// is asked through; failures are logged through LoggingInstance and never reach the caller.
//
// Threads: the process-wide lock admits one caller at a time; callers that arrive during the build wait as
// continuations of it. The build's steps continue on whichever thread completes the step before (the
// defaults' service reads run on the pool); the capability checks block the evaluating thread.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "featureswitch/Async.h"
#include "featureswitch/Feature.h"
#include "featureswitch/FeatureSwitchCache.h"
#include "featureswitch/FeatureSwitchModels.h"
#include "featureswitch/FeatureSwitchWrappers.h"

namespace QX::AppFramework::FeatureSwitch {

using FeatureSwitchModels::FeatureMap;
using FeatureSwitchModels::FeatureSwitchData;
using FeatureSwitchModels::MachineProps;
// The answer of GetFeatureSwitchData: the single key "featureSwitchData".
using FeatureSwitchDataMap = std::map<std::string, FeatureSwitchData>;
// Platform type (then "*") to whether the machine is of that type, in order.
using PlatformTypes = std::vector<std::pair<std::string, bool>>;

// A failure of the feature switches' own steps; a caught cause stays nested in it.
class FeatureSwitchException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IFeatureSwitchManager {
public:
    virtual ~IFeatureSwitchManager() = default;
    virtual Async<FeatureSwitchDataMap> GetFeatureSwitchData() = 0;
    virtual Async<bool> IsEnabled(Feature feature) = 0;
};

class FeatureSwitchManager final : public IFeatureSwitchManager,
                                   public std::enable_shared_from_this<FeatureSwitchManager> {
public:
    static constexpr const char* REGISTRY_PATH = "HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro";
    static constexpr const char* KEY_VALUE = "FeatureFileLocation";
    static constexpr const char* FEATURE_LIST_FILE = "enabled_feature_list";
    static constexpr const char* HwidRegistryPath = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\ACPI";
    static constexpr const char* LogSource = "FeatureSwitchManager";

    // The default helpers.
    FeatureSwitchManager();
    FeatureSwitchManager(std::shared_ptr<FeatureSwitchCache> featureSwitchCache,
                         std::shared_ptr<IRegistryHelper> registryModule, std::shared_ptr<ISmbiosHelper> smbiosModule,
                         std::shared_ptr<IFileReaderHelper> fileOpener,
                         std::shared_ptr<ICapabilitiesHelper> capabilitiesHelper,
                         std::shared_ptr<IOSArchitecture> osArchitecture, std::shared_ptr<ISsidHelper> ssidHelper);

    // {"featureSwitchData": the process-wide machine properties and enabled features}, once built.
    Async<FeatureSwitchDataMap> GetFeatureSwitchData() override;
    // Whether the feature of that member name (exactly) is enabled, once built.
    Async<bool> IsEnabled(Feature feature) override;

    // The list's steps (the build runs them in this order).
    // The text of the policy folder's list: "{}" when no folder is set; nothing when the read failed.
    Async<OptionalText> ReadFromRegistryOverrideAsync();
    // The map of a list's text; nothing when the text is absent, empty, unusable or holds no feature.
    static std::optional<FeatureMap> ParseMainFeatureList(const OptionalText& enabledFeatureList);
    // The packaged list; an empty map when it cannot be read; nothing when its text is empty or null.
    std::optional<FeatureMap> GetDefaultFeatures();

    // The machine's steps.
    // Reads the four properties, replaces the process-wide MachineProps and yields the platform types.
    Async<PlatformTypes> GetDeviceInfoAsync();
    Async<PlatformTypes> GetPlatformTypesAsync();
    Async<bool> TryRegKeyExistsAsync(const std::string& path);  // never fails: a failure logs and is false
    Async<std::string> TryGetSysFamilyAsync();                  // never fails: a failure logs and is ""

    // The evaluation: reads the machine's properties, then adds every enabled feature to EnabledFeatures.
    // An absent list, or any feature whose evaluation fails, fails it and adds nothing.
    Async<void> FilterEnabledFeaturesAsync(std::optional<FeatureMap> features);
    bool VerifyCapabilitiesArePresent(const FeatureSwitchModels::TextList& enabling_services);
    bool VerifyOSArchitecture(const FeatureSwitchModels::TextList& architectures);
    // The results of every item in the items' order; fails with the first failure in that order.
    static Async<std::vector<std::pair<std::string, bool>>> WhenAllDictionary(
        std::vector<std::pair<std::string, Async<bool>>> tasks);

    const std::filesystem::path EnabledFeatureList{"Assets/enabled_feature_list"};
    const std::filesystem::path LocalFeaturePath;
    const std::vector<std::pair<std::string, std::string>> PlatformRegPaths;

    // The process-wide state, as built so far.
    static std::shared_ptr<const MachineProps> CurrentMachineProps();
    static std::shared_ptr<const FeatureMap> EnabledFeatures();

    // Forgets the process-wide state, so the next call builds again (tests only; not during a build).
    static void ResetForTesting();

private:
    Async<std::shared_ptr<FeatureSwitchManager>> GetInstanceAsync();
    Async<void> BuildAsync();
    // One feature's rule: the synchronous part here, the registry keys' checks started.
    Async<bool> EvaluateFeature(const FeatureSwitchModels::FeatureRecord& record, const PlatformTypes& platforms,
                                const MachineProps& props);

    std::shared_ptr<FeatureSwitchCache> _cache;
    std::shared_ptr<IRegistryHelper> _registryHelper;
    std::shared_ptr<ISmbiosHelper> _smbiosHelper;
    std::shared_ptr<IFileReaderHelper> _fileReaderHelper;
    std::shared_ptr<ISsidHelper> _ssidHelper;
    std::shared_ptr<ICapabilitiesHelper> _capabilitiesHelper;
    std::shared_ptr<IOSArchitecture> _osArchitecture;
};

}  // namespace QX::AppFramework::FeatureSwitch
