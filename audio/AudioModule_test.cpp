// The module's frame: registration, argument reading, dispatch and rejection; DTS processing control.
#include <future>

#include "audio/AudioTestHost.h"

using namespace QX::AudioControl;
using namespace QX::AudioControl::Testing;
using ::Velmo::Platform::Audio::WriteRecord;

// The expected list is compared as a whole, so a missing, extra, renamed or reordered method fails
// the test, and a new method has to be added here at the position where Register puts it. The
// names are those JavaScript calls, which need not match the C++ spelling: AddNewPreset is exposed
// as "addNewPreset". Public C++ members such as DtsEnabled and the change handlers are absent
// because they are not exposed.
TEST(AudioControlModule, RegistersTheEightyEightPromiseMethodsInOrderAndNoConstants) {
    AudioHost host(TwoByTwo());
    const std::vector<std::string> expected = {"Init",
                                               "GetRenderList",
                                               "GetCaptureList",
                                               "GetNoiseCancellationList",
                                               "GetRenderDeviceVolume",
                                               "SetRenderDeviceVolume",
                                               "SetMultiVoice",
                                               "SetPowerOn",
                                               "GetCaptureDeviceVolume",
                                               "SetCaptureDeviceVolume",
                                               "SetRenderDeviceMuteStatus",
                                               "SetCaptureDeviceMuteStatus",
                                               "SetMasterVolumeRender",
                                               "GetMasterVolumeRender",
                                               "SetMasterVolumeCapture",
                                               "GetMasterVolumeCapture",
                                               "GetMasterMuteRenderStatus",
                                               "GetMasterMuteCaptureStatus",
                                               "SetMasterMuteRenderStatus",
                                               "GetVolumeMixerPage",
                                               "GetDriverVersion",
                                               "GetAudioPropertyPage",
                                               "SetMasterMuteCaptureStatus",
                                               "GetDefaultDeviceRender",
                                               "SetDefaultDeviceRender",
                                               "GetDefaultDeviceCapture",
                                               "SetDefaultDeviceCapture",
                                               "ShowEq",
                                               "SetEQ",
                                               "SetEQPreset",
                                               "SetAudioPreset",
                                               "CloseDTSConnection",
                                               "GetDTSOperationMode",
                                               "GetDTSEQ",
                                               "SetDTSOperatingMode",
                                               "GetDTSBass",
                                               "GetDTSTreble",
                                               "GetDTSDialog",
                                               "SetDTSBass",
                                               "SetDTSTreble",
                                               "SetDTSDialog",
                                               "ToggleGEQ",
                                               "GetGEQStatus",
                                               "GetDTSStereoStatus",
                                               "SetDTSStereoStatus",
                                               "GetDeviceList",
                                               "InitSR",
                                               "DisableSR",
                                               "GetSRStatus",
                                               "SetSRBass",
                                               "SetSRTreble",
                                               "SetSRClarity",
                                               "SetSRPowerStatus",
                                               "SetContentType",
                                               "GetImmersiveAudioEnabled",
                                               "GetImmersiveAudioStatus",
                                               "ToggleImmersiveAudio",
                                               "ToggleAudioPreset",
                                               "GetCurrentAudioPreset",
                                               "GetEQPresets",
                                               "GetSelectedPreset",
                                               "GetRenderPresetList",
                                               "addNewPreset",
                                               "GetEQ",
                                               "GetEQMinMax",
                                               "GetPresetStatus",
                                               "DeleteEQPreset",
                                               "EditCurrentPreset",
                                               "SaveEQPreset",
                                               "DupeEQPreset",
                                               "SetSpeakerTrim",
                                               "IsChannelConfigureEnabled",
                                               "IsSpeakerConfigureSupported",
                                               "RestoreDefaultSpeakerConfigurationDTS",
                                               "RestoreDefaultSpeakerConfigurationSE",
                                               "RestoreDefaultSpeakerConfiguration",
                                               "SpeakerConfigurationDeviceList",
                                               "SetSpeakerEnable",
                                               "SetSupportChannelConfigureItemSelectedIndex",
                                               "SetSpeakerDistance",
                                               "GetMultiStreamEnabled",
                                               "SetMultiStreamEnabled",
                                               "GlobalRenderAinrEnable",
                                               "SetGlobalRenderAinrEnable",
                                               "SupportSpeakerSwap",
                                               "GetEnableSpeakerSwap",
                                               "EnableSpeakerSwap",
                                               "IsSupportBssGen4"};
    auto modules = host.Host().SendLine(R"({"id":"m","modules":true})").result.value();
    // This has to be an ASSERT, since the lines below index modules[0] and must not run on an
    // empty list.
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0]["name"], "AudioControlModule");
    std::vector<std::string> names;
    for (const auto& m : modules[0]["methods"]) {
        names.push_back(m["name"]);
        // Methods declared with plain bool, int32 or JSValue results must report the same kind as
        // the two that take a ReactPromise parameter. The streamed name tells which method broke
        // the rule.
        EXPECT_EQ(m["kind"], "promise") << m["name"];
    }
    EXPECT_EQ(names, expected);
    // A module without constants answers with an empty object, which is not the same as null.
    EXPECT_EQ(host.Host().Constants("AudioControlModule"), Json::object());
}

// Wrong arguments do not reject a call by themselves; the method runs with the substitute value.
// The test makes this visible by giving two bands different values, so that each result shows
// which band was really read.
TEST(AudioControlModule, MissingOrMistypedArgumentsReadAsNullZeroOrFalse) {
    AudioHost host(TwoByTwo());
    host.Resolved("GetRenderList");  // binds the DTS client to the default endpoint
    // Band n is read from control 51 + n, so 51 is band 0 and 53 is band 2. A result of 7 below
    // therefore means band 0 and 9 means band 2.
    SimulatedAudio::SetDtsControl("r-spk", 51, 7);
    SimulatedAudio::SetDtsControl("r-spk", 53, 9);
    EXPECT_EQ(host.Resolved("GetDTSEQ"), 7);                  // band 0
    // If the text were parsed as a number, this would select band 2 and return 9.
    EXPECT_EQ(host.Resolved("GetDTSEQ", {"2"}), 7);           // a text is no number
    // Rounding to nearest would give band 3, control 54, which was not set here; dropping the
    // fraction gives band 2.
    EXPECT_EQ(host.Resolved("GetDTSEQ", {2.9}), 9);           // truncated toward zero
    // 4294967298 is 2^32 + 2. Keeping only the low 32 bits would leave 2 and return 9, so the 7
    // proves that the value does not wrap.
    EXPECT_EQ(host.Resolved("GetDTSEQ", {4294967298.0}), 7);  // beyond 32 bits
    // A missing endpoint id is null, which no map holds; the failure carries the GetDTSEQ prefix.
    EXPECT_EQ(host.Rejected("GetDTSOperationMode"),
              "AudioControl.GetDTSEQ error: Value cannot be null. (Parameter 'key')");
}

// The UI dispatcher is blocked on purpose, and one method of each sort is called meanwhile.
// Between the blocking post and set_value the checks must stay non-fatal: leaving early would
// destroy the future from std::async, which waits for its call, while that call still waits for
// the blocked dispatcher.
TEST(AudioControlModule, PostedMethodsWaitForTheUiThreadAndInlineOnesDoNot) {
    AudioHost host(TwoByTwo());
    // The client must be bound to an endpoint before the dispatcher is blocked, because GetDTSBass
    // is rejected while there is no connection.
    host.Resolved("GetRenderList");
    std::promise<void> release;
    // share() makes the future copyable, so the posted lambda can hold its own copy.
    auto released = release.get_future().share();
    host.Host().Instance().Settings().UIDispatcher->Post([released] { released.wait(); });
    // The call would block its caller until the UI thread is free, so it runs on a thread of its
    // own and the test thread can go on to the inline method.
    auto bass = std::async(std::launch::async, [&] { return host.Call("GetDTSBass"); });
    // The inline method settles on the JavaScript thread while the UI thread is busy.
    EXPECT_EQ(host.Resolved("RestoreDefaultSpeakerConfigurationDTS"), true);
    // A zero timeout only polls: the posted call must still be pending although the inline one has
    // already finished.
    EXPECT_EQ(bass.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    release.set_value();
    // 5 is the bass both at the start and after a restore to defaults, so the result does not
    // depend on which of the two calls reached the client first.
    EXPECT_EQ(bass.get().result, 5);
}

// Reading a mode binds the client to the endpoint asked for. Asking again for the endpoint that is
// already bound is rejected, so the test alternates between r-spk and r-hp whenever it needs a
// second reading.
TEST(DtsControl, OperationModeIsReadOnlyForAnEndpointOtherThanTheLastBound) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    EXPECT_EQ(host.Resolved("GetDTSOperationMode", {"r-spk"}), 0);
    EXPECT_EQ(host.Rejected("GetDTSOperationMode", {"r-spk"}),
              "AudioControl.GetDTSEQ error: Failed to populate Operating mode");
    // Binding r-hp makes r-spk readable again on the next line, and that line leaves r-spk bound.
    EXPECT_EQ(host.Resolved("GetDTSOperationMode", {"r-hp"}), 0);
    EXPECT_EQ(host.Resolved("GetDTSOperationMode", {"r-spk"}), 0);
    // SetDTSOperatingMode takes no endpoint id and acts on the bound one, here r-spk from the line
    // before. That is why r-hp still reads 0 below while r-spk reads 1.
    EXPECT_EQ(host.Resolved("SetDTSOperatingMode", {1}), true);
    EXPECT_EQ(host.Resolved("GetDTSOperationMode", {"r-hp"}), 0);  // each endpoint has its own mode
    EXPECT_EQ(host.Resolved("GetDTSOperationMode", {"r-spk"}), 1);
    // A capture endpoint is not a key in the map this method searches, so a known microphone fails
    // just like an unknown id.
    EXPECT_EQ(host.Rejected("GetDTSOperationMode", {"c-mic"}),
              "AudioControl.GetDTSEQ error: The given key 'c-mic' was not present in the dictionary.");
}

// Values reach the bound endpoint without clamping or scaling, which the odd inputs 12345 and -3
// show. The steps build on each other: later reads expect the values written earlier, and the
// connection is closed last because the reads need it.
TEST(DtsControl, ControlsPassThroughUnchanged) {
    AudioHost host(TwoByTwo());
    host.Resolved("GetRenderList");
    SimulatedAudio::SetDtsControl("r-spk", 60, 33);
    SimulatedAudio::SetDtsControl("r-spk", 51, 11);
    // Band 9 is the last one with its own control, 51 + 9 = 60. Levels outside 0 to 9 fall back to
    // band 0, so 10 and -1 both return the 11 stored in control 51.
    EXPECT_EQ(host.Resolved("GetDTSEQ", {9}), 33);
    EXPECT_EQ(host.Resolved("GetDTSEQ", {10}), 11);
    EXPECT_EQ(host.Resolved("GetDTSEQ", {-1}), 11);
    EXPECT_EQ(host.Resolved("GetDTSBass"), 5);

    SimulatedAudio::ClearWrites();
    // The starting value 2 is neither 0 nor 1. The first toggle turns it into 1 and the second
    // turns that 1 into 0. Seeding a control this way is not recorded as a write, so it does not
    // appear in the expected list.
    SimulatedAudio::SetDtsControl("r-spk", 35, 2);
    host.Resolved("ToggleGEQ");
    host.Resolved("ToggleGEQ");
    host.Resolved("SetDTSBass", {12345});
    host.Resolved("SetDTSTreble", {-3});
    host.Resolved("SetDTSDialog", {4});
    host.Resolved("SetDTSStereoStatus", {9});
    // The endpoint is fixed to r-spk, so a write that went to another endpoint would not match.
    auto set = [](int control, int value) {
        return WriteRecord{"r-spk", "SetControlValue", {{"control", control}, {"value", value}}};
    };
    // The comparison is exact and ordered: six calls give six writes, with no repeated write and
    // no new binding between them.
    EXPECT_EQ(SimulatedAudio::Writes(),
              (std::vector<WriteRecord>{set(35, 1), set(35, 0), set(74, 12345), set(78, -3), set(66, 4), set(0, 9)}));
    EXPECT_EQ(host.Resolved("GetDTSBass"), 12345);
    EXPECT_EQ(host.Resolved("GetDTSTreble"), -3);
    EXPECT_EQ(host.Resolved("GetDTSDialog"), 4);
    EXPECT_EQ(host.Resolved("GetDTSStereoStatus"), 9);
    // The status is 0 because the second toggle undid the first.
    EXPECT_EQ(host.Resolved("GetGEQStatus"), 0);

    EXPECT_EQ(host.Resolved("SetDTSOperatingMode", {8}), false);  // not a mode
    EXPECT_EQ(host.Resolved("SetDTSOperatingMode", {3}), false);  // a mode this endpoint does not adopt
    EXPECT_EQ(host.Resolved("SetDTSOperatingMode", {7}), true);
    // Restoring brings the bass back from 12345 to 5, which the next line reads.
    EXPECT_EQ(host.Resolved("RestoreDefaultSpeakerConfigurationDTS"), true);
    EXPECT_EQ(host.Resolved("GetDTSBass"), 5);
    // Closing keeps the client but drops its endpoint, so the following read reports a missing
    // connection and not a missing client. Closing again with nothing connected still returns
    // true.
    EXPECT_EQ(host.Resolved("CloseDTSConnection"), true);
    EXPECT_EQ(host.Rejected("GetDTSBass"),
              "AudioControl.GetDTSBass error: The DTS client is not connected to an endpoint.");
    EXPECT_EQ(host.Resolved("CloseDTSConnection"), true);
}

// DTS operations are rejected when the component is absent, whether they are posted or run inline,
// but listing the endpoints must keep working and simply report no support.
TEST(DtsControl, WithoutTheComponentEveryOperationReportsTheMissingClient) {
    auto section = TwoByTwo();
    // The section is removed before the host is built from it, so the component is already absent
    // when the client is first requested.
    section.erase("dts");
    AudioHost host(section);
    EXPECT_EQ(host.Rejected("GetDTSBass"), "AudioControl.GetDTSBass error: DTS Client Not Initialized");
    EXPECT_EQ(host.Rejected("RestoreDefaultSpeakerConfigurationDTS"),
              "AudioControl.RestoreDefaultSpeakerConfigurationDTS error: DTS Client Not Initialized");
    EXPECT_EQ(host.Rejected("GetDTSOperationMode", {"r-spk"}),
              "AudioControl.GetDTSEQ error: DTS Client Not Initialized");
    auto list = host.Resolved("GetRenderList")["RenderDeviceList"];
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_EQ(list.size(), 2u);
    for (const auto& e : list) EXPECT_EQ(e["dtsSupported"], false);
}

// The scenarios share one host and depend on their order, because each starts with the endpoint
// the previous one left bound.
TEST(DtsControl, SupportIsAskedOnTheDefaultEndpointThenOnTheEndpointItself) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    // Each call fetches the render list anew, so support is asked again and any scripted answers
    // take effect. Keying the result by endpoint id makes the checks independent of the list's
    // order.
    auto supported = [&] {
        std::map<std::string, bool> out;
        auto list = host.Resolved("GetRenderList")["RenderDeviceList"];
        for (const auto& e : list) out[e["sEndpointId"]] = e["dtsSupported"];
        return out;
    };
    EXPECT_EQ(supported(), (std::map<std::string, bool>{{"r-hp", false}, {"r-spk", true}}));

    // Both tests fail: false, and the endpoint is the last bound one, so its mode is not read.
    constexpr std::int32_t kFailed = 0x1f;
    // The scripted results are used one per test, in order. A result of 0 means supported, and
    // kFailed stands for a failing one.
    SimulatedAudio::ScriptDtsSupport("r-spk", {kFailed, kFailed});
    SimulatedAudio::ClearWrites();
    EXPECT_EQ(supported()["r-spk"], false);
    // Only connection writes that carry an endpoint id as text count as bindings. Since the writes
    // are cleared before each scenario, the list covers just the latest render list call.
    auto binds = [] {
        std::vector<std::string> out;
        for (const auto& w : SimulatedAudio::Writes())
            if (w.member == "InitializeConnection" && w.value.is_string()) out.push_back(w.value);
        return out;
    };
    EXPECT_EQ(binds(), (std::vector<std::string>{"r-spk"}));
    // The rejection shows that r-spk stayed the bound endpoint even though it was found
    // unsupported.
    EXPECT_EQ(host.Rejected("GetDTSOperationMode", {"r-spk"}),
              "AudioControl.GetDTSEQ error: Failed to populate Operating mode");

    // The first test fails for the last bound endpoint: no new binding, the second test decides.
    SimulatedAudio::ScriptDtsSupport("r-spk", {kFailed, 0});
    SimulatedAudio::ClearWrites();
    EXPECT_EQ(supported()["r-spk"], true);
    // r-spk is still bound from the scenario above, so its second test can run without connecting
    // again.
    EXPECT_TRUE(binds().empty());
}
