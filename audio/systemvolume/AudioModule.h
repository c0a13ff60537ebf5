#pragma once
// The system master-volume module "AudioModule": the Windows master volume of the default render device,
// in percent. Both methods run on the JavaScript thread and block it while the endpoint is activated.
#include <cstdint>
#include <memory>
#include <string_view>

#include "audio/systemvolume/IAudioHelper.h"
#include "framework/common/ModuleBuilder.h"

namespace QX::AppFramework::Audio {

// The package's status enumeration; it reaches the JavaScript (and is read back) as its integer value.
enum class HResult : std::int32_t { S_OK = 0 };

class AudioModule {
public:
    static constexpr std::string_view ModuleName = "AudioModule";

    AudioModule() = default;
    // With a substitute helper, which the initializer keeps.
    explicit AudioModule(std::shared_ptr<IAudioHelper> helper) : _audioProxy(std::move(helper)) {}

    static void Register(Common::ModuleBuilder<AudioModule>& m);
    void Initialize(const ::Velmo::Platform::React::ReactContext& context);

    double GetDeviceVolume();            // percent; 0 when there is no render device
    bool SetDeviceVolume(float volume);  // percent; always false

private:
    IAudioHelper& Helper() const;
    std::shared_ptr<IAudioHelper> _audioProxy;
};

// The package provider "QX.AppFramework.Audio.ReactPackageProvider".
std::shared_ptr<::Velmo::Platform::React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::Audio
