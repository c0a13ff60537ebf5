/*
 * Lets callers find the default render device and control its volume and mute.
 * ActivateAudioInterfaceAsync resolves a device path to a device, wraps it in an EndpointVolume
 * held by an ActivationOperation, and queues the handler, which takes the interface out with
 * GetActivateResult. Volume and mute are not cached here: reads go to the shared device object and
 * writes go through AudioSystem::Edit. A device can leave the system while an interface to it is
 * still held, so the implemented calls check for its presence.
 */
#include "platform/audio/CoreAudio.h"

#include <cmath>

#include "platform/audio/AudioSystem.h"

namespace Velmo::Platform::Audio::CoreAudio {

namespace {

// The endpoint volume of one simulated render device.
class EndpointVolume final : public IAudioEndpointVolume {
public:
    EndpointVolume(std::shared_ptr<Detail::AudioSystem> system, std::shared_ptr<RtkAudioCore::RAudioDevice> device)
        : system_(std::move(system)), device_(std::move(device)) {}

    HRESULT NotImpl1() override { return E_NOTIMPL; }
    HRESULT NotImpl2() override { return E_NOTIMPL; }
    // The count is filled in before the presence check, so a caller also gets 2 along with
    // AUDCLNT_E_DEVICE_INVALIDATED.
    HRESULT GetChannelCount(std::uint32_t* count) override {
        if (!count) return E_POINTER;
        *count = 2;
        return Present() ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
    }
    HRESULT SetMasterVolumeLevel(float, const GUID*) override { return E_NOTIMPL; }
    HRESULT SetMasterVolumeLevelScalar(float level, const GUID*) override {
        // The range is tested in negated form so that NaN, which fails both comparisons, is
        // refused as well. This comes before the presence check: 1.5 on a device that has gone
        // gives E_INVALIDARG.
        if (!(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
        return Guarded([&] {
            // The device keeps a percentage: a level of 0.5 is stored as Volume 50.
            system_->Edit(*device_, "EndpointVolume.SetMasterVolumeLevelScalar", static_cast<double>(level),
                          [&](Detail::Editor& e) { e.Set(*device_, "Volume", static_cast<double>(level * 100.0f)); });
        });
    }
    HRESULT GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
    HRESULT GetMasterVolumeLevelScalar(float* level) override {
        if (!level) return E_POINTER;
        // Volume 50 reads back as 0.5. When the call fails, the caller's value is left untouched.
        return Guarded([&] { *level = device_->Volume() / 100.0f; });
    }
    HRESULT SetChannelVolumeLevel(std::uint32_t, float, const GUID*) override { return E_NOTIMPL; }
    HRESULT SetChannelVolumeLevelScalar(std::uint32_t, float, const GUID*) override { return E_NOTIMPL; }
    HRESULT GetChannelVolumeLevel(std::uint32_t, float*) override { return E_NOTIMPL; }
    HRESULT GetChannelVolumeLevelScalar(std::uint32_t, float*) override { return E_NOTIMPL; }
    HRESULT SetMute(BOOL mute, const GUID*) override {
        return Guarded([&] {
            // Any nonzero BOOL counts as muted, so a mute set with 5 reads back as 1.
            system_->Edit(*device_, "EndpointVolume.SetMute", mute != 0,
                          [&](Detail::Editor& e) { e.Set(*device_, "Mute", mute != 0); });
        });
    }
    HRESULT GetMute(BOOL* mute) override {
        if (!mute) return E_POINTER;
        return Guarded([&] { *mute = device_->Mute() ? 1 : 0; });
    }
    HRESULT GetVolumeStepInfo(std::uint32_t*, std::uint32_t*) override { return E_NOTIMPL; }
    HRESULT VolumeStepUp(const GUID*) override { return E_NOTIMPL; }
    HRESULT VolumeStepDown(const GUID*) override { return E_NOTIMPL; }
    HRESULT QueryHardwareSupport(std::uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

private:
    // device_ keeps the object alive after the device has gone, so a valid pointer proves nothing
    // and the system has to be asked.
    bool Present() const { return system_->IsPresent(*device_); }
    // A device that has gone is invalidated; a member made to throw fails the call.
    template <class F>
    HRESULT Guarded(F&& call) {
        if (!Present()) return AUDCLNT_E_DEVICE_INVALIDATED;
        // Standard exceptions become a result code here, because callers of this interface expect
        // an HRESULT.
        try {
            call();
            return S_OK;
        } catch (const std::exception&) {
            return static_cast<HRESULT>(0x80004005u);  // E_FAIL
        }
    }

    std::shared_ptr<Detail::AudioSystem> system_;
    std::shared_ptr<RtkAudioCore::RAudioDevice> device_;
};

// Built only once the device and interface have been accepted, so the activation result it reports
// is S_OK.
class ActivationOperation final : public IActivateAudioInterfaceAsyncOperation {
public:
    explicit ActivationOperation(std::shared_ptr<IUnknown> activated) : activated_(std::move(activated)) {}
    HRESULT GetActivateResult(HRESULT* activateResult, std::shared_ptr<IUnknown>* activatedInterface) override {
        if (!activateResult || !activatedInterface) return E_POINTER;
        *activateResult = S_OK;
        *activatedInterface = activated_;
        return S_OK;
    }

private:
    std::shared_ptr<IUnknown> activated_;
};

}  // namespace

HRESULT ActivateAudioInterfaceAsync(const std::string& deviceInterfacePath, const GUID& riid, const void*,
                                    std::shared_ptr<IActivateAudioInterfaceCompletionHandler> completionHandler,
                                    std::shared_ptr<IActivateAudioInterfaceAsyncOperation>* activationOperation) {
    // The three refusals come before anything is queued or written to activationOperation.
    if (!completionHandler) return E_POINTER;
    if (riid != IAudioEndpointVolume::IID) return E_NOINTERFACE;
    auto system = Detail::AudioSystem::Current();
    // An empty path is not looked up and ends as E_NOTFOUND, like an unknown one.
    auto device = deviceInterfacePath.empty() ? nullptr : system->FindRenderBySwd(deviceInterfacePath);
    if (!device) return E_NOTFOUND;
    auto operation = std::make_shared<ActivationOperation>(std::make_shared<EndpointVolume>(system, device));
    // The out pointer is optional. It is filled before the completion is queued, so the caller's
    // copy does not depend on when the handler runs.
    if (activationOperation) *activationOperation = operation;
    // The lambda holds both shared pointers by value, which keeps the handler and the operation
    // alive until the call. The handler gets a raw pointer and must not rely on it after
    // returning.
    system->Complete([completionHandler, operation] { completionHandler->ActivateCompleted(operation.get()); });
    return S_OK;
}

std::string MediaDevice::GetDefaultAudioRenderId(AudioDeviceRole role) {
    auto platform = Detail::AudioSystem::Current()->Platform();
    for (const auto& d : platform->RenderDeviceList()) {
        bool holds = role == AudioDeviceRole::Default ? d->IsDefaultDevice() : d->IsDefaultCommunicationDevice();
        // The first device holding the role ends the search, even if it has no id; the result is
        // then an empty string.
        if (holds) return d->SwdMMDevApiId().value_or(std::string());
    }
    return {};
}

}  // namespace Velmo::Platform::Audio::CoreAudio
