#pragma once
// Stand-in of the DTS audio processing component: a client bound to one render endpoint at a time,
// reading and writing that endpoint's 93 controls and its operating mode, and the support query.
// Simulated from the "dts" member of the profile's "audio" section; without it the component is not
// installed and activating either class fails.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace Velmo::Platform::Audio {
namespace Detail {
class AudioSystem;
}

namespace DTSApo4xWinRTComponent {

// Controls by value: three stand-alone ones, then the same 30 controls in each of the groups SFX_ (3),
// MFX_ (33) and EFX_ (63); GroupControl gives the offsets within a group.
enum class ControlsEnum : std::int32_t {
    Eagle_Stereo_Mode = 0,
    OperatingMode_LastSetMode = 1,
    Eagle_Spatial_Enable = 2,
    SFX_Eagle_I3DA_Enable = 3,
    MFX_Eagle_I3DA_Enable = 33,
    MFX_Eagle_DE_Enable = 35,
    MFX_Eagle_GEQ_Band0_Gain = 51,
    MFX_Eagle_GEQ_Band9_Gain = 60,
    EFX_Eagle_I3DA_Enable = 63,
    EFX_Eagle_DE_Level = 66,
    EFX_Eagle_TBHDX_Bass_Level = 74,
    EFX_Eagle_Treble_Level = 78,
    NumControls = 93,
};

enum class GroupControl : std::int32_t {
    Eagle_I3DA_Enable = 0,
    Eagle_I3DA_Room_Index = 1,
    Eagle_DE_Enable = 2,
    Eagle_DE_Level = 3,
    Eagle_DE_Min_Level = 4,
    Eagle_DE_Max_Level = 5,
    Eagle_LC_Enable = 6,
    Eagle_LC_Loudness = 7,
    Eagle_PEREQ_MODE = 8,
    Eagle_PEREQ_Ref_Hearing_Test = 9,
    Eagle_TBHDX_Enable = 10,
    Eagle_TBHDX_Bass_Level = 11,
    Eagle_TBHDX_Bass_Min_Level = 12,
    Eagle_TBHDX_Bass_Max_Level = 13,
    Eagle_Treble_Enable = 14,
    Eagle_Treble_Level = 15,
    Eagle_GEQ_Enable = 16,
    Eagle_GEQ_Input_Gain = 17,
    Eagle_GEQ_Band0_Gain = 18,
    Eagle_GEQ_Band9_Gain = 27,
    Eagle_Headphone_Name = 28,
    Eagle_PEREQ_Hearing_Test = 29,
};

// The control of a group member, e.g. Control(ControlsEnum::MFX_Eagle_I3DA_Enable, GroupControl::Eagle_DE_Enable).
constexpr ControlsEnum Control(ControlsEnum groupStart, GroupControl member) {
    return static_cast<ControlsEnum>(static_cast<std::int32_t>(groupStart) + static_cast<std::int32_t>(member));
}

enum class OperatingModeEnum : std::int32_t {
    APO4_Music = 0,
    APO4_Movie = 1,
    APO4_Voice = 2,
    APO4_Game1 = 3,
    APO4_Game2 = 4,
    APO4_Game3 = 5,
    APO4_Custom_Audio = 6,
    APO4_Off = 7,
    APO4_Automatic = 10,
};
bool IsOperatingMode(std::int32_t value);

enum class StereoModeEnum : std::int32_t { Front = 1, Wide = 2, Traditional = 3 };

// Activating a class of a component that is not installed.
class ComponentNotInstalled : public std::runtime_error {
public:
    ComponentNotInstalled() : std::runtime_error("Class not registered: the DTS component is not installed.") {}
};

class DtsRpcInterface {
public:
    DtsRpcInterface();  // throws ComponentNotInstalled

    // Binds the client to the default render endpoint, or to the given one; false (and the binding
    // unchanged) when there is no such render endpoint.
    bool InitializeConnection();
    bool InitializeConnection(const std::optional<std::string>& endpointId);
    bool ConnectionInitialized() const;
    void TerminateConnection();

    // These act on the bound endpoint and fail when the client is not bound.
    std::int32_t GetControlValue(ControlsEnum control) const;
    void SetControlValue(ControlsEnum control, std::int32_t value);
    void GetOperatingMode(OperatingModeEnum& mode) const;
    // The endpoint adopts only the modes its profile lists; any other mode leaves it unchanged.
    void SetOperatingMode(OperatingModeEnum mode);
    void ResetToFactoryDefaults();

private:
    std::string Bound(const char* member) const;  // the bound endpoint; throws when unbound
    std::shared_ptr<Detail::AudioSystem> system_;
    mutable std::mutex mutex_;
    std::optional<std::string> endpoint_;
};

class Realtek_API {
public:
    Realtek_API();  // throws ComponentNotInstalled
    // Status 0 and whether the endpoint carries the DTS processing object, for a render endpoint;
    // 0x80070490 (element not found) otherwise. Tests may script the statuses of an endpoint.
    std::int32_t IsSupport(const std::optional<std::string>& endpointId, bool& supported);

private:
    std::shared_ptr<Detail::AudioSystem> system_;
};

}  // namespace DTSApo4xWinRTComponent
}  // namespace Velmo::Platform::Audio
