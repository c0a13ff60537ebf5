// The sound-effects engine: its two view models (enhancement "EFX", immersive "SFX"), bass, treble and
// clarity, the power switches, content types, and the "Capture_Equalizer_Changed" events of the engine.
#include <stdexcept>

#include "audio/AudioModule.h"
#include "audio/CheckedTruncation.h"
#include "audio/ModuleSupport.h"

namespace QX::AudioControl {

using Detail::OrEmpty;

namespace {

constexpr std::size_t kUserParams = 3;  // bass, treble, clarity
constexpr const char* kMovie = "Movie";

// Hands out the list only when indexes 0 to 2 exist, so callers may index it without a check of
// their own. An empty list throws as well; callers that want a quiet answer for that case test for
// it first.
std::vector<std::shared_ptr<SECOMNUW::UserParamViewModel>> UserParams(const SECOMNUW::ViewModel& vm) {
    auto params = vm.UserParamViewModels();
    if (params.size() < kUserParams) throw std::out_of_range("The engine has fewer than three user parameters.");
    return params;
}

// "bass", "treble", "clarity" of a view model, truncated toward zero, added to `payload`.
void AddUserParams(JSValue& payload, const SECOMNUW::ViewModel& vm) {
    // Checked before the first key is written, so a list that is too short throws while the
    // payload is still untouched.
    auto params = UserParams(vm);
    payload["bass"] = TruncateToInt32(params[0]->Value());
    payload["treble"] = TruncateToInt32(params[1]->Value());
    payload["clarity"] = TruncateToInt32(params[2]->Value());
}

// Turns a position into a content type by the order of this model's own list. With three types, 0
// to 2 pass, while -1 and 3 throw.
Text ContentTypeAt(const SECOMNUW::ViewModel& vm, std::int32_t index) {
    auto types = vm.ContentTypes();
    if (index < 0 || static_cast<std::size_t>(index) >= types.size())
        throw std::out_of_range(
            "Index was out of range. Must be non-negative and less than the size of the "
            "collection. (Parameter 'index')");
    return types[static_cast<std::size_t>(index)];
}

bool IsMovie(const SECOMNUW::ViewModel& vm) { return vm.ContentType() == kMovie; }

}  // namespace

// Returns its own shared pointer, taken under the lock, so the caller can go on using the model
// after the lock is released. InitSR already holds mutex_ and therefore reads EFX directly.
ViewModelPtr AudioModule::RequireEFX() const {
    std::lock_guard lock(mutex_);
    if (!EFX) throw std::runtime_error("The sound-effects engine is not initialized.");
    return EFX;
}

ViewModelPtr AudioModule::RequireSFX() const {
    std::lock_guard lock(mutex_);
    if (!SFX) throw std::runtime_error("The sound-effects engine is not initialized.");
    return SFX;
}

JSValue AudioModule::InitSR() {
    JSValue status{{"IsPowerOn", false}, {"IsAPIInitialized", false}};
    // One hold of the module's lock: two first calls cannot both make the view models.
    std::lock_guard lock(mutex_);
    // EFX doubles as the mark that setup has begun: the branch makes, loads and binds both models,
    // and later calls skip it.
    if (!EFX) {
        auto efx = std::make_shared<SECOMNUW::ViewModel>();
        efx->APOType(std::string("EFX"));
        EFX = efx;
        auto sfx = std::make_shared<SECOMNUW::ViewModel>();
        sfx->APOType(std::string("SFX"));
        SFX = sfx;
        EFX->IsLoaded(true);
        SFX->IsLoaded(true);
        // The map is keyed by endpoint id, and emplace refuses an id it already holds, so a
        // duplicate stops the setup with an exception.
        for (const auto& info : EFX->EndpointInfos())
            if (!efxDevices.emplace(info->ID(), info).second)
                throw std::invalid_argument("An item with the same key has already been added. Key: " + info->ID());
        for (const auto& device : Rtk::RAudioCore::Current()->MMPlatform()->SortedRenderDeviceList())
            if (device->IsDefaultDevice()) {
                // efxEndpointInfo is passed on as it stands. On a first call it can still be null,
                // which leaves both models unbound until a notification of the default device
                // brings an endpoint.
                EFX->EndpointInfo(efxEndpointInfo);
                SFX->EndpointInfo(efxEndpointInfo);
            }
        status["IsPowerOn"] = EFX->IsPowerOn();
        status["IsAPIInitialized"] = EFX->IsAPIInitialized();
        // Only EFX is subscribed here, and only when both parts of the engine are up. The handler
        // holds weak pointers, so the subscription keeps neither the module nor the model alive.
        if (EFX->IsAPIInitialized() && EFX->IsRPCInitialized())
            SubscribeLocked(EFX, Handler::EngineViewModel,
                            [weak = weak_from_this(), vm = std::weak_ptr(EFX)](const std::string& p) {
                                // Both are locked for the length of the call, so neither can be
                                // destroyed while the handler runs; if either is already gone, the
                                // change is dropped.
                                auto self = weak.lock();
                                auto model = vm.lock();
                                if (self && model)
                                    Detail::Guarded("AudioControl.EqualizerChangeHandler",
                                                    [&] { self->EqualizerChangeHandler(p, model); });
                            });
        return status;
    }
    // Later calls land here and only read the status afresh. IsLoaded is not set again, so models
    // unloaded by DisableSR stay unloaded.
    status["IsPowerOn"] = EFX->IsPowerOn();
    status["IsAPIInitialized"] = EFX->IsAPIInitialized();
    return status;
}

// Unloads both models but keeps the pointers, so RequireEFX and RequireSFX still succeed
// afterwards.
JSValue AudioModule::DisableSR() {
    auto efx = RequireEFX();
    efx->IsLoaded(false);
    RequireSFX()->IsLoaded(false);
    return true;
}

JSValue AudioModule::GetSRStatus() {
    auto efx = RequireEFX();
    // No parameters at all gives false instead of an array, while one or two parameters throw in
    // UserParams.
    if (efx->UserParamViewModels().empty()) return false;
    auto params = UserParams(*efx);
    {
        // SubscribeLocked runs under mutex_, and the levels are read after it is released. Each
        // status call asks for these subscriptions again; the tests call three times and still
        // expect one event per change.
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < kUserParams; ++i)
            SubscribeLocked(params[i], Handler::EngineValue, "EqualizerValueChangeHandler",
                            &AudioModule::EqualizerValueChangeHandler, efx);
    }
    // The object is a stepping stone: it reuses the truncation of AddUserParams, and the array
    // then fixes the order bass, treble, clarity.
    JSValue values = JSValue::object();
    AddUserParams(values, *efx);
    return JSValue::array({values["bass"], values["treble"], values["clarity"]});
}

namespace {
JSValue SetUserParam(const ViewModelPtr& efx, std::size_t index, std::int32_t level) {
    if (efx->UserParamViewModels().empty()) return false;
    // Even a write of bass alone needs all three parameters, because UserParams checks the whole
    // list before the index is used.
    UserParams(*efx)[index]->Value(static_cast<double>(level));
    return true;
}
}  // namespace

JSValue AudioModule::SetSRBass(std::int32_t level) { return SetUserParam(RequireEFX(), 0, level); }
JSValue AudioModule::SetSRTreble(std::int32_t level) { return SetUserParam(RequireEFX(), 1, level); }
JSValue AudioModule::SetSRClarity(std::int32_t level) { return SetUserParam(RequireEFX(), 2, level); }

JSValue AudioModule::SetSRPowerStatus(bool status) {
    RequireEFX()->IsPowerOn(status);
    return true;
}

JSValue AudioModule::SetContentType(std::int32_t status) {
    auto sfx = RequireSFX();
    if (sfx->IsPowerOn()) sfx->IsPowerOn(false);  // every content-type change switches the immersive engine off
    auto efx = RequireEFX();
    // One index is looked up in each model's own list, so the two lists must agree in order for
    // both models to get the same type.
    efx->ContentType(ContentTypeAt(*efx, status));
    sfx->ContentType(ContentTypeAt(*sfx, status));
    return true;
}

// Reads SFX directly instead of through RequireSFX, so the question may be asked before InitSR and
// is then answered with false. GetImmersiveAudioStatus does the same.
JSValue AudioModule::GetImmersiveAudioEnabled() {
    ViewModelPtr sfx;
    {
        std::lock_guard lock(mutex_);
        sfx = SFX;
    }
    return sfx && sfx->EngineName() == "QXIMMA";
}

JSValue AudioModule::GetImmersiveAudioStatus() {
    ViewModelPtr sfx;
    {
        std::lock_guard lock(mutex_);
        sfx = SFX;
    }
    return sfx && sfx->IsPowerOn();
}

JSValue AudioModule::ToggleImmersiveAudio(bool status) {
    auto sfx = RequireSFX();
    // Switching on works for "Movie" alone: true with "Music" writes false, and status false
    // writes false for every type.
    sfx->IsPowerOn(status && IsMovie(*sfx));
    return true;
}

JSValue AudioModule::ToggleAudioPreset(bool status) {
    auto sfx = RequireSFX();
    auto efx = RequireEFX();
    // The mirror image of ToggleImmersiveAudio: with "Music", true switches both models on; with
    // "Movie" it switches EFX on and SFX off. False switches both off.
    sfx->IsPowerOn(status && !IsMovie(*sfx));
    efx->IsPowerOn(status);
    return true;
}

JSValue AudioModule::GetCurrentAudioPreset() { return OrEmpty(RequireSFX()->ContentType()); }

JSValue AudioModule::RestoreDefaultSpeakerConfigurationSE() {
    RequireEFX()->ResetUserParameters();
    return true;
}

void AudioModule::EqualizerChangeHandler(const std::string& propertyName, const ViewModelPtr& viewModel) {
    std::string current;
    {
        // Held just for the copy, so the model is read and the event raised without the lock.
        std::lock_guard lock(mutex_);
        current = currentDevice;
    }
    auto info = viewModel->EndpointInfo();
    if (!info || info->ID() != current) return;  // not bound, or bound to another endpoint: no event
    // "EndpointInfo" is among the names, so binding the model to the current device is itself
    // announced: by then the comparison above already matches.
    if (propertyName != "ContentType" && propertyName != "IsPowerOn" && propertyName != "EnableEQ" &&
        propertyName != "EndpointInfo")
        return;
    JSValue payload{{"contentType", OrEmpty(viewModel->ContentType())}, {"isPowerOn", viewModel->IsPowerOn()}};
    AddUserParams(payload, *viewModel);
    Capture_Equalizer_Changed(payload);
}

// Unlike EqualizerChangeHandler, this does not compare the bound endpoint with the current device,
// and its payload carries the three levels without content type or power.
void AudioModule::EqualizerValueChangeHandler(const std::string& propertyName, const ViewModelPtr& viewModel) {
    if (propertyName != "Value") return;
    JSValue payload = JSValue::object();
    AddUserParams(payload, *viewModel);
    Capture_Equalizer_Changed(payload);
}

}  // namespace QX::AudioControl
