/*
 * Works out once per process which features are on for this machine, and answers queries from that
 * result. The first query takes the lock and builds: it reads the list named by the registry, or
 * else the packaged one, gathers the machine's properties, evaluates each feature against them and
 * adds those that pass to a shared map. Later queries skip the lock once the build has ended. The
 * results live in process-wide state and not in a manager, so any manager can answer. A failed
 * build is logged and not repeated, and queries then see whatever the state holds.
 */
#include "featureswitch/FeatureSwitchManager.h"

#include <atomic>
#include <mutex>

#include "framework/logging/LoggingModule.h"
#include "platform/core/Text.h"
#include "platform/json/Json.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/Globalization.h"
#include "platform/winrt/Package.h"

namespace QX::AppFramework::FeatureSwitch {

namespace WinRT = ::Velmo::Platform::WinRT;
namespace Text = ::Velmo::Platform::Text;
using FeatureSwitchModels::FeatureRecord;
using FeatureSwitchModels::TextList;
using Logging::LoggingInstance;
using ::Velmo::Platform::Json;

namespace {

// What every manager shares: the lock of the build, the marker that it has started, and its results.
struct ProcessState {
    AsyncSemaphore InstanceLock;
    std::shared_ptr<FeatureSwitchManager> instance;  // under InstanceLock
    std::atomic<bool> built{false};                  // set once the build has ended; instance is then fixed
    std::mutex mutex;                                // the two below are replaced or reset under it
    // Both pointers start with empty objects, so a caller that reads them before or after a failed
    // build gets no null.
    std::shared_ptr<const MachineProps> machineProps = std::make_shared<MachineProps>();
    std::shared_ptr<FeatureMap> enabledFeatures = std::make_shared<FeatureMap>();
};
ProcessState& State() {
    static ProcessState* state = new ProcessState();  // never destroyed: a build may end during exit
    return *state;
}

// The lock, held until released once (explicitly, or when the last holder lets go).
struct LockHold {
    std::atomic<bool> released{false};
    void Release() {
        // The exchange lets just one call through. A second release of the same hold would admit
        // another waiter while the slot is already in use.
        if (!released.exchange(true)) State().InstanceLock.Release();
    }
    ~LockHold() { Release(); }
};

// The error must not be null; callers test it first or call from inside a handler. An exception of
// an unrelated type gives an empty text.
std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "";
    }
}

// The text form of a registry value's data: a text as it is, a number as JavaScript writes it, a boolean
// "True" / "False".
std::string TextFormOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return Text::Bool(value.get<bool>());
    // Tested before the signed case, because is_number_integer is also true for unsigned numbers,
    // and a value above the signed 64-bit maximum would then come out negative.
    if (value.is_number_unsigned()) return Text::UInt(value.get<std::uint64_t>());
    if (value.is_number_integer()) return Text::Int(value.get<std::int64_t>());
    if (value.is_number_float()) return ::Velmo::Platform::JsNumberText(value.get<double>());
    return ::Velmo::Platform::DumpJs(value);
}

// A Windows folder joined with a file name: a backslash between, unless the folder ends in a separator or
// a drive's colon.
std::string JoinPath(const std::string& folder, const std::string& file) {
    // With no folder the bare file name is the result. "C:\Data" and "a.json" give
    // "C:\Data\a.json", while "C:" gives "C:a.json", which Windows reads relative to the drive's
    // current folder.
    if (folder.empty()) return file;
    char last = folder.back();
    if (last == '\\' || last == '/' || last == ':') return folder + file;
    return folder + "\\" + file;
}

// Tells an absent list from an empty one: absent throws, empty is returned for the caller to
// judge.
const std::vector<std::optional<std::string>>& EntriesOf(const TextList& list, const char* name) {
    if (!list) throw FeatureSwitchException(std::string("The feature's \"") + name + "\" list is absent.");
    return *list;
}

// Some entry is "*" or equal to the machine's value; an entry reached that is absent, or an absent value
// with entries to compare, fails.
bool MatchesProperty(const TextList& list, const std::optional<std::string>& value, const char* name) {
    const auto& entries = EntriesOf(list, name);
    // Needed before the loop, which dereferences the value. An empty list skips this and gives
    // false even when the value is absent.
    if (!entries.empty() && !value)
        throw FeatureSwitchException(std::string("The machine's \"") + name + "\" is absent.");
    for (const auto& entry : entries) {
        if (!entry) throw FeatureSwitchException(std::string("An entry of the feature's \"") + name + "\" is absent.");
        // Compared exactly, case included. With ["US", "*"] and a machine value of "DE", the first
        // entry fails and the second matches. Entries after a match are not looked at, so an
        // absent one there goes unnoticed.
        if (*entry == *value || *entry == "*") return true;
    }
    return false;
}

std::filesystem::path LocalFolderFile(const char* name) {
    try {
        return WinRT::ApplicationData::Current()->LocalFolder().Path() / name;
    } catch (const std::exception&) {
        return {};  // no package identity: the cache has no file
    }
}

void SetMachineProps(std::shared_ptr<const MachineProps> props) {
    std::lock_guard lock(State().mutex);
    // The whole object is replaced rather than edited, so a reader holding the earlier pointer
    // keeps a consistent set of properties.
    State().machineProps = std::move(props);
}

}  // namespace

// ---- construction ----

FeatureSwitchManager::FeatureSwitchManager()
    : FeatureSwitchManager(nullptr, std::make_shared<RegistryWrapper>(), std::make_shared<SmbiosWrapper>(),
                           std::make_shared<FileReaderWrapper>(), std::make_shared<CapabilitiesWrapper>(),
                           std::make_shared<OSArchitectureWrapper>(), std::make_shared<WmiWrapper>()) {
    // Set in the body because the path is computed by the constructor delegated to, and a
    // delegating constructor can initialise no members itself.
    _cache = std::make_shared<FeatureSwitchCache>(LocalFeaturePath);
}

FeatureSwitchManager::FeatureSwitchManager(std::shared_ptr<FeatureSwitchCache> featureSwitchCache,
                                           std::shared_ptr<IRegistryHelper> registryModule,
                                           std::shared_ptr<ISmbiosHelper> smbiosModule,
                                           std::shared_ptr<IFileReaderHelper> fileOpener,
                                           std::shared_ptr<ICapabilitiesHelper> capabilitiesHelper,
                                           std::shared_ptr<IOSArchitecture> osArchitecture,
                                           std::shared_ptr<ISsidHelper> ssidHelper)
    : LocalFeaturePath(LocalFolderFile(FEATURE_LIST_FILE)),
      PlatformRegPaths{{"Consumer", std::string(HwidRegistryPath) + "\\QXIC0003"},
                       {"Gaming", std::string(HwidRegistryPath) + "\\QXIC0004"},
                       {"Commercial", std::string(HwidRegistryPath) + "\\QXIC000C"}},
      _cache(std::move(featureSwitchCache)),
      _registryHelper(std::move(registryModule)),
      _smbiosHelper(std::move(smbiosModule)),
      _fileReaderHelper(std::move(fileOpener)),
      _ssidHelper(std::move(ssidHelper)),
      _capabilitiesHelper(std::move(capabilitiesHelper)),
      _osArchitecture(std::move(osArchitecture)) {}

// ---- process-wide state ----

std::shared_ptr<const MachineProps> FeatureSwitchManager::CurrentMachineProps() {
    std::lock_guard lock(State().mutex);
    return State().machineProps;
}

std::shared_ptr<const FeatureMap> FeatureSwitchManager::EnabledFeatures() {
    std::lock_guard lock(State().mutex);
    return State().enabledFeatures;
}

// Call it only while no build is running, since the instance is reset without taking the build's
// lock. Maps and properties handed out earlier stay alive with their holders, and new callers see
// the fresh ones.
void FeatureSwitchManager::ResetForTesting() {
    State().built.store(false);
    State().instance.reset();
    std::lock_guard lock(State().mutex);
    State().machineProps = std::make_shared<MachineProps>();
    State().enabledFeatures = std::make_shared<FeatureMap>();
}

// ---- the manager's operations ----

Async<FeatureSwitchDataMap> FeatureSwitchManager::GetFeatureSwitchData() {
    return GetInstanceAsync().Then([](const Async<std::shared_ptr<FeatureSwitchManager>>& instance) {
        // The instance itself is not needed. Get is called so that a failure to obtain it reaches
        // the caller instead of being dropped.
        instance.Get();
        return FeatureSwitchDataMap{{"featureSwitchData", FeatureSwitchData{CurrentMachineProps(), EnabledFeatures()}}};
    });
}

Async<bool> FeatureSwitchManager::IsEnabled(Feature feature) {
    return GetInstanceAsync().Then([feature](const Async<std::shared_ptr<FeatureSwitchManager>>& instance) {
        instance.Get();
        // The map holds only features that passed the evaluation, so being present means being on.
        // A feature that is off and one the list does not name give the same answer.
        return EnabledFeatures()->Find(std::string(NameOf(feature))) != nullptr;
    });
}

// Callers that arrive during the build queue on the lock. Each then finds the instance set, does
// no work and gets the same instance. The build runs on the manager that was asked first, while
// the stored instance is a separate, newly made one; that works because the results go to the
// shared state.
Async<std::shared_ptr<FeatureSwitchManager>> FeatureSwitchManager::GetInstanceAsync() {
    // Once built, the guarded block would do nothing: the lock is not waited for.
    if (State().built.load(std::memory_order_acquire))
        return Async<std::shared_ptr<FeatureSwitchManager>>::FromValue(State().instance);
    // The continuations may run after the caller has dropped its pointer, so they keep the manager
    // alive. This requires the manager to be owned by a shared_ptr.
    auto self = shared_from_this();
    return State().InstanceLock.WaitAsync().Then([self](const Async<void>&) {
        // Shared with the continuation below so that the lock outlives this function while the
        // build is pending. If that continuation is never attached, the last holder's destructor
        // releases it.
        auto held = std::make_shared<LockHold>();
        auto build = Start([&] {
            if (State().instance) return Async<void>::FromValue();
            // Set before the build runs, so a build that fails later still counts as started and
            // the next waiter does not start another.
            State().instance = std::make_shared<FeatureSwitchManager>();  // marks the build as started
            return self->BuildAsync();
        });
        return build.Then([held](const Async<void>& done) {
            // The lock is released however this ends, a failing log call included.
            struct Release {
                std::shared_ptr<LockHold> hold;
                ~Release() { hold->Release(); }
            } release{held};
            // Stored after the instance is written and paired with the acquire load above, so a
            // thread that sees true also sees the instance. It is set on failure too, and before
            // the log call, which may throw.
            State().built.store(true, std::memory_order_release);
            if (auto error = done.Error())
                LoggingInstance::Warn(LogSource, "GetInstanceAsync error: " + MessageOf(error));
            return State().instance;
        });
    });
}

// Two sources are tried in order. An override that is missing, unreadable, malformed or empty
// parses to nothing and leads to the packaged list. An absent packaged list is passed on and fails
// in the filter step.
Async<void> FeatureSwitchManager::BuildAsync() {
    auto self = shared_from_this();
    return ReadFromRegistryOverrideAsync().Then([self](const Async<OptionalText>& text) {
        auto list = ParseMainFeatureList(text.Get());
        if (!list) list = self->GetDefaultFeatures();
        return self->FilterEnabledFeaturesAsync(std::move(list));
    });
}

// ---- the list ----

Async<OptionalText> FeatureSwitchManager::ReadFromRegistryOverrideAsync() {
    auto self = shared_from_this();
    // Start also catches what the helper throws before it returns a result, so both kinds of
    // failure arrive in the last step.
    return Start([&] { return _registryHelper->ReadRegistryValueAsync(REGISTRY_PATH, KEY_VALUE); })
        .Then([self](const Async<RegistryValueResult>& read) {
            const RegistryValueResult& record = read.Get();
            // No override is a normal case, not an error: "{}" parses to an empty map without a
            // warning, and the packaged list is used.
            if (record.DataValue.is_null()) return Async<OptionalText>::FromValue(std::string("{}"));
            std::string path = JoinPath(TextFormOf(record.DataValue), FEATURE_LIST_FILE);
            return Start([&] { return self->_fileReaderHelper->ReadTextFileAsync(path); });
        })
        .Then([](const Async<OptionalText>& text) -> OptionalText {
            // Failures of the registry read and of the file read both end here, so neither fails
            // the build.
            if (auto error = text.Error()) {
                LoggingInstance::Warn(LogSource,
                                      "FeatureSwitchManager ReadFromRegistryOverrideAsync error: " + MessageOf(error));
                return std::nullopt;
            }
            return text.Get();
        });
}

std::optional<FeatureMap> FeatureSwitchManager::ParseMainFeatureList(const OptionalText& enabledFeatureList) {
    FeatureMap map;
    if (enabledFeatureList && !enabledFeatureList->empty()) {
        try {
            Json list = ::Velmo::Platform::ParseJson(*enabledFeatureList);
            // Checked first so that an array or a plain number is reported as a bad list before
            // the result is dereferenced.
            if (!list.is_object())
                throw FeatureSwitchModels::FeatureListError("The feature list is not a JSON object.");
            map = *FeatureSwitchModels::ReadFeatureList(list);
        } catch (const std::exception& e) {
            LoggingInstance::Warn(LogSource,
                                  std::string("FeatureSwitchManager ParseMainFeatureList error: ") + e.what());
        }
    }
    // An absent text, an empty one, a malformed one and "{}" all leave the map empty and count as
    // no list.
    if (map.Empty()) return std::nullopt;
    return map;
}

// The two failing outcomes differ. A blank file gives an absent list, which makes the filter
// throw, while an unreadable or malformed file gives an empty map, with which the build succeeds
// and adds no features.
std::optional<FeatureMap> FeatureSwitchManager::GetDefaultFeatures() {
    try {
        auto file = WinRT::Package::Current().InstalledLocation().Path() / EnabledFeatureList;
        std::string text = _fileReaderHelper->ReadAllText(file.string());
        if (Text::IsBlank(text)) return std::nullopt;
        return FeatureSwitchModels::ReadFeatureList(::Velmo::Platform::ParseJson(text));
    } catch (const std::exception& e) {
        LoggingInstance::Warn("FeatureSwitchModule", std::string("GetDefaultFeatures error: ") + e.what());
        return FeatureMap{};
    }
}

// ---- the machine ----

Async<PlatformTypes> FeatureSwitchManager::GetDeviceInfoAsync() {
    auto self = shared_from_this();
    return Start([&] { return _ssidHelper->TryGetSsidAsync(); }).Then([self](const Async<OptionalText>& read) {
        OptionalText ssid = std::string();
        try {
            ssid = read.Get();
        } catch (...) {
            // Keeps the original exception nested and repeats its message in the outer text, since
            // the log prints only the outer one.
            std::throw_with_nested(FeatureSwitchException(
                "QX.AppFramework.FeatureSwitch FeatureSwitchManager GetDeviceInfoAsync TryGetSsidAsync error: " +
                MessageOf(std::current_exception())));
        }
        return self->GetPlatformTypesAsync().Then([self, ssid](const Async<PlatformTypes>& platforms) {
            PlatformTypes types = platforms.Get();
            return self->TryGetSysFamilyAsync().Then([types, ssid](const Async<std::string>& family) {
                auto props = std::make_shared<MachineProps>();
                props->Country = WinRT::GlobalizationPreferences::HomeGeographicRegion();
                props->SysFamily = family.Get();
                for (const auto& [name, present] : types)
                    if (present) props->Platform.push_back(name);
                props->Ssid = ssid;
                // Published before the platform types are returned, because the filter step reads
                // the properties back from the shared state.
                SetMachineProps(std::move(props));
                return types;
            });
        });
    });
}

Async<PlatformTypes> FeatureSwitchManager::GetPlatformTypesAsync() {
    std::vector<Async<bool>> checks;
    // The results are matched to names by index below, so the checks must be started in the order
    // of PlatformRegPaths.
    for (const auto& [name, path] : PlatformRegPaths) checks.push_back(TryRegKeyExistsAsync(path));
    return WhenAll(std::move(checks)).Then([self = shared_from_this()](const Async<std::vector<bool>>& results) {
        const std::vector<bool>& present = results.Get();
        PlatformTypes types;
        for (std::size_t i = 0; i < present.size(); ++i)
            types.emplace_back(self->PlatformRegPaths[i].first, present[i]);
        // A pseudo-platform that is present on each machine. A feature listing "*" matches through
        // the ordinary name comparison, and the mark also appears in the published platform list.
        types.emplace_back("*", true);
        return types;
    });
}

// A failed check is logged and counts as a missing key, so one unreadable key turns off what
// depends on it but does not fail the build.
Async<bool> FeatureSwitchManager::TryRegKeyExistsAsync(const std::string& path) {
    return Start([&] { return _registryHelper->CheckPathExists(path); }).Then([](const Async<bool>& exists) {
        if (auto error = exists.Error()) {
            LoggingInstance::Error(LogSource, "TryRegKeyExistsAsync error: " + MessageOf(error));
            return false;
        }
        return exists.Get();
    });
}

Async<std::string> FeatureSwitchManager::TryGetSysFamilyAsync() {
    return Start([&] { return _smbiosHelper->ReadString(1, 1); })
        .Then([](const Async<std::vector<OptionalText>>& read) -> std::string {
            try {
                const auto& texts = read.Get();
                // Tested before front(), which is undefined on an empty vector. The throw goes to
                // the handler below, so the outcome is an empty family name.
                if (texts.empty()) throw std::out_of_range(Text::IndexOutOfRangeText());
                if (!texts.front()) throw FeatureSwitchException("The system information holds no text.");
                const std::string& text = *texts.front();
                auto space = text.find(' ');
                // Drops the first word: "Alpha Book 5" gives "Book 5". A text without a space is
                // kept whole.
                return space == std::string::npos ? text : text.substr(space + 1);
            } catch (const std::exception& e) {
                LoggingInstance::Error(LogSource, std::string("TryGetSysFamilyAsync error: ") + e.what());
                return "";
            }
        });
}

// ---- the evaluation ----

Async<void> FeatureSwitchManager::FilterEnabledFeaturesAsync(std::optional<FeatureMap> features) {
    // Held by shared pointer because the records are needed again in the last continuation, after
    // this call has returned.
    auto list = std::make_shared<const std::optional<FeatureMap>>(std::move(features));
    return GetDeviceInfoAsync().Then([self = shared_from_this(), list](const Async<PlatformTypes>& info) {
        const PlatformTypes& platforms = info.Get();
        // Tested after the device information is gathered, so the machine's properties are
        // published even when there is no list.
        if (!*list) throw FeatureSwitchException("The feature list is absent.");
        auto props = CurrentMachineProps();
        std::vector<std::pair<std::string, Async<bool>>> tasks;
        // The platforms and properties are passed by reference, which holds because
        // EvaluateFeature reads them before it returns and its continuation captures neither.
        for (const auto& [name, record] : **list)
            tasks.emplace_back(name, self->EvaluateFeature(record, platforms, *props));
        return WhenAllDictionary(std::move(tasks))
            .Then([list](const Async<std::vector<std::pair<std::string, bool>>>& results) {
                std::shared_ptr<FeatureMap> enabled;
                {
                    std::lock_guard lock(State().mutex);
                    enabled = State().enabledFeatures;
                }
                // Get throws before the first Add if an evaluation failed, so one malformed
                // enabled feature means that none of the list is added. Find cannot come back
                // empty, as the names were taken from this same list.
                for (const auto& [name, on] : results.Get())
                    if (on) enabled->Add(name, (*list)->Find(name)->second);
            });
    });
}

// Gives false for a feature that does not apply and a failed result for one that is malformed. The
// cheap conditions come first, and the registry is asked only when all of them hold.
Async<bool> FeatureSwitchManager::EvaluateFeature(const FeatureRecord& record, const PlatformTypes& platforms,
                                                  const MachineProps& props) {
    try {
        if (!record) throw FeatureSwitchException("A feature of the list is absent.");
        const FeatureSwitchModels::FeatureModel& feature = *record;
        // A disabled feature ends here, before its lists are looked at, so absent lists in it
        // cause no failure.
        if (!feature.Enabled) return Async<bool>::FromValue(false);
        // All six conditions are looked at, whatever the others gave.
        bool platform = false;
        // One present platform is enough. With Consumer absent and Gaming present, ["Consumer",
        // "Gaming"] gives false, then true. A name the machine's list does not know leaves the
        // value false.
        for (const auto& entry : EntriesOf(feature.Platform, "platform")) {
            if (!entry) throw FeatureSwitchException("An entry of the feature's \"platform\" is absent.");
            for (const auto& [name, present] : platforms)
                if (name == *entry) platform = present;
            if (platform) break;
        }
        bool sysFamily = MatchesProperty(feature.SysFamily, props.SysFamily, "sysFamily");
        bool country = MatchesProperty(feature.Country, props.Country, "country");
        bool ssid = MatchesProperty(feature.Ssid, props.Ssid, "ssid");
        bool capabilities = VerifyCapabilitiesArePresent(feature.Enabling_services);
        bool architecture = VerifyOSArchitecture(feature.Architecture);
        if (!(platform && sysFamily && country && ssid && capabilities && architecture))
            return Async<bool>::FromValue(false);
        const auto& keys = EntriesOf(feature.RegKeys, "regKeys");
        // All entries are checked before the first registry request, so a malformed list starts
        // none.
        for (const auto& key : keys)
            if (!key) throw FeatureSwitchException("An entry of the feature's \"regKeys\" is absent.");
        std::vector<Async<bool>> checks;
        for (const auto& key : keys) checks.push_back(TryRegKeyExistsAsync(*key));
        // Each key must exist. A feature without keys passes, because gathering no checks gives an
        // empty list and the loop finds nothing missing.
        return WhenAll(std::move(checks)).Then([](const Async<std::vector<bool>>& exist) {
            for (bool e : exist.Get())
                if (!e) return false;
            return true;
        });
    } catch (...) {
        // Exceptions become a failed result here, so the caller can go on starting the other
        // evaluations and meets the failure when it gathers them.
        return Async<bool>::FromError(std::current_exception());
    }
}

// Each named capability must be enabled, and the first that is not ends the loop. An empty list
// therefore gives true; an absent entry or an unknown name gives false.
bool FeatureSwitchManager::VerifyCapabilitiesArePresent(const TextList& enabling_services) {
    bool result = true;
    for (const auto& name : EntriesOf(enabling_services, "enabling_services")) {
        if (!name)
            result = false;
        else if (*name == "appHelperCap")
            result = _capabilitiesHelper->IsEnabledAppHelperCapability();
        else if (*name == "networkCap")
            result = _capabilitiesHelper->IsEnabledNetworkCapability();
        else if (*name == "sysInfoCap")
            result = _capabilitiesHelper->IsEnabledSysInfoCapability();
        else if (*name == "tarnCap")
            result = _capabilitiesHelper->IsEnabledTarnCapability();
        else
            result = false;
        if (!result) break;
    }
    return result;
}

// One eligible entry is enough, so the start value is the reverse of the capability check: an
// empty list gives false. An unknown name only fails to match, and the entries after it are still
// tried.
bool FeatureSwitchManager::VerifyOSArchitecture(const TextList& architectures) {
    bool result = false;
    for (const auto& name : EntriesOf(architectures, "architecture")) {
        if (!name)
            result = false;
        else if (*name == "*")
            result = _osArchitecture->IsEligibleForAllPlatforms();
        else if (*name == "win_x86")
            result = _osArchitecture->IsEligibleForX86();
        else if (*name == "win_x64")
            result = _osArchitecture->IsEligibleForX64();
        else if (*name == "win_arm64")
            result = _osArchitecture->IsEligibleForArm64();
        else
            result = false;
        if (result) break;
    }
    return result;
}

// Splits the pairs so that the results can be gathered as a plain list, then joins them again by
// position. Gathering keeps the order of its items, so keys[i] belongs to values[i]. A failed task
// makes Get throw, and no pairs are returned.
Async<std::vector<std::pair<std::string, bool>>> FeatureSwitchManager::WhenAllDictionary(
    std::vector<std::pair<std::string, Async<bool>>> tasks) {
    std::vector<std::string> keys;
    std::vector<Async<bool>> results;
    for (auto& [key, task] : tasks) {
        keys.push_back(key);
        results.push_back(task);
    }
    return WhenAll(std::move(results)).Then([keys](const Async<std::vector<bool>>& all) {
        std::vector<std::pair<std::string, bool>> out;
        const std::vector<bool>& values = all.Get();
        for (std::size_t i = 0; i < keys.size(); ++i) out.emplace_back(keys[i], values[i]);
        return out;
    });
}

}  // namespace QX::AppFramework::FeatureSwitch
