/*
 * Gives clients access to the DTS controls and operating mode of one render endpoint, while the
 * values themselves live in the shared AudioSystem. A DtsRpcInterface holds only the id of its
 * endpoint, guarded by a mutex: InitializeConnection sets it, TerminateConnection clears it, and
 * the control and mode calls fetch it through Bound, which throws when there is none. The mutex
 * covers just the id and is released before the system is called to read or change an endpoint.
 */
#include "platform/audio/DTSApo4xWinRTComponent.h"

#include "platform/audio/AudioSystem.h"

namespace Velmo::Platform::Audio::DTSApo4xWinRTComponent {

namespace {
// Called from the constructors' initializer lists, so no client object comes into being when the
// component is absent.
std::shared_ptr<Detail::AudioSystem> Activate() {
    auto system = Detail::AudioSystem::Current();
    if (!system->HasDts()) throw ComponentNotInstalled();
    return system;
}
}  // namespace

// The valid values have a gap: 7 and 10 pass, 8 and 9 do not.
bool IsOperatingMode(std::int32_t value) { return (value >= 0 && value <= 7) || value == 10; }

DtsRpcInterface::DtsRpcInterface() : system_(Activate()) {}

bool DtsRpcInterface::InitializeConnection() {
    system_->CheckMember("InitializeConnection");
    auto endpoint = system_->DefaultRenderEndpoint();
    // The attempt is recorded even when there is no default endpoint, under an empty id. The call
    // then returns false and an earlier binding stays.
    system_->RecordDts(endpoint.value_or(""), "InitializeConnection", nullptr);
    if (!endpoint) return false;
    std::lock_guard lock(mutex_);
    endpoint_ = std::move(endpoint);
    return true;
}

bool DtsRpcInterface::InitializeConnection(const std::optional<std::string>& endpointId) {
    system_->CheckMember("InitializeConnection");
    // A missing id is a caller error and throws, whereas an id that names no render endpoint is
    // recorded and answered with false.
    if (!endpointId) throw std::invalid_argument("The DTS connection needs an endpoint id.");
    system_->RecordDts(*endpointId, "InitializeConnection", *endpointId);
    if (!system_->IsRenderEndpoint(*endpointId)) return false;
    std::lock_guard lock(mutex_);
    endpoint_ = endpointId;
    return true;
}

bool DtsRpcInterface::ConnectionInitialized() const {
    system_->CheckMember("ConnectionInitialized");
    std::lock_guard lock(mutex_);
    return endpoint_.has_value();
}

void DtsRpcInterface::TerminateConnection() {
    system_->CheckMember("TerminateConnection");
    std::optional<std::string> was;
    {
        std::lock_guard lock(mutex_);
        // Taking the old id and clearing it happen under one lock. Terminating an unbound client
        // does not throw and is recorded under an empty id.
        was = std::exchange(endpoint_, std::nullopt);
    }
    system_->RecordDts(was.value_or(""), "TerminateConnection", nullptr);
}

// Returns a copy, so the caller can go on using the id after the lock is released, even if another
// thread rebinds or terminates the client.
std::string DtsRpcInterface::Bound(const char* member) const {
    system_->CheckMember(member);
    std::lock_guard lock(mutex_);
    if (!endpoint_) throw std::runtime_error("The DTS client is not connected to an endpoint.");
    return *endpoint_;
}

std::int32_t DtsRpcInterface::GetControlValue(ControlsEnum control) const {
    return system_->DtsControl(Bound("GetControlValue"), static_cast<std::int32_t>(control));
}

void DtsRpcInterface::SetControlValue(ControlsEnum control, std::int32_t value) {
    system_->SetDtsControl(Bound("SetControlValue"), static_cast<std::int32_t>(control), value, Detail::Origin::Module);
}

void DtsRpcInterface::GetOperatingMode(OperatingModeEnum& mode) const {
    // The caller's mode is assigned last, so it keeps its value if the client is unbound.
    mode = static_cast<OperatingModeEnum>(system_->DtsMode(Bound("GetOperatingMode")));
}

void DtsRpcInterface::SetOperatingMode(OperatingModeEnum mode) {
    auto endpoint = Bound("SetOperatingMode");
    // Recorded before the mode is applied, so a mode the endpoint does not adopt still appears in
    // the record.
    system_->RecordDts(endpoint, "SetOperatingMode", static_cast<std::int32_t>(mode));
    system_->SetDtsMode(endpoint, static_cast<std::int32_t>(mode));
}

void DtsRpcInterface::ResetToFactoryDefaults() {
    auto endpoint = Bound("ResetToFactoryDefaults");
    system_->RecordDts(endpoint, "ResetToFactoryDefaults", nullptr);
    system_->ResetDts(endpoint);
}

Realtek_API::Realtek_API() : system_(Activate()) {}

// Works on the given id alone and needs no connection; a missing id is passed on to the system as
// it is.
std::int32_t Realtek_API::IsSupport(const std::optional<std::string>& endpointId, bool& supported) {
    return system_->IsSupport(endpointId, supported);
}

}  // namespace Velmo::Platform::Audio::DTSApo4xWinRTComponent
