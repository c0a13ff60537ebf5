// "Init", the endpoint lists and the change events.
#include "audio/AudioTestHost.h"
#include "platform/json/MachineProfile.h"
#include "testing/TestSupport.h"

using namespace QX::AudioControl;
using namespace QX::AudioControl::Testing;
using ::Velmo::Platform::Audio::Side;

namespace {
// Keeps the order and the repeats but drops the payloads, for tests where the sequence of names is
// the point and the payloads are checked elsewhere.
std::vector<std::string> Names(const Events& events) {
    std::vector<std::string> out;
    for (const auto& [name, payload] : events) out.push_back(name);
    return out;
}
}  // namespace

// A machine without audio data is an ordinary outcome: Init resolves false and does not reject.
// The two changes after it, one to a platform property and one to the device list, show that such
// an Init leaves no handler behind that announces anything.
TEST(AudioInit, WithoutAnAudioSectionResolvesFalseAndLaterChangesRaiseNothing) {
    AudioHost host(std::nullopt);
    EXPECT_EQ(host.Resolved("Init"), false);
    SimulatedAudio::SetPlatformProperty("MasterVolume", 55);
    SimulatedAudio::AddDevice(Side::Render, {{"sEndpointId", "r-new"}});
    EXPECT_TRUE(host.TakeEvents().empty());
}

// Runs the module through the package provider and a host, as an application would, with the
// profile read from the sample file. The variable is declared outside the inner block, so it stays
// set for as long as the host lives.
TEST(AudioInit, TheSampleProfileConnects) {
    ::Velmo::Testing::EnvVar profile(::Velmo::Platform::MachineProfileVariable, VELMO_SAMPLE_PROFILE);
    // The simulation and the DTS client are reset before the host starts, so nothing left by an
    // earlier test is used in place of the sample profile. The same two resets follow the inner
    // block, once the host has been destroyed.
    SimulatedAudio::UnloadForTesting();
    AudioModule::ResetDtsClientForTesting();
    {
        ::Velmo::Testing::HostHarness host({MakeReactPackageProvider()});
        auto init = host.Call("AudioControlModule", "Init");
        EXPECT_EQ(init.result, true);
        auto render = host.Call("AudioControlModule", "GetRenderList").result.value()["RenderDeviceList"];
        auto capture = host.Call("AudioControlModule", "GetCaptureList").result.value()["CaptureDeviceList"];
        ASSERT_EQ(render.size(), 2u);
        ASSERT_EQ(capture.size(), 2u);
        // The index relies on the list being sorted by name: with two entries, the speakers come
        // second.
        EXPECT_EQ(render[1]["name"], "Speakers (Realtek(R) Audio)");
        EXPECT_EQ(render[1]["dtsSupported"], true);
    }
    AudioModule::ResetDtsClientForTesting();
    SimulatedAudio::UnloadForTesting();
}

// Gives the second microphone the id of an existing one. The maps are keyed by endpoint id, so
// building them fails and the whole Init rejects. The text before the colon is the prefix that
// Register builds for the method.
TEST(AudioInit, ADuplicateEndpointIdRejects) {
    auto section = TwoByTwo();
    section["capture"][1]["sEndpointId"] = "c-mic";
    AudioHost host(section);
    EXPECT_EQ(host.Rejected("Init"),
              "AudioControl.Init error: An item with the same key has already been added. Key: c-mic");
}

TEST(AudioLists, EntriesCarryTheirKeysInOrderSortedByName) {
    auto section = TwoByTwo();
    // A device with nothing but an id. Its missing name becomes an empty string, which sorts ahead
    // of "Headphones" and puts the entry at index 0.
    section["render"].push_back({{"sEndpointId", "r-bare"}});
    AudioHost host(section);
    auto render = host.Resolved("GetRenderList")["RenderDeviceList"];
    ASSERT_EQ(render.size(), 3u);
    // The names are compared as a sequence, so moving a field in the serialised entry fails here
    // even when the values stay right.
    EXPECT_EQ(Keys(render[0]), (std::vector<std::string>{"name", "swdMMDevApiId", "volume", "sEndpointId", "isPlugged",
                                                         "mute", "isIntSpk", "isDefaultDevice",
                                                         "isDefaultCommunicationDevice", "dtsSupported", "canShowEQ"}));
    EXPECT_EQ(render[0]["name"], "");  // null texts arrive as ""
    EXPECT_EQ(render[0]["swdMMDevApiId"], "");
    EXPECT_EQ(render[1]["name"], "Headphones");
    EXPECT_EQ(render[2], (Json{{"name", "Speakers"},
                               {"swdMMDevApiId", "swd-spk"},
                               {"volume", 40},
                               {"sEndpointId", "r-spk"},
                               {"isPlugged", true},
                               {"mute", false},
                               {"isIntSpk", true},
                               {"isDefaultDevice", true},
                               {"isDefaultCommunicationDevice", true},
                               {"dtsSupported", true},
                               {"canShowEQ", true}}));
    // Capture entries carry eight keys against eleven for render: isIntSpk, dtsSupported and
    // canShowEQ are left out.
    auto capture = host.Resolved("GetCaptureList")["CaptureDeviceList"];
    ASSERT_EQ(capture.size(), 2u);
    EXPECT_EQ(capture[0], (Json{{"name", "Headset Microphone"},
                                {"swdMMDevApiId", "swd-hs"},
                                {"volume", 50},
                                {"sEndpointId", "c-hs"},
                                {"isPlugged", false},
                                {"mute", false},
                                {"isDefaultDevice", false},
                                {"isDefaultCommunicationDevice", false}}));
    EXPECT_EQ(host.Resolved("GetDeviceList"), Json::array());
}

TEST(AudioEvents, MasterValuesAreAnnouncedWhenTheirTruncatedValueChanges) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    // Handlers read the values when the notification arrives, so each change is let through first.
    auto set = [](const char* member, Json value) {
        SimulatedAudio::SetPlatformProperty(member, value);
        // Without this wait both MasterMute handlers could run after the second change, read false
        // twice and never see true.
        SimulatedAudio::WaitIdle();
    };
    set("MasterMute", true);
    set("MasterMute", false);
    set("MasterVolume", 40.9);
    // Truncated, not rounded: 40.9 is announced as 40. The later 40.2 also truncates to 40 and is
    // silent, while 41.0 gives 41 and is announced.
    EXPECT_EQ(host.TakeEvents(), (Events{{"Render_Master_Mute_Changed", true},
                                         {"Render_Master_Mute_Changed", false},
                                         {"Render_Master_Volume_Changed", 40}}));
    set("MasterVolume", 40.2);  // still 40
    set("MasterVolume", 41.0);
    set("MasterVolumeRecording", 12.5);
    set("MasterMuteRecording", true);
    set("SupportSpeakerSwap", true);  // no event of its own
    EXPECT_EQ(host.TakeEvents(), (Events{{"Render_Master_Volume_Changed", 41},
                                         {"Capture_Master_Volume_Changed", 12},
                                         {"Capture_Master_Mute_Changed", true}}));
    // The two switches are announced on every notification.
    set("EnableSpeakerSwap", true);
    set("EnableSpeakerSwap", false);
    set("GlobalRenderAinrEnable", true);
    EXPECT_EQ(host.TakeEvents(), (Events{{"Capture_SpeakerSwap_Enabled_Changed", true},
                                         {"Capture_SpeakerSwap_Enabled_Changed", false},
                                         {"Global_Speaker_Noise_Removal_Changed", true}}));
}

// The remembered values behave as 0 and false until the first notification; Init does not load
// them from the profile. So although the profile says 7 and muted, 0.5 truncates to 0 and equals
// the remembered volume, false equals the remembered mute, and neither change is announced.
TEST(AudioEvents, AFirstMasterVolumeOfZeroAndAFirstMuteOfFalseRaiseNothing) {
    auto section = TwoByTwo();
    section["platform"] = {{"MasterVolume", 7}, {"MasterMute", true}};
    AudioHost host(section);
    host.Resolved("Init");
    SimulatedAudio::SetPlatformProperty("MasterVolume", 0.5);
    SimulatedAudio::SetPlatformProperty("MasterMute", false);
    EXPECT_TRUE(host.TakeEvents().empty());
}

TEST(AudioEvents, ADevicesFirstNotificationRecordsThenVolumeAndMuteChangesAreAnnounced) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    SimulatedAudio::SetDeviceProperty("r-spk", "Volume", 41.5);  // first notification: recorded only
    EXPECT_TRUE(host.TakeEvents().empty());
    // The record holds 41 from 41.5, and 40.5 truncates to 40, so this is a change. The payload
    // still carries the untruncated 40.5, and its id is the SwdMMDevApiId, not the endpoint id
    // used to set the property.
    SimulatedAudio::SetDeviceProperty("r-spk", "Volume", 40.5);
    Json payload{{"volume", 40.5}, {"mute", false}, {"id", "swd-spk"}};
    EXPECT_EQ(host.TakeEvents(),
              (Events{{"Render_Device_Volume_Changed", payload}, {"Capture_Equalizer_Changed", payload}}));
    SimulatedAudio::SetDeviceProperty("r-spk", "Volume", 40.9);  // still 40
    EXPECT_TRUE(host.TakeEvents().empty());

    SimulatedAudio::SetDeviceProperty("c-mic", "Mute", true);  // first: recorded
    // The first handler has to record volume and mute before the volume moves. If it ran late it
    // would record 12 itself, and the second notification would find no difference.
    SimulatedAudio::WaitIdle();
    SimulatedAudio::SetDeviceProperty("c-mic", "Volume", 12);
    // A capture device raises a single event here; the equalizer event accompanies volume and mute
    // changes of render devices.
    EXPECT_EQ(host.TakeEvents(),
              (Events{{"Capture_Device_Volume_Changed", {{"volume", 12}, {"mute", true}, {"id", "swd-mic"}}}}));
}

TEST(AudioEvents, DefaultDeviceChanges) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    // Makes canShowEQ true for the headphones, so the payload below shows that the flag is read
    // from the device when the event is built.
    SimulatedAudio::SetDeviceProperty("r-hp", "RtkRenderEffect.GlobalEQUIVisible", true);
    host.TakeEvents();  // the equalizer's own event
    SimulatedAudio::SetDeviceProperty("r-hp", "IsDefaultDevice", true);
    Json payload{{"id", "swd-hp"}, {"isDefaultDevice", true}, {"canShowEQ", true}};
    // The speakers losing the role raise nothing.
    EXPECT_EQ(host.TakeEvents(), (Events{{"Render_Default_Device_Changed", payload},
                                         {"Speaker_ConfigList_Changed", ""},
                                         {"Capture_Equalizer_Changed", payload}}));
    // Capture differs from render: the microphone that loses the role is announced too, with
    // false, and before the one that gains it.
    SimulatedAudio::SetDeviceProperty("c-hs", "IsDefaultDevice", true);
    EXPECT_EQ(host.TakeEvents(),
              (Events{{"Capture_Default_Device_Changed", {{"id", "swd-mic"}, {"isDefaultDevice", false}}},
                      {"Capture_Default_Device_Changed", {{"id", "swd-hs"}, {"isDefaultDevice", true}}}}));
}

TEST(AudioEvents, DeviceListChangesRebuildTheMaps) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    SimulatedAudio::AddDevice(Side::Render,
                              {{"Name", "Dock"}, {"sEndpointId", "r-dock"}, {"SwdMMDevApiId", "swd-dock"}});
    EXPECT_EQ(host.TakeEvents(), (Events{{"Device_List_Changed", true}}));
    auto render = host.Resolved("GetRenderList")["RenderDeviceList"];
    ASSERT_EQ(render.size(), 3u);
    // "Dock" sorts before "Headphones" and "Speakers", so the new device heads the list.
    EXPECT_EQ(render[0]["sEndpointId"], "r-dock");
    EXPECT_EQ(host.Resolved("GetDTSOperationMode", {"r-dock"}), 0);  // in the render map now
    // The new device is subscribed: its first notification records, the next one is announced.
    SimulatedAudio::SetDeviceProperty("r-dock", "Mute", true);
    // Lets the first handler record the muted state. Were both changes made at once, it could
    // record false and the second notification would have nothing to announce.
    SimulatedAudio::WaitIdle();
    SimulatedAudio::SetDeviceProperty("r-dock", "Mute", false);
    EXPECT_EQ(Names(host.TakeEvents()),
              (std::vector<std::string>{"Render_Device_Volume_Changed", "Capture_Equalizer_Changed"}));
    SimulatedAudio::RemoveDevice("r-dock");
    EXPECT_EQ(host.TakeEvents(), (Events{{"Device_List_Changed", true}}));
    // The key is gone from the render map after the removal, so the lookup rejects. The prefix
    // says GetDTSEQ because Register gives GetDTSOperationMode that prefix name.
    EXPECT_EQ(host.Rejected("GetDTSOperationMode", {"r-dock"}),
              "AudioControl.GetDTSEQ error: The given key 'r-dock' was not present in the dictionary.");
}

// A second Init adds another handler for list changes but no second one for property changes,
// hence the doubled Device_List_Changed and the single copy of the other names.
TEST(AudioEvents, InitTwiceAnnouncesListChangesTwiceAndPropertyChangesOnce) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    host.Resolved("Init");
    SimulatedAudio::SetPlatformProperty("MasterMute", true);
    SimulatedAudio::SetDeviceProperty("r-hp", "IsDefaultDevice", true);
    SimulatedAudio::AddDevice(Side::Capture, {{"sEndpointId", "c-new"}});
    EXPECT_EQ(Names(host.TakeEvents()),
              (std::vector<std::string>{"Render_Master_Mute_Changed", "Render_Default_Device_Changed",
                                        "Speaker_ConfigList_Changed", "Capture_Equalizer_Changed",
                                        "Device_List_Changed", "Device_List_Changed"}));
}

TEST(AudioEvents, AFailingHandlerRaisesNothingAndTheNextNotificationIsHandled) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    // 1e40 fits a double but exceeds the largest float, about 3.4e38, so it turns into an infinity
    // when narrowed.
    SimulatedAudio::SetPlatformProperty("MasterVolume", 1e40);  // an infinity cannot be truncated
    SimulatedAudio::MakeMemberThrow("Volume", "driver busy");
    SimulatedAudio::SetDeviceProperty("r-hp", "Mute", true);
    // Separates the two mute changes so that each has its own handler run, and each of those fails
    // on reading the volume.
    SimulatedAudio::WaitIdle();
    SimulatedAudio::SetDeviceProperty("r-hp", "Mute", false);
    EXPECT_TRUE(host.TakeEvents().empty());
    SimulatedAudio::ClearThrowingMembers();
    SimulatedAudio::SetPlatformProperty("MasterVolume", 60);
    // The announcement shows that the subscription survived the earlier failure and that the
    // failed value was not left as the record.
    EXPECT_EQ(host.TakeEvents(), (Events{{"Render_Master_Volume_Changed", 60}}));
}

// The handler called directly, so that a "Volume" notice can arrive while only the mute changed.
TEST(AudioEvents, AVolumeNoticeWhenOnlyTheMuteChangedRaisesNothingAndKeepsTheRecord) {
    ::Velmo::Testing::AudioScope audio(TwoByTwo());
    // Declared before the module, so the list is still alive while the module, whose events hold
    // lambdas that refer to it, is destroyed.
    std::vector<std::string> events;
    auto module = std::make_shared<AudioModule>();
    module->Render_Device_Volume_Changed.Connect(
        [&](const Json&) { events.push_back("Render_Device_Volume_Changed"); });
    module->Capture_Equalizer_Changed.Connect([&](const Json&) { events.push_back("Capture_Equalizer_Changed"); });
    DevicePtr speakers;
    for (const auto& d :
         ::Velmo::Platform::Audio::RtkAudioCore::RAudioCore::Current()->MMPlatform()->RenderDeviceList())
        if (d->sEndpointId() == "r-spk") speakers = d;
    // Stops the test if the simulation has no "r-spk", before a null device reaches the handler.
    ASSERT_TRUE(speakers);

    // Any property name serves for the first notice, since it records both values whatever it is
    // called.
    module->RenderDeviceChangeHandler("IsPlugged", speakers);  // records 40, not muted
    SimulatedAudio::SetDeviceProperty("r-spk", "Mute", true);  // the module is not subscribed
    // The volume is still 40, so nothing is raised. The handler must also leave the remembered
    // mute at false: if it stored true here, the "Mute" notice below would find no change and stay
    // silent.
    module->RenderDeviceChangeHandler("Volume", speakers);
    EXPECT_TRUE(events.empty());
    module->RenderDeviceChangeHandler("Mute", speakers);
    EXPECT_EQ(events, (std::vector<std::string>{"Render_Device_Volume_Changed", "Capture_Equalizer_Changed"}));
}
