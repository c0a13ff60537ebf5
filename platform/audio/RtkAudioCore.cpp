#include "platform/audio/RtkAudioCore.h"

#include <stdexcept>

#include "platform/audio/AudioSystem.h"

namespace Velmo::Platform::Audio::RtkAudioCore {

std::shared_ptr<Detail::AudioSystem> AudioObject::System() const {
    auto s = system_.lock();
    if (!s) throw std::runtime_error("The audio object is no longer part of the audio system.");
    return s;
}

AudioObject::AudioObject(std::weak_ptr<Detail::AudioSystem> system, std::vector<Detail::MemberSpec> schema,
                         std::string memberPrefix)
    : system_(std::move(system)), schema_(std::move(schema)), memberPrefix_(std::move(memberPrefix)) {
    for (const auto& m : schema_) values_.emplace(m.name, Detail::DefaultOf(m.kind));
}

bool AudioObject::ReadBool(std::string_view member) const { return System()->Read(*this, member).get<bool>(); }

float AudioObject::ReadFloat(std::string_view member) const {
    // Stored as the double of a float (or an infinity), so the narrowing is exact.
    return static_cast<float>(System()->Read(*this, member).get<double>());
}

std::int32_t AudioObject::ReadInt(std::string_view member) const {
    return System()->Read(*this, member).get<std::int32_t>();
}

Text AudioObject::ReadText(std::string_view member) const {
    Json v = System()->Read(*this, member);
    if (v.is_null()) return std::nullopt;
    return v.get<std::string>();
}

void AudioObject::Write(std::string_view member, Json value) {
    System()->Write(*this, member, value, Detail::Origin::Module);
}

std::shared_ptr<RAudioDevice> RApoEffectBase::AD() const {
    auto device = OwnerDevice();
    if (!device) throw std::runtime_error("The audio effect's device is no longer present.");
    return device;
}

DeviceList RMMPlatform::RenderDeviceList() const { return System()->Devices(true); }
DeviceList RMMPlatform::CaptureDeviceList() const { return System()->Devices(false); }
DeviceList RMMPlatform::SortedRenderDeviceList() const { return System()->SortedDevices(true); }
DeviceList RMMPlatform::SortedCaptureDeviceList() const { return System()->SortedDevices(false); }
DeviceList RMMPlatform::AudioDeviceList() const {
    auto s = System();
    DeviceList all = s->Devices(true);
    auto capture = s->Devices(false);
    all.insert(all.end(), capture.begin(), capture.end());
    return all;
}
std::int32_t RMMPlatform::DefaultRenderDeviceIndex() const { return System()->DefaultIndex(true); }
std::int32_t RMMPlatform::DefaultCaptureDeviceIndex() const { return System()->DefaultIndex(false); }

void RAudioCore::Init() { Detail::AudioSystem::Current(); }

bool RAudioCore::ConnectToRpc() { return Detail::AudioSystem::Current()->HasSection(); }

std::shared_ptr<RAudioCore> RAudioCore::Current() {
    return std::make_shared<RAudioCore>(Detail::AudioSystem::Current());
}

std::shared_ptr<RMMPlatform> RAudioCore::MMPlatform() const { return system_->Platform(); }
std::shared_ptr<RDriverInformation> RAudioCore::DriverInformation() const { return system_->Driver(); }

}  // namespace Velmo::Platform::Audio::RtkAudioCore
