// DTS processing: the process's DTS client, which endpoints support it, and the controls and modes.
#include <stdexcept>

#include "audio/AudioModule.h"
#include "platform/core/Text.h"

namespace QX::AudioControl {

namespace {

// Reads and writes DTS sound processing through one client shared by the whole process. The slot
// creates that client on first use, and operations obtain it through RequireDtsClient, which
// throws when there is none. Level getters and setters go straight to a control value, while the
// support check and the mode read first rebuild the connection. Those two share
// lastConnectedDtsDevice under mutex_, and the slot has a mutex of its own.
struct DtsClientSlot {
    std::mutex mutex;
    bool activated = false;
    std::shared_ptr<DTS::DtsRpcInterface> client;
};
DtsClientSlot& Slot() {
    static DtsClientSlot* slot = new DtsClientSlot();  // one client for the process, never destroyed
    return *slot;
}

DTS::ControlsEnum BandControl(std::int32_t band) {
    // Bands 0 to 9; any other band reads band 0.
    std::int32_t offset = band >= 0 && band <= 9 ? band : 0;
    // Relies on the ten band gains being consecutive in ControlsEnum: band 3 becomes the Band0
    // value plus 3, while 12 or -1 gives Band0 itself.
    return static_cast<DTS::ControlsEnum>(static_cast<std::int32_t>(DTS::ControlsEnum::MFX_Eagle_GEQ_Band0_Gain) +
                                          offset);
}

}  // namespace

std::shared_ptr<DTS::DtsRpcInterface> AudioModule::DTSClient() {
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    if (!slot.activated) {
        // Set before the attempt, so a failed creation is not retried: later calls return the
        // empty pointer until the slot is reset.
        slot.activated = true;
        try {
            slot.client = std::make_shared<DTS::DtsRpcInterface>();
        } catch (const std::exception&) {
            // The component is not installed: every DTS operation reports that the client is missing.
        }
    }
    return slot.client;
}

// Clears the flag along with the pointer, so the next DTSClient call creates a new client. A
// caller still holding the old shared_ptr keeps that client alive.
void AudioModule::ResetDtsClientForTesting() {
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    slot.activated = false;
    slot.client.reset();
}

std::shared_ptr<DTS::DtsRpcInterface> AudioModule::RequireDtsClient() {
    auto client = DTSClient();
    if (!client) throw std::runtime_error("DTS Client Not Initialized");
    return client;
}

// Asks on a plain connection first, and binds to the endpoint only when that query returns a
// nonzero status. Failures, a missing client included, come back as false rather than as an error.
bool AudioModule::DtsEnabled(const Text& deviceId, bool) {
    try {
        auto client = RequireDtsClient();
        DTS::Realtek_API api;
        if (client->ConnectionInitialized()) client->TerminateConnection();
        client->InitializeConnection();
        bool supported = false;
        if (api.IsSupport(deviceId, supported) == 0) return supported;
        bool bind = false;
        {
            // Comparing and recording happen under one lock, so of two concurrent calls for the
            // same new endpoint only one binds. The connection itself is made after the lock is
            // released.
            std::lock_guard lock(mutex_);
            if (deviceId != lastConnectedDtsDevice) {
                lastConnectedDtsDevice = deviceId;
                bind = true;
            }
        }
        if (bind) client->InitializeConnection(deviceId);
        return api.IsSupport(deviceId, supported) == 0 && supported;
    } catch (...) {
        return false;
    }
}

// Succeeds when no connection is open too; only a missing client or a failing component call
// throws.
bool AudioModule::CloseDTSConnection() {
    auto client = RequireDtsClient();
    if (client->ConnectionInitialized()) client->TerminateConnection();
    return true;
}

std::int32_t AudioModule::GetDTSOperationMode(Text deviceId) {
    auto client = RequireDtsClient();
    auto endpoint = RenderDevice(deviceId)->sEndpointId();
    {
        // Only an endpoint other than the one last bound explicitly has its mode read.
        std::lock_guard lock(mutex_);
        if (endpoint == lastConnectedDtsDevice) throw std::runtime_error("Failed to populate Operating mode");
    }
    if (client->ConnectionInitialized()) client->TerminateConnection();
    client->InitializeConnection(endpoint);
    DTS::OperatingModeEnum mode{};
    client->GetOperatingMode(mode);
    {
        // Recorded only after the mode was read, so a throw from the connection or the read leaves
        // the earlier endpoint in place.
        std::lock_guard lock(mutex_);
        lastConnectedDtsDevice = endpoint;
    }
    return static_cast<std::int32_t>(mode);
}

// The result comes from reading the mode back: true means the client now reports the requested
// mode, false that it kept another. It opens no connection and takes no endpoint.
bool AudioModule::SetDTSOperatingMode(std::int32_t mode) {
    auto client = RequireDtsClient();
    client->SetOperatingMode(static_cast<DTS::OperatingModeEnum>(mode));
    DTS::OperatingModeEnum now{};
    client->GetOperatingMode(now);
    return static_cast<std::int32_t>(now) == mode;
}

std::int32_t AudioModule::GetDTSEQ(std::int32_t level) {
    return RequireDtsClient()->GetControlValue(BandControl(level));
}

std::int32_t AudioModule::GetDTSBass() {
    return RequireDtsClient()->GetControlValue(DTS::ControlsEnum::EFX_Eagle_TBHDX_Bass_Level);
}
std::int32_t AudioModule::GetDTSTreble() {
    return RequireDtsClient()->GetControlValue(DTS::ControlsEnum::EFX_Eagle_Treble_Level);
}
std::int32_t AudioModule::GetDTSDialog() {
    return RequireDtsClient()->GetControlValue(DTS::ControlsEnum::EFX_Eagle_DE_Level);
}
std::int32_t AudioModule::GetGEQStatus() {
    return RequireDtsClient()->GetControlValue(DTS::ControlsEnum::MFX_Eagle_DE_Enable);
}
std::int32_t AudioModule::GetDTSStereoStatus() {
    return RequireDtsClient()->GetControlValue(DTS::ControlsEnum::Eagle_Stereo_Mode);
}

bool AudioModule::SetDTSBass(std::int32_t level) {
    RequireDtsClient()->SetControlValue(DTS::ControlsEnum::EFX_Eagle_TBHDX_Bass_Level, level);
    return true;
}
bool AudioModule::SetDTSTreble(std::int32_t level) {
    RequireDtsClient()->SetControlValue(DTS::ControlsEnum::EFX_Eagle_Treble_Level, level);
    return true;
}
bool AudioModule::SetDTSDialog(std::int32_t level) {
    RequireDtsClient()->SetControlValue(DTS::ControlsEnum::EFX_Eagle_DE_Level, level);
    return true;
}
bool AudioModule::SetDTSStereoStatus(std::int32_t preferences) {
    RequireDtsClient()->SetControlValue(DTS::ControlsEnum::Eagle_Stereo_Mode, preferences);
    return true;
}

bool AudioModule::ToggleGEQ() {
    auto client = RequireDtsClient();
    std::int32_t now = client->GetControlValue(DTS::ControlsEnum::MFX_Eagle_DE_Enable);
    // Only 1 counts as on: 1 becomes 0, and 0 or any other value becomes 1.
    client->SetControlValue(DTS::ControlsEnum::MFX_Eagle_DE_Enable, now == 1 ? 0 : 1);
    return true;
}

bool AudioModule::RestoreDefaultSpeakerConfigurationDTS() {
    RequireDtsClient()->ResetToFactoryDefaults();
    return true;
}

}  // namespace QX::AudioControl
