/*
 * Changes the simulated audio system from the driver's side, by direct calls or by a JSON request.
 * An operation fetches the current system anew, so it acts on whichever one is installed at that
 * moment. Device, platform and DTS control writes carry Origin::Driver, which sets them apart from
 * the module's own. Simulate checks a request's fields and hands them to the same functions a
 * direct caller uses; the last two functions swap the system itself.
 */
#include "platform/audio/SimulatedAudio.h"

#include <stdexcept>

#include "platform/audio/AudioSystem.h"

namespace Velmo::Platform::Audio {

using Detail::AudioSystem;
using Detail::Origin;

void SimulatedAudio::AddDevice(Side side, const Json& device) {
    AudioSystem::Current()->AddDevice(side == Side::Render, device);
}

void SimulatedAudio::RemoveDevice(const std::string& endpointId) { AudioSystem::Current()->RemoveDevice(endpointId); }

void SimulatedAudio::SetDeviceProperty(const std::string& endpointId, const std::string& member, const Json& value) {
    // One system serves all three steps; fetching it again for the write could reach a replacement
    // that does not own the resolved object.
    auto system = AudioSystem::Current();
    auto device = system->FindDevice(endpointId);
    auto [object, name] = system->Resolve(*device, member);
    system->Write(*object, name, value, Origin::Driver);
}

void SimulatedAudio::SetPlatformProperty(const std::string& member, const Json& value) {
    auto system = AudioSystem::Current();
    system->Write(*system->Platform(), member, value, Origin::Driver);
}

void SimulatedAudio::SetEngineProperty(const std::string& apoType, const std::string& member, const Json& value) {
    AudioSystem::Current()->SetEngineProperty(apoType, member, value);
}

void SimulatedAudio::HoldActivationsForTesting(bool hold) { AudioSystem::Current()->HoldActivations(hold); }

std::size_t SimulatedAudio::HeldActivationsForTesting() { return AudioSystem::Current()->HeldActivations(); }

void SimulatedAudio::WaitForHeldActivationsForTesting(std::size_t count) {
    AudioSystem::Current()->WaitForHeldActivations(count);
}

void SimulatedAudio::WaitIdle() { AudioSystem::Current()->WaitIdle(); }

std::vector<WriteRecord> SimulatedAudio::Writes() { return AudioSystem::Current()->Writes(); }

void SimulatedAudio::ClearWrites() { AudioSystem::Current()->ClearWrites(); }

void SimulatedAudio::MakeMemberThrow(const std::string& member, const std::string& message) {
    AudioSystem::Current()->MakeMemberThrow(member, message);
}

void SimulatedAudio::ClearThrowingMembers() { AudioSystem::Current()->ClearThrowingMembers(); }

std::int32_t SimulatedAudio::DtsControl(const std::string& endpointId, std::int32_t control) {
    return AudioSystem::Current()->DtsControl(endpointId, control);
}

void SimulatedAudio::SetDtsControl(const std::string& endpointId, std::int32_t control, std::int32_t value) {
    AudioSystem::Current()->SetDtsControl(endpointId, control, value, Origin::Driver);
}

std::int32_t SimulatedAudio::DtsOperatingMode(const std::string& endpointId) {
    return AudioSystem::Current()->DtsMode(endpointId);
}

void SimulatedAudio::ScriptDtsSupport(const std::string& endpointId, std::vector<std::int32_t> statuses) {
    AudioSystem::Current()->ScriptSupport(endpointId, std::move(statuses));
}

namespace {
// Tests the field with the predicate passed in, so a missing field and one of the wrong type give
// the same error: {"audio": "removeDevice", "id": 5} fails with 'needs a text "id"'. The result
// refers into the request, which must outlive it. The caller must have checked that "audio" is a
// text, as the message reads it.
const Json& Field(const Json& request, const char* name, bool (Json::*is)() const noexcept, const char* what) {
    auto it = request.find(name);
    if (it == request.end() || !((*it).*is)())
        throw std::invalid_argument("The audio simulation \"" + request.at("audio").get<std::string>() + "\" needs " +
                                    what + " \"" + name + "\".");
    return *it;
}
}  // namespace

Json SimulatedAudio::Simulate(const Json& request) {
    const Json& kind = request.at("audio");
    if (!kind.is_string()) throw std::invalid_argument("The audio simulation must be named by a text.");
    const std::string& k = kind.get_ref<const std::string&>();
    auto text = [&](const char* name) { return Field(request, name, &Json::is_string, "a text").get<std::string>(); };
    // Checks presence only: an explicit null passes and goes on to the write as the new value.
    auto value = [&]() -> const Json& {
        auto it = request.find("value");
        if (it == request.end()) throw std::invalid_argument("The audio simulation \"" + k + "\" needs a \"value\".");
        return *it;
    };
    if (k == "setDevice") {
        // C++ leaves the evaluation order of these arguments open, so with several fields missing,
        // any one of them may be the one reported.
        SetDeviceProperty(text("id"), text("property"), value());
    } else if (k == "setPlatform") {
        SetPlatformProperty(text("property"), value());
    } else if (k == "setEngine") {
        SetEngineProperty(text("apoType"), text("property"), value());
    } else if (k == "addDevice") {
        std::string side = text("side");
        if (side != "render" && side != "capture")
            throw std::invalid_argument(
                "The audio simulation \"addDevice\" needs a \"side\" of \"render\" or \"capture\".");
        // Only two sides get this far, so anything but "render" means capture here.
        AddDevice(side == "render" ? Side::Render : Side::Capture,
                  Field(request, "device", &Json::is_object, "an object"));
    } else if (k == "removeDevice") {
        RemoveDevice(text("id"));
    } else {
        throw std::invalid_argument("Unknown audio simulation \"" + k +
                                    "\": expected \"setDevice\", \"setPlatform\", \"setEngine\", \"addDevice\" or "
                                    "\"removeDevice\".");
    }
    // Reached only after a known operation returned; failures leave as exceptions, so false is
    // never answered.
    return true;
}

void SimulatedAudio::ResetForTesting(const std::optional<Json>& section) {
    // Make finishes before Replace starts, so a section it throws on leaves the installed system
    // in place.
    AudioSystem::Replace(AudioSystem::Make(section));
}

void SimulatedAudio::UnloadForTesting() { AudioSystem::Replace(nullptr); }

}  // namespace Velmo::Platform::Audio
