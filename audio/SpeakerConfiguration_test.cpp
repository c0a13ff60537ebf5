// Speaker records, switches, distances and trims, the restore, and the three speaker events.
#include "audio/AudioTestHost.h"

using namespace QX::AudioControl;
using namespace QX::AudioControl::Testing;

namespace {
// The speakers with three layouts, a room in metres and two offered switches.
Json Speakers() {
    auto section = TwoByTwo();
    auto& spk = section["render"][0];
    // Three channel counts, of which index 1, selected on the next line, is the layout with 6
    // channels.
    spk["SupportChannelConfigureItemList"] = {2, 6, 8};
    spk["SupportChannelConfigureItemSelectedIndex"] = 1;
    spk["IsChannelConfigureEnabled"] = true;
    // Switches left out here read as false and texts as "". OptionCenterSpeakerEnable is set
    // without its Visible partner, which gives the tests a switch that is on but not offered.
    spk["SpeakerConfigure"] = ::Velmo::Platform::ParseJson(R"({
      "FullRangeFrontSpeakerVisible": true, "OptionCenterSpeakerEnable": true, "RoomCorrectionVisible": true,
      "PlayingSpeaker": 2,
      "RoomSetting": {"IsScaleUnitMeter": true, "SpkDistance0": "2.5", "SpkTrim3": "-1"}})");
    // The second device offers a single layout of 3 channels, a count for which LayoutName has no
    // name.
    section["render"][1]["SupportChannelConfigureItemList"] = {3};
    return section;
}
}  // namespace

TEST(SpeakerConfiguration, TheDefaultDeviceGivesOneRecordPerLayout) {
    AudioHost host(Speakers());
    auto records = host.Resolved("SpeakerConfigurationDeviceList");
    ASSERT_EQ(records.size(), 3u);
    // The order of the keys is checked as well as their presence. "spkDistance3" is missing while
    // "spkTrim3" is there, because the subwoofer has a trim but no distance.
    EXPECT_EQ(Keys(records[0]), (std::vector<std::string>{"speakerConfigureName",
                                                          "sEndpointId",
                                                          "isChannelConfigureEnabled",
                                                          "nChItemSel",
                                                          "currentChannelCount",
                                                          "playingSpeaker",
                                                          "fullRangeSpeakerVisible",
                                                          "fullRangeFrontSpeakerVisible",
                                                          "fullRangeFrontSpeakerEnable",
                                                          "fullRangeSurroundSpeakerVisible",
                                                          "fullRangeSurroundSpeakerEnable",
                                                          "optionCenterSpeakerEnable",
                                                          "optionCenterSpeakerVisible",
                                                          "optionRearSpeakerEnable",
                                                          "optionRearSpeakerVisible",
                                                          "optionSideSpeakerEnable",
                                                          "optionSideSpeakerVisible",
                                                          "optionSubwooferSpeakerEnable",
                                                          "optionSubwooferSpeakerVisible",
                                                          "roomCorrectionVisible",
                                                          "roomCorrectionEnable",
                                                          "isUseFeet",
                                                          "spkDistance0",
                                                          "spkDistance1",
                                                          "spkDistance2",
                                                          "spkDistance4",
                                                          "spkDistance5",
                                                          "spkDistance6",
                                                          "spkDistance7",
                                                          "spkTrim0",
                                                          "spkTrim1",
                                                          "spkTrim2",
                                                          "spkTrim3",
                                                          "spkTrim4",
                                                          "spkTrim5",
                                                          "spkTrim6",
                                                          "spkTrim7"}));
    // Name and count are collected in pairs, so a name attached to the wrong layout fails: 6
    // channels must be "5.1 Speaker".
    std::vector<std::pair<std::string, int>> layouts;
    for (const auto& r : records) layouts.emplace_back(r["speakerConfigureName"], r["currentChannelCount"]);
    EXPECT_EQ(layouts,
              (std::vector<std::pair<std::string, int>>{{"Stereo", 2}, {"5.1 Speaker", 6}, {"7.1 Speaker", 8}}));
    // The record in the middle stands for all three: the values checked below belong to the device
    // and do not depend on the layout.
    const auto& r = records[1];
    EXPECT_EQ(r["sEndpointId"], "r-spk");
    EXPECT_EQ(r["nChItemSel"], 1);
    EXPECT_EQ(r["playingSpeaker"], 2);
    EXPECT_EQ(r["optionCenterSpeakerEnable"], true);
    EXPECT_EQ(r["isUseFeet"], true);  // the room is in metres
    EXPECT_EQ(r["spkDistance0"], "2.5");
    EXPECT_EQ(r["spkDistance1"], "");  // null texts arrive as ""
    EXPECT_EQ(r["spkTrim3"], "-1");

    // A layout without a name gives a record without the key.
    SimulatedAudio::SetDeviceProperty("r-hp", "IsDefaultDevice", true);
    // r-hp now supplies the only record, so the three layouts of r-spk must have disappeared
    // together with its default role.
    records = host.Resolved("SpeakerConfigurationDeviceList");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].contains("speakerConfigureName"));
    EXPECT_EQ(records[0]["currentChannelCount"], 3);
}

TEST(SpeakerConfiguration, WithoutADefaultDeviceTheListIsEmptyButEveryDeviceIsSubscribed) {
    auto section = Speakers();
    // No render device is the default any more, so the listing finds nothing to record but still
    // passes over each device.
    section["render"][0]["IsDefaultDevice"] = false;
    AudioHost host(section);
    EXPECT_EQ(host.Resolved("SpeakerConfigurationDeviceList"), Json::array());
    // r-hp was never the default and this test does not call Init, so the event below rests on the
    // subscription made by the listing.
    SimulatedAudio::SetDeviceProperty("r-hp", "SpeakerConfigure.OptionRearSpeakerEnable", true);
    auto events = host.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "Speaker_Config_Enable_Changed");
    EXPECT_EQ(events[0].second["optionRearSpeakerEnable"], true);
    EXPECT_EQ(events[0].second["id"], "r-hp");
}

TEST(SpeakerConfiguration, SwitchesAreWrittenOnlyWhenNamedExactlyAndOffered) {
    AudioHost host(Speakers());
    host.Resolved("Init");
    // Writes made during Init are dropped, since the loop below counts writes per case.
    TakeWrites();
    struct Case {
        const char* name;
        bool written;
    };
    // The center switch is already on in the fixture, but it is not visible, and the gate asks for
    // visibility. "SpkDistance0" is a real property, just not one that SetSpeakerEnable accepts.
    for (const auto& c :
         {Case{"OptionCenterSpeakerEnable", false},  // not offered
          Case{"optionCenterSpeakerEnable", false},  // not this name
          Case{"FullRangeFrontSpeakerEnable", true}, Case{"RoomCorrectionEnable", true}, Case{"SpkDistance0", false}}) {
        // The answer and the number of writes must agree: true goes with exactly one write, false
        // with none. The name is printed on failure to show which case broke.
        EXPECT_EQ(host.Resolved("SetSpeakerEnable", {"r-spk", c.name, true}), c.written) << c.name;
        EXPECT_EQ(TakeWrites().size(), c.written ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(host.Resolved("SetSpeakerEnable", {"r-hp", "RoomCorrectionEnable", true}), false);  // not offered there
    EXPECT_EQ(host.Resolved("SetSpeakerDistance", {"r-spk", "SpkDistance3", "1"}), false);  // the subwoofer has none
    // Speaker 4 has a distance, so the lower-case first letter is the sole reason for this
    // refusal.
    EXPECT_EQ(host.Resolved("SetSpeakerDistance", {"r-spk", "spkDistance4", "1"}), false);
    EXPECT_EQ(host.Resolved("SetSpeakerDistance", {"r-spk", "SpkDistance4", "3.75"}), true);
    EXPECT_EQ(host.Resolved("SetSpeakerTrim", {"r-spk", 2, -3}), true);
    EXPECT_EQ(host.Resolved("SetSpeakerTrim", {"r-spk", 9, 4}), true);  // no such speaker: nothing changes
    // 7 is outside the three layouts of the fixture and is passed on all the same, as the last
    // write below shows.
    EXPECT_EQ(host.Resolved("SetSupportChannelConfigureItemSelectedIndex", {"r-spk", 7}), true);
    // Four writes for the calls since the loop: the three refused ones left no trace, and each
    // trim is one call that carries speaker and value together.
    EXPECT_EQ(TakeWrites(),
              (WriteList{{"r-spk", "SpeakerConfigure.RoomSetting.SpkDistance4", "3.75"},
                         {"r-spk", "SpeakerConfigure.RoomSetting.AdjustSpeakerTrim", {{"speaker", 2}, {"trim", -3}}},
                         {"r-spk", "SpeakerConfigure.RoomSetting.AdjustSpeakerTrim", {{"speaker", 9}, {"trim", 4}}},
                         {"r-spk", "SupportChannelConfigureItemSelectedIndex", 7}}));
    // The trim went in as the number -3 and is read back as the text "-3", the form in which the
    // records carry trims and distances.
    auto record = host.Resolved("SpeakerConfigurationDeviceList")[0];
    EXPECT_EQ(record["spkTrim2"], "-3");
    EXPECT_EQ(record["spkDistance4"], "3.75");
    // An unknown endpoint rejects, unlike an unknown speaker index, because the device lookup
    // comes before the trim call.
    EXPECT_EQ(host.Rejected("SetSpeakerTrim", {"nope", 1, 1}),
              "AudioControl.SetSpeakerTrim error: The given key 'nope' was not present in the dictionary.");

    // The restore brings back the profile's speaker and room settings.
    EXPECT_EQ(host.Resolved("RestoreDefaultSpeakerConfiguration"), true);
    // The record is a snapshot, so it has to be fetched again to see the restore. The fixture sets
    // neither trim 2 nor distance 4, hence the empty texts.
    record = host.Resolved("SpeakerConfigurationDeviceList")[0];
    EXPECT_EQ(record["spkTrim2"], "");
    EXPECT_EQ(record["spkDistance4"], "");
    EXPECT_EQ(record["fullRangeFrontSpeakerEnable"], false);
    EXPECT_EQ(record["roomCorrectionEnable"], false);
    EXPECT_EQ(record["nChItemSel"], 7);  // the layout choice is the device's, not the configuration's
}

TEST(SpeakerConfiguration, ChannelConfigurationAndSupportComeFromTheDefaultDeviceAndTheSkin) {
    auto section = Speakers();
    // The skin's flag is given at the top level of the section, beside the devices, since it
    // belongs to no endpoint.
    section["Skin"] = {{"IsQxConsumerDt", true}};
    AudioHost host(section);
    EXPECT_EQ(host.Resolved("IsChannelConfigureEnabled"), true);
    EXPECT_EQ(host.Resolved("IsSpeakerConfigureSupported"), true);
    SimulatedAudio::SetDeviceProperty("r-spk", "IsDefaultDevice", false);  // no default: position -1
    // The position in the message is the platform's own value, -1, caught by the range check
    // before the device list is indexed.
    EXPECT_EQ(host.Rejected("IsChannelConfigureEnabled"),
              "AudioControl.IsChannelConfigureEnabled error: Position -1 is outside the device list.");
}

TEST(SpeakerConfiguration, EachChangeIsAnnouncedOnceByTheHandlerOfItsName) {
    AudioHost host(Speakers());
    host.Resolved("Init");
    // Init and three listings give several chances to subscribe the same device; each change below
    // must still arrive once.
    for (int i = 0; i < 3; ++i) host.Resolved("SpeakerConfigurationDeviceList");
    host.TakeEvents();
    // The change comes from the simulated device and not from SetSpeakerEnable, so it goes through
    // although the side speaker is not offered.
    SimulatedAudio::SetDeviceProperty("r-spk", "SpeakerConfigure.OptionSideSpeakerEnable", true);
    auto events = host.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "Speaker_Config_Enable_Changed");
    // The payload has the same switches in the same order as a record, with "id" after them.
    EXPECT_EQ(Keys(events[0].second),
              (std::vector<std::string>{
                  "fullRangeSpeakerVisible", "fullRangeFrontSpeakerVisible", "fullRangeFrontSpeakerEnable",
                  "fullRangeSurroundSpeakerVisible", "fullRangeSurroundSpeakerEnable", "optionCenterSpeakerEnable",
                  "optionCenterSpeakerVisible", "optionRearSpeakerEnable", "optionRearSpeakerVisible",
                  "optionSideSpeakerEnable", "optionSideSpeakerVisible", "optionSubwooferSpeakerEnable",
                  "optionSubwooferSpeakerVisible", "id"}));
    EXPECT_EQ(events[0].second["optionSideSpeakerEnable"], true);

    // RoomCorrectionEnable turns on and PlayingSpeaker goes from 2 to 5, so these are real
    // changes; no handler lists their names. PlayingSpeaker needs a number, the others take true.
    for (const char* quiet : {"RoomSetting.RoomCorrectionEnable", "RoomSetting.IsScaleUnitMeter", "PlayingSpeaker",
                              "RoomCorrectionVisible"})
        SimulatedAudio::SetDeviceProperty("r-spk", std::string("SpeakerConfigure.") + quiet,
                                          std::string(quiet) == "PlayingSpeaker" ? Json(5) : Json(true));
    EXPECT_TRUE(host.TakeEvents().empty());

    SimulatedAudio::SetDeviceProperty("r-spk", "SpeakerConfigure.RoomSetting.SpkTrim3", "2");
    events = host.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "Speaker_Config_Trim_Changed");
    // All eight trims are sent although one changed. Trim 3 was "-1" in the fixture and shows the
    // new "2", so the payload is read after the change.
    EXPECT_EQ(events[0].second, (Json{{"spkTrim0", ""},
                                      {"spkTrim1", ""},
                                      {"spkTrim2", ""},
                                      {"spkTrim3", "2"},
                                      {"spkTrim4", ""},
                                      {"spkTrim5", ""},
                                      {"spkTrim6", ""},
                                      {"spkTrim7", ""},
                                      {"id", "r-spk"}}));

    SimulatedAudio::SetDeviceProperty("r-spk", "SpeakerConfigure.RoomSetting.SpkDistance7", "4");
    events = host.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "Speaker_Config_Distance_Changed");
    // Seven distances and the id, without "spkDistance3", exactly as in the records.
    EXPECT_EQ(Keys(events[0].second),
              (std::vector<std::string>{"spkDistance0", "spkDistance1", "spkDistance2", "spkDistance4", "spkDistance5",
                                        "spkDistance6", "spkDistance7", "id"}));
    EXPECT_EQ(events[0].second["spkDistance7"], "4");
}

// A handler whose work cannot be posted (here: a module no host has initialized) writes the failure to the
// console and returns to the core normally.
TEST(SpeakerConfiguration, AHandlerThatCannotPostWritesItsFailureToTheConsole) {
    ::Velmo::Testing::AudioScope audio(Speakers());
    // Made with make_shared because the handlers call shared_from_this, which needs an owning
    // shared pointer.
    auto module = std::make_shared<AudioModule>();
    auto speakers = ::Velmo::Platform::Audio::RtkAudioCore::RAudioCore::Current()->MMPlatform()->RenderDeviceList()[0];
    // Capturing has to start before the handlers run, since they write to the console during the
    // call itself.
    testing::internal::CaptureStderr();
    // Each name is one its handler would announce, but that is not tested here: posting fails
    // before the name filter gets to run.
    module->SpeakerConfigEnablehandler("OptionCenterSpeakerEnable", speakers);
    module->SpeakerConfigDistanceHandler("SpkDistance0", speakers);
    module->SpeakerConfigTrimHandler("SpkTrim0", speakers);
    // One line per handler in the order of the calls, each beginning with the handler's name, so
    // no failure stopped the calls after it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SpeakerConfigEnablehandler error: The React context is not set.\n"
              "SpeakerConfigDistanceHandler error: The React context is not set.\n"
              "SpeakerConfigTrimHandler error: The React context is not set.\n");
}
