/*
 * Runs the view model's endpoint reads and its changes inside the audio system it is bound to:
 * reads go through Inspect, changes through one Edit, whose Editor sets values and raises
 * notifications.
 */
#include "platform/audio/SECOMNUW.h"

#include "platform/audio/AudioSystem.h"

namespace Velmo::Platform::Audio::SECOMNUW {

ViewModel::ViewModel() : AudioObject(Detail::AudioSystem::Current(), Detail::EngineViewModelSchema(), "") {
    // No shared_ptr owns the object yet, so shared_from_this() would throw during this call.
    System()->MakeViewModel(*this);
}

std::vector<std::shared_ptr<SECOMNUW::EndpointInfo>> ViewModel::EndpointInfos() const {
    auto system = System();
    return system->Inspect("EndpointInfos", [&] { return system->EndpointInfosLocked(); });
}

std::shared_ptr<SECOMNUW::EndpointInfo> ViewModel::EndpointInfo() const {
    return System()->Inspect("EndpointInfo", [&] { return endpointInfo_; });
}

void ViewModel::EndpointInfo(std::shared_ptr<SECOMNUW::EndpointInfo> info) {
    System()->Edit(*this, "EndpointInfo", info ? Json(info->ID()) : Json(), [&](Detail::Editor& e) {
        // Compares the pointers, not the IDs: binding the same object again notifies nobody.
        if (endpointInfo_ == info) return;
        endpointInfo_ = std::move(info);
        e.Notify(*this, "EndpointInfo");
    });
}

void ViewModel::ResetUserParameters() {
    auto system = System();
    system->Edit(*this, "ResetUserParameters", nullptr, [&](Detail::Editor& e) {
        const auto& engine = system->Engine();
        // Stops at the shorter list: with five parameters and three profile values, the last two
        // keep what they have.
        for (std::size_t i = 0; i < userParams_.size() && i < engine.userParams.size(); ++i)
            e.Set(*userParams_[i], "Value", engine.userParams[i]);
        for (std::size_t i = 0; i < eq_.size() && i < engine.eq.size(); ++i) e.Set(*eq_[i], "Value", engine.eq[i]);
    });
}

void ViewModel::OnWritten(Detail::Editor& e, std::string_view member) {
    if (member == "APOType") e.System().ViewModelTypedLocked(e, *this);
}

}  // namespace Velmo::Platform::Audio::SECOMNUW
