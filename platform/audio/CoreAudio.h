#pragma once
// Stand-in of Windows core audio for the system master volume: the id of the default render device and the
// asynchronous activation of its endpoint volume interface. The endpoints are the simulated audio system's
// render devices (by their SwdMMDevApiId): the endpoint volume's scalar is the device's Volume / 100 both
// ways and its mute the device's Mute, so a change shows in the core's lists and notifications.
//
// The interfaces keep the platform's method order; the stand-in implements what callers use
// (GetMasterVolumeLevelScalar, SetMasterVolumeLevelScalar, GetMute, SetMute, GetChannelCount) and answers
// E_NOTIMPL to the rest. Objects are shared_ptr-owned instead of reference-counted.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Velmo::Platform::Audio::CoreAudio {

using HRESULT = std::int32_t;
using BOOL = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_NOTFOUND = static_cast<HRESULT>(0x80070490u);
inline constexpr HRESULT AUDCLNT_E_DEVICE_INVALIDATED = static_cast<HRESULT>(0x88890004u);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::array<std::uint8_t, 8> Data4;
    bool operator==(const GUID&) const = default;
};
inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

class IUnknown {
public:
    virtual ~IUnknown() = default;
};

// {5CDF2C82-841E-4546-9722-0CF74078229A}
class IAudioEndpointVolume : public IUnknown {
public:
    static constexpr GUID IID{0x5CDF2C82, 0x841E, 0x4546, {0x97, 0x22, 0x0C, 0xF7, 0x40, 0x78, 0x22, 0x9A}};
    virtual HRESULT NotImpl1() = 0;  // control-change notification register, never called
    virtual HRESULT NotImpl2() = 0;  // and unregister
    virtual HRESULT GetChannelCount(std::uint32_t* count) = 0;
    virtual HRESULT SetMasterVolumeLevel(float levelDB, const GUID* eventContext) = 0;
    virtual HRESULT SetMasterVolumeLevelScalar(float level, const GUID* eventContext) = 0;
    virtual HRESULT GetMasterVolumeLevel(float* levelDB) = 0;
    virtual HRESULT GetMasterVolumeLevelScalar(float* level) = 0;
    virtual HRESULT SetChannelVolumeLevel(std::uint32_t channel, float levelDB, const GUID* eventContext) = 0;
    virtual HRESULT SetChannelVolumeLevelScalar(std::uint32_t channel, float level, const GUID* eventContext) = 0;
    virtual HRESULT GetChannelVolumeLevel(std::uint32_t channel, float* levelDB) = 0;
    virtual HRESULT GetChannelVolumeLevelScalar(std::uint32_t channel, float* level) = 0;
    virtual HRESULT SetMute(BOOL mute, const GUID* eventContext) = 0;
    virtual HRESULT GetMute(BOOL* mute) = 0;
    virtual HRESULT GetVolumeStepInfo(std::uint32_t* step, std::uint32_t* stepCount) = 0;
    virtual HRESULT VolumeStepUp(const GUID* eventContext) = 0;
    virtual HRESULT VolumeStepDown(const GUID* eventContext) = 0;
    virtual HRESULT QueryHardwareSupport(std::uint32_t* hardwareSupportMask) = 0;
    virtual HRESULT GetVolumeRange(float* minDB, float* maxDB, float* incrementDB) = 0;
};

// {72A22D78-CDE4-431D-B8CC-843A71199B6D}
class IActivateAudioInterfaceAsyncOperation : public IUnknown {
public:
    static constexpr GUID IID{0x72A22D78, 0xCDE4, 0x431D, {0xB8, 0xCC, 0x84, 0x3A, 0x71, 0x19, 0x9B, 0x6D}};
    virtual HRESULT GetActivateResult(HRESULT* activateResult, std::shared_ptr<IUnknown>* activatedInterface) = 0;
};

// {41D949AB-9862-444A-80F6-C261334DA5EB}
class IActivateAudioInterfaceCompletionHandler : public IUnknown {
public:
    static constexpr GUID IID{0x41D949AB, 0x9862, 0x444A, {0x80, 0xF6, 0xC2, 0x61, 0x33, 0x4D, 0xA5, 0xEB}};
    virtual HRESULT ActivateCompleted(IActivateAudioInterfaceAsyncOperation* operation) = 0;
};

// Starts activating the interface `riid` of the device `deviceInterfacePath` (a SwdMMDevApiId). On S_OK
// the handler's ActivateCompleted is called later on the activation thread (tests may hold it back; see
// SimulatedAudio). An unknown device fails with E_NOTFOUND, an interface other than IAudioEndpointVolume
// with E_NOINTERFACE, a null handler with E_POINTER; then the handler is never called.
HRESULT ActivateAudioInterfaceAsync(const std::string& deviceInterfacePath, const GUID& riid,
                                    const void* activationParams,
                                    std::shared_ptr<IActivateAudioInterfaceCompletionHandler> completionHandler,
                                    std::shared_ptr<IActivateAudioInterfaceAsyncOperation>* activationOperation);

enum class AudioDeviceRole { Default, Communications };

class MediaDevice {
public:
    // The SwdMMDevApiId of the default render device of the role ("" when there is none).
    static std::string GetDefaultAudioRenderId(AudioDeviceRole role);
};

}  // namespace Velmo::Platform::Audio::CoreAudio
