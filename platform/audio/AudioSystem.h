#pragma once
// The simulated audio system behind the core's objects (internal to platform/audio): the state of every
// object, one lock for all of it, the notifier thread and what the driver's side records.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/DTSApo4xWinRTComponent.h"
#include "platform/audio/RtkAudioCore.h"
#include "platform/audio/SECOMNUW.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/core/Dispatcher.h"
#include "platform/json/Json.h"

namespace Velmo::Platform::Audio::Detail {

using namespace RtkAudioCore;

// The value of a member the profile leaves out: null, 0, false or an empty list.
Json DefaultOf(MemberKind kind);
std::vector<MemberSchema> EngineViewModelSchema();

// Where a write comes from: the module (recorded and traced) or the driver's side (the control API).
enum class Origin { Module, Driver };

struct DtsEndpoint {
    std::vector<std::int32_t> controls;
    std::int32_t mode = 0;
};

// The profile's "engine": what every view model starts with.
struct EngineSpec {
    Json members = Json::object();                   // IsAPIInitialized, IsRPCInitialized, ContentTypes, ...
    std::map<std::string, std::string> engineNames;  // by APO type
    std::vector<double> userParams;
    std::vector<double> eq;
};

// Changes made by a component's own logic, under the system's lock (see AudioSystem::Edit).
class Editor {
public:
    const Json& Get(const AudioObject& object, std::string_view member) const;
    // Sets a member (of its kind); notified when it changed.
    void Set(AudioObject& object, std::string_view member, Json value);
    void Notify(AudioObject& object, std::string member);
    AudioSystem& System() { return system_; }

private:
    friend class AudioSystem;
    explicit Editor(AudioSystem& system, bool notify = true) : system_(system), notify_(notify) {}
    AudioSystem& system_;
    bool notify_;
};

class AudioSystem : public std::enable_shared_from_this<AudioSystem> {
public:
    // A system from the profile's "audio" section (none: the core cannot connect and there is no DTS
    // component). Throws std::invalid_argument, naming the member, for a section of another shape.
    static std::shared_ptr<AudioSystem> Make(const std::optional<Json>& section);
    // The process's system: made from the machine profile on first use, then kept.
    static std::shared_ptr<AudioSystem> Current();
    static void Replace(std::shared_ptr<AudioSystem> system);  // null: the next use reads the profile again

    AudioSystem();
    ~AudioSystem();

    bool HasSection() const { return hasSection_; }
    bool HasDts() const { return hasDts_; }
    std::shared_ptr<RMMPlatform> Platform() const { return platform_; }
    std::shared_ptr<RDriverInformation> Driver() const { return driver_; }

    // Object members. Reads and writes fail with the message of a member made to throw.
    Json Read(const AudioObject& object, std::string_view member) const;
    void Write(AudioObject& object, std::string_view member, const Json& value, Origin origin);
    // A call of the object's (its member path prefixed, as Writes names it): checked against the members
    // made to throw, recorded with its arguments unless `record` is false, then `change` runs under the
    // lock.
    void Edit(AudioObject& object, std::string_view call, const Json& arguments,
              const std::function<void(Editor&)>& change, bool record = true);
    // Runs `read` under the lock, after checking the member against the members made to throw.
    template <class F>
    auto Inspect(std::string_view member, F&& read) const {
        std::lock_guard lock(mutex_);
        CheckLocked(member);
        return read();
    }
    // A call of the core object's ("Core" in Writes).
    void CoreCall(std::string_view call, const std::function<void(Editor&)>& change = nullptr);
    std::shared_ptr<RSkin> Skin() const { return skin_; }

    DeviceList Devices(bool render) const;
    DeviceList SortedDevices(bool render) const;
    std::int32_t DefaultIndex(bool render) const;

    void RestoreSettingsLocked(Editor& e);

    // Sound-effects engine.
    bool HasEngine() const { return engine_.has_value(); }
    void MakeViewModel(SECOMNUW::ViewModel& vm);  // fills a new view model from the profile; throws without one
    void ViewModelTypedLocked(Editor& e, SECOMNUW::ViewModel& vm);  // its APO type was written
    std::vector<std::shared_ptr<SECOMNUW::EndpointInfo>> EndpointInfosLocked();
    std::shared_ptr<SECOMNUW::EndpointInfo> EndpointInfoLocked(const std::string& id);
    const EngineSpec& Engine() const { return *engine_; }
    void SetEngineProperty(const std::string& apoType, const std::string& member, const Json& value);

    // Core audio: activations complete on a thread of their own, unless held.
    bool IsPresent(const RAudioDevice& device) const;
    std::shared_ptr<RAudioDevice> FindRenderBySwd(const std::string& swdId) const;
    void Complete(std::function<void()> completion);
    void HoldActivations(bool hold);
    std::size_t HeldActivations() const;
    void WaitForHeldActivations(std::size_t count);

    void AddDevice(bool render, const Json& description);
    void RemoveDevice(const std::string& endpointId);
    std::shared_ptr<RAudioDevice> FindDevice(const std::string& endpointId) const;  // throws when absent
    // The object and member name a dotted path names ("RtkRenderEffect.GlobalEQUIVisible").
    std::pair<AudioObject*, std::string> Resolve(RAudioDevice& device, std::string_view path) const;

    void WaitIdle();
    std::vector<WriteRecord> Writes() const;
    void ClearWrites();
    void MakeMemberThrow(const std::string& member, const std::string& message);
    void ClearThrowingMembers();

    // DTS component (the connection is the client's; controls and modes are the endpoints').
    void CheckMember(std::string_view member) const;  // throws for a member made to throw
    std::optional<std::string> DefaultRenderEndpoint() const;
    bool IsRenderEndpoint(const std::string& endpointId) const;
    std::int32_t DtsControl(const std::string& endpointId, std::int32_t control);
    void SetDtsControl(const std::string& endpointId, std::int32_t control, std::int32_t value, Origin origin);
    std::int32_t DtsMode(const std::string& endpointId);
    void SetDtsMode(const std::string& endpointId, std::int32_t mode);
    void ResetDts(const std::string& endpointId);
    void RecordDts(const std::string& endpointId, std::string call, Json arguments);
    void ScriptSupport(const std::string& endpointId, std::vector<std::int32_t> statuses);
    std::int32_t IsSupport(const std::optional<std::string>& endpointId, bool& supported);

    std::mutex& Lock() const { return mutex_; }

    // An operating mode of the profile: a member's name or value; throws for anything else.
    static std::int32_t OperatingModeOf(const Json& mode);

private:
    std::shared_ptr<RAudioDevice> MakeDevice(bool render, const Json& description);
    void LoadEngine(const Json& engine);
    void Load(const Json& section);
    void Assign(AudioObject& object, const Json& members, const char* what);
    void SetLocked(AudioObject& object, const std::string& member, Json value, bool notify);
    friend class Editor;
    void NotifyLocked(std::shared_ptr<AudioObject> object, std::string member);
    void NotifyListLocked();
    void Deliver(std::function<void()> raise);
    void RecordLocked(const AudioObject& object, const std::string& member, const Json& value);
    void CheckLocked(std::string_view member) const;
    DtsEndpoint& DtsLocked(const std::string& endpointId);
    std::string LabelLocked(const AudioObject& object) const;
    const DeviceList& ListLocked(bool render) const { return render ? render_ : capture_; }

    mutable std::mutex mutex_;
    bool hasSection_ = false;
    bool hasDts_ = false;
    std::shared_ptr<RMMPlatform> platform_;
    std::shared_ptr<RDriverInformation> driver_;
    std::shared_ptr<RSkin> skin_;
    std::optional<EngineSpec> engine_;
    std::map<std::string, std::shared_ptr<SECOMNUW::EndpointInfo>> endpointInfos_;
    std::vector<std::weak_ptr<SECOMNUW::ViewModel>> viewModels_;  // those given an APO type
    DeviceList render_;
    DeviceList capture_;
    std::vector<std::int32_t> dtsDefaults_;
    std::vector<std::int32_t> dtsModes_;
    std::map<std::string, DtsEndpoint> dts_;
    std::map<std::string, std::deque<std::int32_t>> supportScript_;
    std::vector<WriteRecord> writes_;
    std::map<std::string, std::string, std::less<>> throwing_;

    std::mutex idleMutex_;
    std::condition_variable idle_;
    std::size_t pending_ = 0;
    std::unique_ptr<Dispatcher> notifier_;

    mutable std::mutex activationMutex_;
    std::condition_variable activationHeld_;
    bool holdActivations_ = false;
    std::vector<std::function<void()>> heldActivations_;
    std::unique_ptr<Dispatcher> activations_;  // made on first use
};

}  // namespace Velmo::Platform::Audio::Detail
