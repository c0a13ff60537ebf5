// The microphone list, its switches and preset modes, and the noise-cancellation event.
#include "audio/AudioTestHost.h"

using namespace QX::AudioControl;
using namespace QX::AudioControl::Testing;

namespace {
// Only the first capture device gets noise-suppression members, so the tests can set an equipped
// microphone beside a bare one under the same skin flag.
Json Microphones() {
    auto section = TwoByTwo();
    section["capture"][0]["RtkCaptureBssEffect"] = {{"IsSupport", true}, {"MultiVoiceVisible", true}};
    section["capture"][0]["RtkCaptureEffect"] = {{"RtkNoiseSuppressionVisible", true}};
    section["Skin"] = {{"IsSupportBssGen4", true}};
    return section;
}
}  // namespace

TEST(Microphones, EveryCaptureDeviceIsListedWithElevenKeys) {
    AudioHost host(Microphones());
    auto list = host.Resolved("GetNoiseCancellationList")["MicrophoneNoiseCancellationList"];
    ASSERT_EQ(list.size(), 2u);
    // The whole object is compared, so a key that is added, dropped or renamed in the record fails
    // here, not just a wrong value.
    EXPECT_EQ(list[0], (Json{{"name", "Microphone Array"},
                             {"swdMMDevApiId", "swd-mic"},
                             {"isIntMic", false},
                             {"isVoipRawMode", false},
                             {"sEndpointId", "c-mic"},
                             {"isGen4Supported", false},
                             {"isSupported", true},
                             {"isPowerOn", false},
                             {"isMultiVoice", false},
                             {"isMultiVoiceVisible", true},
                             {"isNcVisible", true}}));
    EXPECT_EQ(list[1]["isSupported"], false);  // listed all the same
    // The skin's flag is true while isGen4Supported of the first microphone was false above, so
    // the two answers do not come from one value.
    EXPECT_EQ(host.Resolved("IsSupportBssGen4"), true);

    // Without a capture section the answer keeps its shape: the key is there with an empty array,
    // so a caller can loop over it without a null check.
    auto section = TwoByTwo();
    section.erase("capture");
    AudioHost none(section);
    EXPECT_EQ(none.Resolved("GetNoiseCancellationList"), (Json{{"MicrophoneNoiseCancellationList", Json::array()}}));
}

TEST(Microphones, OnlyPowerAndMultiVoiceChangesAreAnnouncedOnceEach) {
    AudioHost host(Microphones());
    host.Resolved("Init");
    // Two listings before the change check that repeated calls do not stack subscriptions; a
    // second one would turn the single change below into two events.
    host.Resolved("GetNoiseCancellationList");
    host.Resolved("GetNoiseCancellationList");
    host.TakeEvents();
    SimulatedAudio::SetDeviceProperty("c-mic", "RtkCaptureBssEffect.IsPowerOn", true);
    EXPECT_EQ(
        host.TakeEvents(),
        (Events{{"Microphone_Noise_Cancellation",
                 {{"id", "swd-mic"}, {"isPowerOn", true}, {"multiVoice", false}, {"isMultiVoiceVisible", true}}}}));
    // IsSupport and MultiVoiceVisible were true in the fixture, so setting them to false is a real
    // change, and the silence comes from which members they are.
    for (const char* member : {"IsSupport", "IsSupportGen4", "MultiVoiceVisible"})
        SimulatedAudio::SetDeviceProperty("c-mic", std::string("RtkCaptureBssEffect.") + member, false);
    EXPECT_TRUE(host.TakeEvents().empty());
    // This change goes through the module's own setter instead of the simulated device, and it too
    // must give exactly one event.
    EXPECT_EQ(host.Resolved("SetMultiVoice", {"c-mic", true}), true);
    auto events = host.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second["multiVoice"], true);
}

TEST(Microphones, SwitchesFindTheirMicrophoneByItsExactId) {
    AudioHost host(Microphones());
    // "C-MIC" differs from a real id by case alone. An unknown id still resolves to true, so the
    // empty write list is what shows that nothing was switched.
    for (const char* id : {"nope", "C-MIC"}) {
        EXPECT_EQ(host.Resolved("SetPowerOn", {id, true}), true);
        EXPECT_EQ(host.Resolved("SetMultiVoice", {id, true}), true);
    }
    EXPECT_TRUE(TakeWrites().empty());
    // The second microphone is listed as unsupported, yet its switch is written: the setter looks
    // for the id and does not ask for support.
    EXPECT_EQ(host.Resolved("SetPowerOn", {"c-hs", true}), true);
    EXPECT_EQ(TakeWrites(), (WriteList{{"c-hs", "RtkCaptureBssEffect.IsPowerOn", true}}));
    EXPECT_EQ(host.Resolved("GetNoiseCancellationList")["MicrophoneNoiseCancellationList"][1]["isPowerOn"], true);
}

TEST(Microphones, PresetModesPassThroughToMicrophonesOfTheCaptureMap) {
    AudioHost host(Microphones());
    host.Resolved("Init");
    EXPECT_EQ(host.Resolved("SetAudioPreset", {"c-mic", 4}), true);
    EXPECT_EQ(TakeWrites(), (WriteList{{"c-mic", "RtkCapturePresetApoEffect.PresetMode", 4}}));
    // A render endpoint is not in the capture map, and here a missing id rejects, where the two
    // switches above answer true.
    EXPECT_EQ(host.Rejected("SetAudioPreset", {"r-spk", 1}),
              "AudioControl.SetAudioPreset error: The given key 'r-spk' was not present in the dictionary.");
}
