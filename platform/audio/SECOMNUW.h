#pragma once
// Stand-in of the sound-effects engine component: its view models, bound to one render endpoint each,
// with the enhancement's user parameters (bass, treble, clarity), its power switch, content types and
// equalizer bands. Simulated from the "engine" member of the profile's "audio" section (format in
// SimulatedAudio.h); without it the engine is not installed and a ViewModel cannot be made.
//
// The view models are objects of the simulated audio system: thread-safe, notifying changed members on the
// core's notifier thread, and recording the module's writes.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/RtkAudioCore.h"

namespace Velmo::Platform::Audio::SECOMNUW {

// Making a view model of an engine that is not installed.
class EngineNotInstalled : public std::runtime_error {
public:
    EngineNotInstalled() : std::runtime_error("Class not registered: the sound-effects engine is not installed.") {}
};

// An endpoint the engine knows; one per render endpoint, its ID the endpoint's sEndpointId ("" when it
// has none). The engine hands out one object per id.
class EndpointInfo {
public:
    explicit EndpointInfo(std::string id) : id_(std::move(id)) {}
    const std::string& ID() const { return id_; }

private:
    std::string id_;
};

// One value of the engine (a user parameter or an equalizer band).
class UserParamViewModel final : public AudioObject {
public:
    using AudioObject::AudioObject;
    double Value() const { return ReadDouble("Value"); }
    void Value(double value) { Write("Value", value); }

private:
    friend class Detail::AudioSystem;
    std::string label_;  // the APO type of the view model it belongs to, for the write records
};

class ViewModel final : public AudioObject {
public:
    ViewModel();  // throws EngineNotInstalled

    // "EFX" (enhancement) or "SFX" (immersive); setting it gives the view model that type's EngineName.
    Text APOType() const { return ReadText("APOType"); }
    void APOType(const Text& type) { Write("APOType", type ? Json(*type) : Json()); }
    bool IsLoaded() const { return ReadBool("IsLoaded"); }
    void IsLoaded(bool value) { Write("IsLoaded", value); }
    bool IsPowerOn() const { return ReadBool("IsPowerOn"); }
    void IsPowerOn(bool value) { Write("IsPowerOn", value); }
    bool IsAPIInitialized() const { return ReadBool("IsAPIInitialized"); }
    bool IsRPCInitialized() const { return ReadBool("IsRPCInitialized"); }
    Text EngineName() const { return ReadText("EngineName"); }
    Text ContentType() const { return ReadText("ContentType"); }
    void ContentType(const Text& type) { Write("ContentType", type ? Json(*type) : Json()); }
    std::vector<Text> ContentTypes() const { return ReadTextList("ContentTypes"); }
    bool EnableEQ() const { return ReadBool("EnableEQ"); }

    // The engine's endpoints, one per render endpoint at the time of the call.
    std::vector<std::shared_ptr<SECOMNUW::EndpointInfo>> EndpointInfos() const;
    // The endpoint the view model is bound to (null when none).
    std::shared_ptr<SECOMNUW::EndpointInfo> EndpointInfo() const;
    void EndpointInfo(std::shared_ptr<SECOMNUW::EndpointInfo> info);

    std::vector<std::shared_ptr<UserParamViewModel>> UserParamViewModels() const { return userParams_; }
    std::vector<std::shared_ptr<UserParamViewModel>> EQViewModels() const { return eq_; }
    // The user parameters and equalizer bands back to the profile's values.
    void ResetUserParameters();

private:
    friend class Detail::AudioSystem;
    void OnWritten(Detail::Editor& e, std::string_view member) override;
    std::vector<std::shared_ptr<UserParamViewModel>> userParams_;  // fixed at construction
    std::vector<std::shared_ptr<UserParamViewModel>> eq_;
    std::shared_ptr<SECOMNUW::EndpointInfo> endpointInfo_;  // guarded by the system's lock
};

}  // namespace Velmo::Platform::Audio::SECOMNUW
