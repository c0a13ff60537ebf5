// The equalizer of a render endpoint (or the engine's bands while the engine's equalizer is on), its
// presets, and the two change events.
#include <stdexcept>

#include "audio/AudioModule.h"
#include "audio/CheckedTruncation.h"
#include "audio/ModuleSupport.h"

namespace QX::AudioControl {

using Detail::OrEmpty;

namespace {

// Serves equalizer calls from one of two sources: the engine's bands while its equalizer is on,
// otherwise the Realtek effect of the render endpoint. SetEQ, GetEQ and GetEQMinMax make that
// choice afresh on each call, whereas visibility and presets stay with the endpoint's effect. Both
// change handlers raise the same event, but only the endpoint's one includes preset data. Gains
// leave as integers truncated toward zero.
constexpr std::int32_t kBands = 10;
constexpr std::int32_t kEngineMin = -33;
constexpr std::int32_t kEngineMax = 33;

std::shared_ptr<Rtk::RRtkRenderApoEffect> EffectOf(const DevicePtr& device) { return device->RtkRenderEffect(); }

JSValue Names(const Rtk::RRtkRenderApoEffect& effect) {
    JSValue names = JSValue::array();
    // An item without a name becomes an empty string, so positions in the list still match preset
    // indexes.
    for (const auto& name : effect.EqPresetItems()) names.push_back(OrEmpty(name));
    return names;
}

// The order is fixed as savable, dupable, deletable, and callers read it by position; a built-in
// preset gives false, true, false.
JSValue Status(const Rtk::RRtkRenderApoEffect& effect) {
    return JSValue::array(
        {effect.IsCurrentEqItemSavable(), effect.IsCurrentEqItemDupable(), effect.IsCurrentEqItemDeletable()});
}

JSValue Gains(const Rtk::RRtkRenderApoEffect& effect) {
    JSValue gains = JSValue::array();
    // Truncation drops the fraction, so -2.7 reads as -2 and 2.7 as 2; a gain that is not finite
    // throws.
    for (std::int32_t b = 0; b < kBands; ++b) gains.push_back(TruncateToInt32(effect.EqGain(b)));
    return gains;
}

// The at() call throws if count exceeds the number of bands, so callers check the size or pass it
// as count.
JSValue Values(const std::vector<std::shared_ptr<SECOMNUW::UserParamViewModel>>& values, std::size_t count) {
    JSValue out = JSValue::array();
    for (std::size_t i = 0; i < count; ++i) out.push_back(TruncateToInt32(values.at(i)->Value()));
    return out;
}

}  // namespace

// The pointer is copied under the lock and queried outside it, so the component is not called
// while mutex_ is held. With no engine the answer is false.
bool AudioModule::EngineEqualizerOn() const {
    ViewModelPtr efx;
    {
        std::lock_guard lock(mutex_);
        efx = EFX;
    }
    return efx && efx->EnableEQ();
}

JSValue AudioModule::ShowEq(Text deviceId) { return EffectOf(RenderDevice(deviceId))->GlobalEQUIVisible(); }

JSValue AudioModule::SetEQ(Text deviceId, std::int32_t level, std::int32_t value) {
    if (EngineEqualizerOn()) {
        auto bands = RequireEFX()->EQViewModels();
        // Unlike the endpoint path below, which falls back to band 0, an unknown engine band is an
        // error. The device id is not looked up on this path.
        if (level < 0 || static_cast<std::size_t>(level) >= bands.size())
            throw std::out_of_range("The engine has no equalizer band " + std::to_string(level) + ".");
        bands[static_cast<std::size_t>(level)]->Value(static_cast<double>(value));
        return true;
    }
    std::int32_t band = level >= 0 && level < kBands ? level : 0;
    // The value is not clamped to the effect's range; 99 is handed on as 99.
    EffectOf(RenderDevice(deviceId))->EqGain(band, static_cast<float>(value));
    return true;
}

JSValue AudioModule::GetEQ(Text deviceId) {
    if (EngineEqualizerOn()) {
        auto efx = RequireEFX();
        auto bands = efx->EQViewModels();
        {
            std::lock_guard lock(mutex_);
            // Reading the bands is also what subscribes to their changes. The engine view model is
            // passed along so the handler can report all bands when one changes.
            for (const auto& band : bands)
                SubscribeLocked(band, Handler::EngineBand, "EngineEqualizerChangeHandler",
                                &AudioModule::EngineEqualizerChangeHandler, efx);
        }
        if (bands.size() < static_cast<std::size_t>(kBands))
            throw std::out_of_range("The engine has fewer than ten equalizer bands.");
        return Values(bands, kBands);
    }
    return Gains(*EffectOf(RenderDevice(deviceId)));
}

JSValue AudioModule::GetEQMinMax(Text deviceId) {
    // These limits are only reported; SetEQ does not enforce them.
    if (EngineEqualizerOn()) return JSValue::array({kEngineMin, kEngineMax});
    auto effect = EffectOf(RenderDevice(deviceId));
    return JSValue::array({effect->EqMinValue(), effect->EqMaxValue()});
}

JSValue AudioModule::SetEQPreset(Text deviceId, std::int32_t preset) {
    EffectOf(RenderDevice(deviceId))->EqPreset(preset);
    return true;
}

JSValue AudioModule::GetEQPresets(Text deviceId) { return Names(*EffectOf(RenderDevice(deviceId))); }

JSValue AudioModule::GetSelectedPreset(Text deviceId) { return EffectOf(RenderDevice(deviceId))->EqPreset(); }

JSValue AudioModule::GetRenderPresetList(Text deviceId) {
    auto device = RenderDevice(deviceId);
    // A list with a single entry for the requested endpoint, not one entry per render device.
    return JSValue::array(
        {JSValue{{"id", OrEmpty(device->sEndpointId())}, {"presetIndex", EffectOf(device)->EqPreset()}}});
}

JSValue AudioModule::AddNewPreset(Text deviceId) {
    EffectOf(RenderDevice(deviceId))->SetLowestEQ();
    return true;
}

JSValue AudioModule::GetPresetStatus(Text deviceId) { return Status(*EffectOf(RenderDevice(deviceId))); }

JSValue AudioModule::SaveEQPreset(Text deviceId, Text preset) {
    auto effect = EffectOf(RenderDevice(deviceId));
    // An item that cannot be saved gives false and leaves the effect unwritten; the duplicate and
    // delete operations below use the same guard.
    if (!effect->IsCurrentEqItemSavable()) return false;
    effect->SaveCurrentEqItem(preset, true);  // its status is not looked at
    return true;
}

JSValue AudioModule::DupeEQPreset(Text deviceId) {
    auto effect = EffectOf(RenderDevice(deviceId));
    if (!effect->IsCurrentEqItemDupable()) return false;
    effect->DupeCurrentEqItem();
    return true;
}

JSValue AudioModule::DeleteEQPreset(Text deviceId) {
    auto effect = EffectOf(RenderDevice(deviceId));
    if (!effect->IsCurrentEqItemDeletable()) return false;
    effect->DeleteCurrentEqItem();
    return true;
}

JSValue AudioModule::EditCurrentPreset(Text deviceId, Text newPreset) {
    // No guard here: the rename is always asked of the effect, and its own answer is returned.
    return EffectOf(RenderDevice(deviceId))->RenameCurrentEqItem(newPreset);
}

void AudioModule::AdvancedEqualizerChangeHandler(const std::string&, const DevicePtr& device) {
    // Whatever the property, the whole equalizer of that device.
    auto effect = EffectOf(device);
    Capture_Advanced_Equalizer_Changed(JSValue{{"presetList", Names(*effect)},
                                               {"eqPreset", effect->EqPreset()},
                                               {"eqPresetStatus", Status(*effect)},
                                               {"equalizer", Gains(*effect)}});
}

void AudioModule::EngineEqualizerChangeHandler(const std::string&, const ViewModelPtr& viewModel) {
    auto bands = viewModel->EQViewModels();
    // Sends every band the engine has, where GetEQ returns exactly ten, and leaves out the preset
    // keys.
    Capture_Advanced_Equalizer_Changed(JSValue{{"equalizer", Values(bands, bands.size())}});
}

}  // namespace QX::AudioControl
