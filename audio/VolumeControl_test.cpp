// Endpoint and master volumes and mutes, default devices, the sound pages, the driver version, and the
// global switches.
#include "audio/AudioTestHost.h"

using namespace QX::AudioControl;
using namespace QX::AudioControl::Testing;

// TakeWrites returns the writes in order since its last call, so comparing whole lists checks the
// order of mute and volume as well as their values.
TEST(EndpointVolume, ADeviceVolumeIsWrittenAfterItsMuteAndOutOfRangeVolumesWriteNothing) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    // Drops whatever Init wrote, so the lists below hold only the writes of the calls under test.
    TakeWrites();
    struct Case {
        double volume;
        bool mute;
    };
    // 0 and 100 are the accepted ends of the range, and 0.5 shows that only exactly 0 mutes; a
    // value rounded to a whole number first could go wrong here.
    for (const auto& c : {Case{0, true}, Case{100, false}, Case{0.5, false}}) {
        EXPECT_EQ(host.Resolved("SetRenderDeviceVolume", {"r-spk", c.volume}), true);
        EXPECT_EQ(TakeWrites(), (WriteList{{"r-spk", "Mute", c.mute}, {"r-spk", "Volume", c.volume}})) << c.volume;
    }
    // The out-of-range failures carry no message of their own, so their texts end in ": ".
    EXPECT_EQ(host.Rejected("SetCaptureDeviceVolume", {"c-mic", 100.5}),
              "Cannot set volume: 100.5 for device: c-mic: ");
    EXPECT_EQ(host.Rejected("SetCaptureDeviceVolume", {"c-mic", -1}), "Cannot set volume: -1 for device: c-mic: ");
    // The prefix already ends in ": " and the empty message adds another, hence the doubled colon.
    EXPECT_EQ(host.Rejected("SetRenderDeviceVolume", {"r-spk", 120}),
              "AudioControl - Cannot set volume for device: : ");
    // Neither a volume nor a mute may have been written, since the range check comes before both.
    EXPECT_TRUE(TakeWrites().empty());
    // A mute change leaves the volume alone.
    EXPECT_EQ(host.Resolved("SetRenderDeviceMuteStatus", {"r-spk", false}), true);
    EXPECT_EQ(host.Resolved("SetCaptureDeviceMuteStatus", {"c-hs", true}), true);
    EXPECT_EQ(TakeWrites(), (WriteList{{"r-spk", "Mute", false}, {"c-hs", "Mute", true}}));
}

TEST(EndpointVolume, ValuesReadUnroundedAndTheCurrentCaptureDeviceIsTheDefaultOne) {
    AudioHost host(TwoByTwo());
    // Before Init no device is current. The call throws, and the module puts the method's name in
    // front of the message.
    EXPECT_EQ(host.Rejected("GetCaptureDeviceVolume"),
              "AudioControl.GetCaptureDeviceVolume error: There is no current capture device.");
    host.Resolved("Init");
    // 37.5 is exact in float, so it survives the widening to double and can be compared for
    // equality.
    SimulatedAudio::SetDeviceProperty("r-hp", "Volume", 37.5);
    EXPECT_EQ(host.Resolved("GetRenderDeviceVolume", {"r-hp"}), 37.5);
    // 70 is the volume of the default microphone and 50 that of c-hs, so the number tells which
    // device was read.
    EXPECT_EQ(host.Resolved("GetCaptureDeviceVolume"), 70);
    SimulatedAudio::SetDeviceProperty("c-hs", "IsDefaultDevice", true);
    // Lets the change notification reach the module before the next read.
    host.Settle();
    EXPECT_EQ(host.Resolved("GetCaptureDeviceVolume"), 50);
    SimulatedAudio::RemoveDevice("c-hs");  // the list change leaves no default capture device
    host.Settle();
    EXPECT_FALSE(host.Call("GetCaptureDeviceVolume").ok());
}

TEST(EndpointVolume, EndpointsOutsideTheMapsRejectWithEachMethodsPrefix) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    // The volumes of 5 are in range, so these calls get past the range check and fail in the
    // lookup. Render and capture ids are kept apart: an id valid on one side is unknown on the
    // other.
    for (const auto& [method, args] : std::vector<std::pair<std::string, Json>>{
             {"GetRenderDeviceVolume", {"nope"}},
             {"SetRenderDeviceVolume", {"nope", 5}},
             {"SetCaptureDeviceVolume", {"r-spk", 5}},  // a render endpoint is no capture endpoint
             {"SetRenderDeviceMuteStatus", {"c-mic", true}},
             {"SetCaptureDeviceMuteStatus", {"nope", true}}})
        EXPECT_EQ(host.Rejected(method, args), "AudioControl." + method + " error: The given key '" +
                                                   args[0].get<std::string>() + "' was not present in the dictionary.");
    // Without an argument the id is null, which fails with a text different from that of an
    // unknown id.
    EXPECT_EQ(host.Rejected("GetRenderDeviceVolume"),
              "AudioControl.GetRenderDeviceVolume error: Value cannot be null. (Parameter 'key')");
}

TEST(MasterVolume, TheVolumeIsWrittenBeforeTheMuteAndOutOfRangeRejects) {
    // Init is not called here: the master methods go straight to the platform and need none of the
    // device maps.
    AudioHost host(TwoByTwo());
    // 0 mutes and the following 40 has to clear that mute, which gives the first four writes
    // below.
    EXPECT_EQ(host.Resolved("SetMasterVolumeRender", {0}), true);
    EXPECT_EQ(host.Resolved("SetMasterVolumeRender", {40}), true);
    EXPECT_EQ(host.Resolved("SetMasterVolumeCapture", {12.5}), true);
    // Writes the mute alone, after the 12.5 has just cleared it; this is the last entry of the
    // list.
    EXPECT_EQ(host.Resolved("SetMasterMuteCaptureStatus", {true}), true);
    EXPECT_EQ(TakeWrites(), (WriteList{{"MMPlatform", "MasterVolume", 0},
                                       {"MMPlatform", "MasterMute", true},
                                       {"MMPlatform", "MasterVolume", 40},
                                       {"MMPlatform", "MasterMute", false},
                                       {"MMPlatform", "MasterVolumeRecording", 12.5},
                                       {"MMPlatform", "MasterMuteRecording", false},
                                       {"MMPlatform", "MasterMuteRecording", true}}));
    EXPECT_EQ(host.Rejected("SetMasterVolumeRender", {100.5}),
              "AudioControl.SetMasterVolumeRender error: Volume 100.5 is out of range 0 to 100.");
    EXPECT_EQ(host.Rejected("SetMasterVolumeCapture", {-1}),
              "AudioControl.SetMasterVolumeCapture error: Volume -1 is out of range 0 to 100.");
    EXPECT_TRUE(TakeWrites().empty());
    // The rejected calls left the last accepted values in place. Recording reads as 12.5 and muted
    // at once, because the mute does not change the stored volume.
    EXPECT_EQ(host.Resolved("GetMasterVolumeRender"), 40);
    EXPECT_EQ(host.Resolved("GetMasterVolumeCapture"), 12.5);
    EXPECT_EQ(host.Resolved("GetMasterMuteRenderStatus"), false);
    EXPECT_EQ(host.Resolved("GetMasterMuteCaptureStatus"), true);
}

TEST(DefaultDevices, SetByPositionInTheSortedListAndReportedFromThePlainList) {
    AudioHost host(TwoByTwo());
    EXPECT_EQ(host.Resolved("GetDefaultDeviceRender"), "swd-spk");
    EXPECT_EQ(host.Resolved("GetDefaultDeviceCapture"), "swd-mic");
    // Sorted by name, the headphones come first.
    for (int position : {2, -1})
        EXPECT_EQ(host.Rejected("SetDefaultDeviceRender", {position}),
                  "AudioControl.SetDefaultDeviceRender error: Position " + std::to_string(position) +
                      " is outside the device list.");
    // With two render devices, 2 is one past the end and -1 lies below the start; both fail before
    // a flag is written.
    EXPECT_TRUE(TakeWrites().empty());
    // Position 0 is r-hp in the sorted list, although r-spk comes first in the plain one.
    EXPECT_EQ(host.Resolved("SetDefaultDeviceRender", {0}), true);
    EXPECT_EQ(TakeWrites(),
              (WriteList{{"r-hp", "IsDefaultDevice", true}, {"r-hp", "IsDefaultCommunicationDevice", true}}));
    // The getter reports the device's "swd-" id, not the endpoint id seen in the writes, so the
    // two cannot be compared directly.
    EXPECT_EQ(host.Resolved("GetDefaultDeviceRender"), "swd-hp");
    EXPECT_EQ(host.Resolved("SetDefaultDeviceCapture", {0}), true);  // the headset microphone
    EXPECT_EQ(host.Resolved("GetDefaultDeviceCapture"), "swd-hs");

    auto section = TwoByTwo();
    // The first render device is the only default one, so clearing its flag makes the platform
    // report index -1.
    section["render"][0]["IsDefaultDevice"] = false;
    AudioHost none(section);
    EXPECT_EQ(none.Rejected("GetDefaultDeviceRender"),
              "AudioControl.GetDefaultDeviceRender error: Position -1 is outside the device list.");
}

TEST(SoundPages, PagesAreOpenedByTheCoreAndTheDriverVersionIsNeverNull) {
    auto section = TwoByTwo();
    AudioHost host(section);
    EXPECT_EQ(host.Resolved("GetVolumeMixerPage"), true);
    EXPECT_EQ(host.Resolved("GetAudioPropertyPage"), true);
    EXPECT_EQ(TakeWrites(),
              (WriteList{{"Core", "LaunchVolumeMixerPage", nullptr}, {"Core", "LaunchPropertyPage", nullptr}}));
    // The section names no driver version yet, and the result is empty text, not null.
    EXPECT_EQ(host.Resolved("GetDriverVersion"), "");
    // An error thrown while opening a page rejects the promise and is not swallowed.
    SimulatedAudio::MakeMemberThrow("LaunchPropertyPage", "no shell");
    EXPECT_EQ(host.Rejected("GetAudioPropertyPage"), "AudioControl.GetAudioPropertyPage error: no shell");

    section["driverVersion"] = "6.0.9600.1";
    // The changed section takes effect through a new host.
    AudioHost versioned(section);
    EXPECT_EQ(versioned.Resolved("GetDriverVersion"), "6.0.9600.1");
}

TEST(GlobalSwitches, WritesAreMadeAsAskedEvenWithoutSupportOrChange) {
    auto section = TwoByTwo();
    // Starts as true, so the false read back at the end must come from the write.
    section["DriverInformation"] = {{"CombinedMultiStreamEnable", true}};
    AudioHost host(section);
    // No support is reported, yet the writes that follow still go through.
    EXPECT_EQ(host.Resolved("SupportSpeakerSwap"), false);
    EXPECT_EQ(host.Resolved("EnableSpeakerSwap", {true}), true);
    // The same value again must produce a second write; repeats are not filtered out.
    EXPECT_EQ(host.Resolved("EnableSpeakerSwap", {true}), true);
    EXPECT_EQ(host.Resolved("SetGlobalRenderAinrEnable", {false}), true);
    EXPECT_EQ(host.Resolved("SetMultiStreamEnabled", {false}), true);
    EXPECT_EQ(TakeWrites(), (WriteList{{"MMPlatform", "EnableSpeakerSwap", true},
                                       {"MMPlatform", "EnableSpeakerSwap", true},
                                       {"MMPlatform", "GlobalRenderAinrEnable", false},
                                       {"DriverInformation", "CombinedMultiStreamEnable", false}}));
    EXPECT_EQ(host.Resolved("GetEnableSpeakerSwap"), true);
    EXPECT_EQ(host.Resolved("GlobalRenderAinrEnable"), false);
    EXPECT_EQ(host.Resolved("GetMultiStreamEnabled"), false);
    // The getter and setter share this member name, so the getter fails too.
    SimulatedAudio::MakeMemberThrow("EnableSpeakerSwap", "the driver is gone");
    EXPECT_EQ(host.Rejected("GetEnableSpeakerSwap"), "AudioControl.GetEnableSpeakerSwap error: the driver is gone");
}
