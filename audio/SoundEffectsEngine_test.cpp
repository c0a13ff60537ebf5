// The sound-effects engine's view models, switches, content types and events.
#include "audio/AudioTestHost.h"

using namespace QX::AudioControl;
using namespace QX::AudioControl::Testing;

TEST(SoundEffects, InitSRMakesAndLoadsTheViewModelsOnceThenReportsTheirStatus) {
    AudioHost host(WithEngine(TwoByTwo()));
    Json status{{"IsPowerOn", false}, {"IsAPIInitialized", true}};
    EXPECT_EQ(host.Resolved("InitSR"), status);
    // The order is part of the check: both models get their type before either is loaded, and
    // binding comes last.
    EXPECT_EQ(TakeWrites(), (WriteList{{"ViewModel", "APOType", "EFX"},
                                       {"ViewModel", "APOType", "SFX"},
                                       {"EFX", "IsLoaded", true},
                                       {"SFX", "IsLoaded", true},
                                       {"EFX", "EndpointInfo", nullptr},  // not bound until the default is seen
                                       {"SFX", "EndpointInfo", nullptr}}));
    EXPECT_EQ(host.Resolved("InitSR"), status);
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_EQ(host.Resolved("DisableSR"), true);
    EXPECT_EQ(TakeWrites(), (WriteList{{"EFX", "IsLoaded", false}, {"SFX", "IsLoaded", false}}));
    EXPECT_EQ(host.Resolved("InitSR"), status);  // stays unloaded
    EXPECT_TRUE(TakeWrites().empty());
}

TEST(SoundEffects, BeforeInitSRTheEngineIsOffAndItsOperationsReject) {
    AudioHost host(WithEngine(TwoByTwo()));
    // These two questions answer false without the models, while the operations in the table below
    // reject.
    EXPECT_EQ(host.Resolved("GetImmersiveAudioEnabled"), false);
    EXPECT_EQ(host.Resolved("GetImmersiveAudioStatus"), false);
    for (const auto& [method, args] :
         std::vector<std::pair<std::string, Json>>{{"SetSRPowerStatus", {true}},
                                                   {"DisableSR", Json::array()},
                                                   {"GetSRStatus", Json::array()},
                                                   {"SetContentType", {0}},
                                                   {"GetCurrentAudioPreset", Json::array()}})
        EXPECT_EQ(host.Rejected(method, args),
                  "AudioControl." + method + " error: The sound-effects engine is not initialized.");

    // Here the engine itself is absent, so InitSR is what rejects, with a text different from that
    // of a missing InitSR call.
    AudioHost without(TwoByTwo());
    EXPECT_EQ(without.Rejected("InitSR"),
              "AudioControl.InitSR error: Class not registered: the sound-effects engine is not installed.");
}

TEST(SoundEffects, UserParametersAreTruncatedAndEachIsSubscribedOnce) {
    AudioHost host(WithEngine(TwoByTwo()));
    host.Resolved("InitSR");
    // Three status calls in a row also ask for the subscriptions three times; the single event
    // after SetSRBass shows that they did not add up.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host.Resolved("GetSRStatus"), (Json{4, -4, 2}));
    host.TakeEvents();
    TakeWrites();
    // The level is passed on unclamped, and the setter turns the integer into a double before
    // writing it.
    EXPECT_EQ(host.Resolved("SetSRBass", {1000}), true);
    EXPECT_EQ(TakeWrites(), (WriteList{{"EFX", "UserParamViewModels.0.Value", 1000.0}}));
    // The payload repeats treble and clarity although bass alone changed, so a listener can
    // replace its whole state from one event.
    EXPECT_EQ(host.TakeEvents(),
              (Events{{"Capture_Equalizer_Changed", {{"bass", 1000}, {"treble", -4}, {"clarity", 2}}}}));
    EXPECT_EQ(host.Resolved("SetSRTreble", {-7}), true);
    EXPECT_EQ(host.Resolved("SetSRClarity", {9}), true);
    EXPECT_EQ(host.Resolved("GetSRStatus"), (Json{1000, -7, 9}));
    // The reset undoes all three writes, and the levels return to those read at the start of the
    // test.
    EXPECT_EQ(host.Resolved("RestoreDefaultSpeakerConfigurationSE"), true);
    EXPECT_EQ(host.Resolved("GetSRStatus"), (Json{4, -4, 2}));

    auto section = WithEngine(TwoByTwo());
    // With an empty parameter list, reading and writing both resolve to false; neither throws the
    // error for fewer than three parameters.
    section["engine"]["UserParams"] = Json::array();
    AudioHost empty(section);
    empty.Resolved("InitSR");
    EXPECT_EQ(empty.Resolved("GetSRStatus"), false);
    EXPECT_EQ(empty.Resolved("SetSRBass", {1}), false);
}

TEST(SoundEffects, ContentTypesAndTheTwoSwitchesOfTheImmersiveEngine) {
    AudioHost host(WithEngine(TwoByTwo()));
    host.Resolved("InitSR");
    EXPECT_EQ(host.Resolved("GetImmersiveAudioEnabled"), true);  // "QXIMMA"
    EXPECT_EQ(host.Resolved("GetCurrentAudioPreset"), "Music");
    // Outside "Movie" the immersive switch only switches off.
    EXPECT_EQ(host.Resolved("ToggleImmersiveAudio", {true}), true);
    // The type is "Music", so status && IsMovie was false and the request to switch on left the
    // engine off.
    EXPECT_EQ(host.Resolved("GetImmersiveAudioStatus"), false);
    EXPECT_EQ(host.Resolved("ToggleAudioPreset", {true}), true);
    // The same type lets the preset switch turn the immersive engine on, since that one asks for
    // anything but "Movie".
    EXPECT_EQ(host.Resolved("GetImmersiveAudioStatus"), true);
    TakeWrites();
    // A content-type change switches the immersive engine off first.
    EXPECT_EQ(host.Resolved("SetContentType", {1}), true);
    // Index 1 selects "Movie" in both lists. SFX was on from the preset switch, which is why the
    // list begins with its power write.
    EXPECT_EQ(
        TakeWrites(),
        (WriteList{{"SFX", "IsPowerOn", false}, {"EFX", "ContentType", "Movie"}, {"SFX", "ContentType", "Movie"}}));
    EXPECT_EQ(host.Resolved("GetCurrentAudioPreset"), "Movie");
    EXPECT_EQ(host.Resolved("ToggleAudioPreset", {true}), true);
    // Under "Movie" the preset switch takes SFX out and leaves EFX to work alone.
    EXPECT_EQ(TakeWrites(), (WriteList{{"SFX", "IsPowerOn", false}, {"EFX", "IsPowerOn", true}}));
    EXPECT_EQ(host.Resolved("ToggleImmersiveAudio", {true}), true);
    EXPECT_EQ(host.Resolved("GetImmersiveAudioStatus"), true);
    EXPECT_EQ(host.Resolved("ToggleAudioPreset", {false}), true);
    // The first entry belongs to ToggleImmersiveAudio, whose writes were not taken before. The
    // other two come from switching the preset off, SFX before EFX.
    EXPECT_EQ(TakeWrites(),
              (WriteList{{"SFX", "IsPowerOn", true}, {"SFX", "IsPowerOn", false}, {"EFX", "IsPowerOn", false}}));
    // Index 3 lies beyond the fixture's list of content types, so the range check in ContentTypeAt
    // rejects it.
    EXPECT_EQ(host.Rejected("SetContentType", {3}),
              "AudioControl.SetContentType error: Index was out of range. Must be non-negative and less than the size "
              "of the collection. (Parameter 'index')");
}

TEST(SoundEffects, ViewModelEventsFollowTheDefaultDeviceAndOnlyTheirNames) {
    AudioHost host(WithEngine(TwoByTwo()));
    host.Resolved("Init");
    host.Resolved("InitSR");
    // Events and writes of the setup are dropped, so that what follows is the effect of the
    // binding alone.
    host.TakeEvents();
    TakeWrites();
    // Any notification of the default device binds the engine to it.
    SimulatedAudio::SetDeviceProperty("r-spk", "IsPlugged", false);
    // Kept as a variable because the later event must equal it in everything but isPowerOn.
    Json payload{{"contentType", "Music"}, {"isPowerOn", false}, {"bass", 4}, {"treble", -4}, {"clarity", 2}};
    // Two models are bound but one event arrives, because the view-model handler is subscribed to
    // EFX and not to SFX.
    EXPECT_EQ(host.TakeEvents(), (Events{{"Capture_Equalizer_Changed", payload}}));
    EXPECT_EQ(TakeWrites(), (WriteList{{"EFX", "EndpointInfo", "r-spk"}, {"SFX", "EndpointInfo", "r-spk"}}));
    SimulatedAudio::SetDeviceProperty("r-spk", "IsPlugged", true);  // bound already: nothing to do
    EXPECT_TRUE(host.TakeEvents().empty());
    EXPECT_TRUE(TakeWrites().empty());

    // EFX is bound to the current device at this point, so the endpoint check passes and the name
    // filter alone keeps this change quiet.
    SimulatedAudio::SetEngineProperty("EFX", "DetectedContentType", "Movie");
    EXPECT_TRUE(host.TakeEvents().empty());
    EXPECT_EQ(host.Resolved("SetSRPowerStatus", {true}), true);
    payload["isPowerOn"] = true;
    EXPECT_EQ(host.TakeEvents(), (Events{{"Capture_Equalizer_Changed", payload}}));
    TakeWrites();

    // The default device moving takes the engine along.
    SimulatedAudio::SetDeviceProperty("r-hp", "IsDefaultDevice", true);
    // The events of the move are not examined here; dropping them keeps them out of the last check
    // of this test.
    host.TakeEvents();
    EXPECT_EQ(TakeWrites(), (WriteList{{"EFX", "EndpointInfo", "r-hp"}, {"SFX", "EndpointInfo", "r-hp"}}));
    // Bound to an endpoint other than the current device: no events.
    SimulatedAudio::SetEngineProperty("EFX", "EndpointInfo", "r-spk");
    // The current device is still r-hp while EFX now points at r-spk. "IsPowerOn" would pass the
    // name filter, so the silence comes from the endpoint comparison.
    EXPECT_EQ(host.Resolved("SetSRPowerStatus", {false}), true);
    EXPECT_TRUE(host.TakeEvents().empty());
}

TEST(SoundEffects, AnEngineWithoutItsApiGivesNoViewModelEvents) {
    auto section = WithEngine(TwoByTwo());
    // InitSR subscribes the view-model handler only when the API is initialized, so this one flag
    // removes its events.
    section["engine"]["IsAPIInitialized"] = false;
    AudioHost host(section);
    host.Resolved("Init");
    EXPECT_EQ(host.Resolved("InitSR"), (Json{{"IsPowerOn", false}, {"IsAPIInitialized", false}}));
    // In the test before, this same notification bound the engine and raised an event.
    SimulatedAudio::SetDeviceProperty("r-spk", "IsPlugged", false);
    // The power switch still resolves to true; a missing API takes away the announcement, not the
    // operation.
    EXPECT_EQ(host.Resolved("SetSRPowerStatus", {true}), true);
    EXPECT_TRUE(host.TakeEvents().empty());
}
