#pragma once
// The driver's side of the simulated audio system, for tests and for users of `velmo` (its "simulate"
// requests): devices come and go, the hardware changes values, and the module's writes can be read back.
//
// The system is described by the "audio" section of the machine profile ($VELMO_MACHINE_PROFILE), read on
// first use:
//   {"driverVersion": "6.0.9600.1",                                       (or in "DriverInformation")
//    "DriverInformation": {"DriverVersion": ..., "CombinedMultiStreamEnable": true},
//    "Skin": {"IsQxConsumerDt": true, "IsSupportBssGen4": false},
//    "platform": {"MasterVolume": 40, "MasterMute": false, ...},          members of RMMPlatform by name
//    "render": [device, ...], "capture": [device, ...],
//    "dts": {"modes": ["APO4_Music", 1, ...], "controls": {"74": 5, ...}},
//    "engine": {"IsAPIInitialized": true, "IsRPCInitialized": true, "EngineName": {"SFX": "QXIMMA"},
//               "ContentTypes": ["Music", "Movie", ...], "UserParams": [bass, treble, clarity],
//               "EnableEQ": false, "EQ": [10 values], "IsPowerOn": false, "ContentType": "Music"}}
// A device is an object of RAudioDevice's members by name ("Name", "sEndpointId", "Volume",
// "IsDefaultDevice", "SupportChannelConfigureItemList": [2, 6, 8] (channel counts), ...), its effect
// objects as nested objects of their members by name ("RtkRenderEffect": {"GlobalEQUIVisible": true,
// "EqGain0": -2.7, "EqMinValue": -12, ...}, "RtkCaptureBssEffect", "RtkCaptureEffect",
// "RtkCapturePresetApoEffect", "SpeakerConfigure": {"OptionCenterSpeakerVisible": true, ...,
// "RoomSetting": {"SpkDistance0": "2.5", ...}}), and "dtsSupported" (whether the DTS processing object is
// on the endpoint). A member left out is null, 0, false or empty (EqMinValue -12, EqMaxValue 12); the
// equalizer's items and their three status flags are the component's. "modes" are the operating modes the
// endpoints adopt (names or values; the first is every endpoint's initial mode) and "controls" the initial
// control values (others start at 0). Without "engine" the sound-effects engine is not installed; its view
// models start with its values ("EngineName" by APO type; "UserParams" and "EQ" are the values of
// UserParamViewModels and EQViewModels, which ResetUserParameters restores).
//
// The driver's writes below are the hardware's: they change values (and notify) without the component's
// own logic (a band set here makes no unsaved equalizer item).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace Velmo::Platform::Audio {

enum class Side { Render, Capture };

// A write the module made: the object ("MMPlatform", "DriverInformation", an endpoint's sEndpointId or
// "" when it has none), the member ("Volume", "RtkRenderEffect.GlobalEQUIVisible"; for the DTS component
// the call, e.g. "SetControlValue") and the value (for a DTS call an object of its arguments).
struct WriteRecord {
    std::string object;
    std::string member;
    Json value;
    bool operator==(const WriteRecord&) const = default;
};

class SimulatedAudio {
public:
    // Device changes announce a device-list change; a device that arrives as the default takes the role.
    static void AddDevice(Side side, const Json& device);
    static void RemoveDevice(const std::string& endpointId);
    // `member` is a member name or a dotted path into an effect ("RtkRenderEffect.GlobalEQUIVisible").
    static void SetDeviceProperty(const std::string& endpointId, const std::string& member, const Json& value);
    static void SetPlatformProperty(const std::string& member, const Json& value);

    // Waits until every notification queued so far has been delivered (not from a handler).
    static void WaitIdle();

    // The module's writes, in order (also traced by the "Velmo-Platform-Audio" provider).
    static std::vector<WriteRecord> Writes();
    static void ClearWrites();

    // Every read or write of the member (as Writes names it; for the DTS component its call names, e.g.
    // "GetControlValue") fails with std::runtime_error(message) until cleared.
    static void MakeMemberThrow(const std::string& member, const std::string& message);
    static void ClearThrowingMembers();

    // DTS processing of an endpoint.
    static std::int32_t DtsControl(const std::string& endpointId, std::int32_t control);
    static void SetDtsControl(const std::string& endpointId, std::int32_t control, std::int32_t value);
    static std::int32_t DtsOperatingMode(const std::string& endpointId);
    // The statuses the next support queries of the endpoint return, in order (then the usual answers).
    static void ScriptDtsSupport(const std::string& endpointId, std::vector<std::int32_t> statuses);

    // A member of every sound-effects view model of that APO type ("IsPowerOn", "DetectedContentType",
    // "UserParamViewModels.0.Value", "EQViewModels.3.Value", "EndpointInfo" (an endpoint id or null)).
    static void SetEngineProperty(const std::string& apoType, const std::string& member, const Json& value);

    // Core-audio activations: while held, completions wait (HeldActivationsForTesting counts them) until
    // released; tests only.
    static void HoldActivationsForTesting(bool hold);
    static std::size_t HeldActivationsForTesting();
    static void WaitForHeldActivationsForTesting(std::size_t count);  // until at least `count` are held

    // The bridge's {"simulate":{"audio":...}} request: "setDevice" (id, property, value), "setPlatform"
    // (property, value), "setEngine" (apoType, property, value), "addDevice" (side "render" or
    // "capture", device) and "removeDevice" (id). Answers true; throws std::invalid_argument for a
    // malformed request.
    static Json Simulate(const Json& request);

    // A fresh system from the given "audio" section (nullopt: a profile without one); tests only.
    static void ResetForTesting(const std::optional<Json>& section);
    // The next use reads the machine profile again; tests only.
    static void UnloadForTesting();
};

}  // namespace Velmo::Platform::Audio
