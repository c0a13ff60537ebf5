// The equalizer bands, presets and items, and the two equalizer events.
#include "audio/AudioTestHost.h"

using namespace QX::AudioControl;
using namespace QX::AudioControl::Testing;

namespace {
// Drives the equalizer through the module's JavaScript-facing methods against a simulated audio
// system. Each test builds its own host, and all but the opening check of the last one call Init
// first, because that fills the render map. Recorded writes show what reached the component, and
// events show what was announced. Both are drained before a step whose exact output matters, since
// they accumulate until taken.
const Json kBuiltIns = {"None",  "Pop",      "Live",  "Club", "Rock",  "Bass",      "Treble",
                        "Vocal", "Powerful", "Dance", "Soft", "Party", "Classical", "Jazz"};
}  // namespace

TEST(Equalizer, BandsAreWrittenAsGivenAndReadTruncatedTowardZero) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    // Drops whatever Init wrote, so the later list holds only the SetEQ calls.
    TakeWrites();
    EXPECT_EQ(host.Resolved("SetEQ", {"r-spk", 10, 3}), true);  // no band 10: band 0
    EXPECT_EQ(host.Resolved("SetEQ", {"r-spk", -1, 4}), true);  // nor -1
    EXPECT_EQ(host.Resolved("SetEQ", {"r-spk", 9, 99}), true);  // beyond the range: handed on
    EXPECT_EQ(host.Resolved("SetEQ", {"r-spk"}), true);         // missing arguments: band 0 to 0
    auto writes = TakeWrites();
    std::vector<std::pair<std::string, Json>> bands;
    // Only gain writes are compared, in call order, so other writes would not disturb the check.
    for (const auto& w : writes)
        if (w.member.starts_with("RtkRenderEffect.EqGain")) bands.emplace_back(w.member, w.value);
    EXPECT_EQ(bands, (std::vector<std::pair<std::string, Json>>{{"RtkRenderEffect.EqGain0", 3},
                                                                {"RtkRenderEffect.EqGain0", 4},
                                                                {"RtkRenderEffect.EqGain9", 99},
                                                                {"RtkRenderEffect.EqGain0", 0}}));
    // One negative and one positive fraction tell truncation from rounding down: flooring would
    // turn -2.7 into -3, whereas -2 is expected.
    SimulatedAudio::SetDeviceProperty("r-hp", "RtkRenderEffect.EqGain3", -2.7);
    SimulatedAudio::SetDeviceProperty("r-hp", "RtkRenderEffect.EqGain4", 2.7);
    EXPECT_EQ(host.Resolved("GetEQ", {"r-hp"}), (Json{0, 0, 0, -2, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(host.Resolved("GetEQMinMax", {"r-hp"}), (Json{-12, 12}));
    EXPECT_EQ(host.Resolved("ShowEq", {"r-spk"}), true);
    EXPECT_EQ(host.Resolved("ShowEq", {"r-hp"}), false);
}

TEST(Equalizer, PresetsPassThroughAndTheComponentsItemsDecideTheGuardedOperations) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    EXPECT_EQ(host.Resolved("GetEQPresets", {"r-spk"}), kBuiltIns);
    EXPECT_EQ(host.Resolved("GetPresetStatus", {"r-spk"}), (Json{false, true, false}));  // a built-in item
    TakeWrites();
    EXPECT_EQ(host.Resolved("DeleteEQPreset", {"r-spk"}), false);
    EXPECT_EQ(host.Resolved("SaveEQPreset", {"r-spk", "x"}), false);
    EXPECT_EQ(host.Resolved("EditCurrentPreset", {"r-spk", "x"}), false);  // the rename is asked, and refused
    // One write for three calls: delete and save stop at their guards, while the rename reaches
    // the component and is refused there.
    EXPECT_EQ(TakeWrites(), (WriteList{{"r-spk", "RtkRenderEffect.RenameCurrentEqItem", "x"}}));
    // The built-in names occupy indexes 0 to 13, so 14, 15 and -1 name no item, yet each is
    // written unchanged.
    for (int preset : {14, 15, -1}) {
        EXPECT_EQ(host.Resolved("SetEQPreset", {"r-spk", preset}), true);
        EXPECT_EQ(TakeWrites(), (WriteList{{"r-spk", "RtkRenderEffect.EqPreset", preset}}));
    }
    EXPECT_EQ(host.Resolved("GetSelectedPreset", {"r-spk"}), -1);
    EXPECT_EQ(host.Resolved("GetRenderPresetList", {"r-spk"}), (Json{{{"id", "r-spk"}, {"presetIndex", -1}}}));
    EXPECT_EQ(host.Resolved("GetPresetStatus", {"r-spk"}), (Json{false, false, false}));  // no item

    // A new preset is the lowest bands, an unsaved item without a name.
    EXPECT_EQ(host.Resolved("SetEQPreset", {"r-spk", 5}), true);
    EXPECT_EQ(host.Resolved("addNewPreset", {"r-spk"}), true);
    // Only the last write is checked, because selecting preset 5 was recorded before it.
    EXPECT_EQ(TakeWrites().back(), (WriteRecord{"r-spk", "RtkRenderEffect.SetLowestEQ", nullptr}));
    EXPECT_EQ(host.Resolved("GetEQ", {"r-spk"}), (Json{-12, -12, -12, -12, -12, -12, -12, -12, -12, -12}));
    auto names = kBuiltIns;
    names.push_back("");  // the unsaved item's null name
    EXPECT_EQ(host.Resolved("GetEQPresets", {"r-spk"}), names);
    // The unsaved item is appended after the fourteen built-ins and becomes the selection, hence
    // index 14.
    EXPECT_EQ(host.Resolved("GetSelectedPreset", {"r-spk"}), 14);
    EXPECT_EQ(host.Resolved("GetPresetStatus", {"r-spk"}), (Json{true, false, false}));
    EXPECT_EQ(host.Resolved("SaveEQPreset", {"r-spk", "Mine"}), true);
    // Saving flips all three flags: the item is no longer savable, but can now be duplicated and
    // deleted.
    EXPECT_EQ(host.Resolved("GetPresetStatus", {"r-spk"}), (Json{false, true, true}));
    EXPECT_EQ(host.Resolved("EditCurrentPreset", {"r-spk", "Ours"}), true);
    EXPECT_EQ(host.Resolved("DupeEQPreset", {"r-spk"}), true);
    names[14] = "Ours";
    // The duplicate of "Ours" is a further unsaved item without a name, at index 15, and it is
    // selected.
    names.push_back("");
    EXPECT_EQ(host.Resolved("GetEQPresets", {"r-spk"}), names);
    EXPECT_EQ(host.Resolved("GetSelectedPreset", {"r-spk"}), 15);
    EXPECT_EQ(host.Resolved("SetEQPreset", {"r-spk", 14}), true);
    EXPECT_EQ(host.Resolved("DeleteEQPreset", {"r-spk"}), true);
    // Deleting the selected item moves the selection back to preset 0, whose gains are all zero.
    EXPECT_EQ(host.Resolved("GetSelectedPreset", {"r-spk"}), 0);
    EXPECT_EQ(host.Resolved("GetEQ", {"r-spk"}), (Json{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Sixteen items less the deleted one: the fourteen built-ins and the unsaved duplicate remain.
    EXPECT_EQ(host.Resolved("GetEQPresets", {"r-spk"}).size(), 15u);
}

TEST(Equalizer, AnEffectChangeAnnouncesTheWholeEqualizerOfThatDevice) {
    AudioHost host(TwoByTwo());
    host.Resolved("Init");
    // A single band changes, yet the event must carry presets, status and all ten gains, with 3.9
    // truncated to 3.
    SimulatedAudio::SetDeviceProperty("r-hp", "RtkRenderEffect.EqGain1", 3.9);
    EXPECT_EQ(host.TakeEvents(), (Events{{"Capture_Advanced_Equalizer_Changed",
                                          {{"presetList", kBuiltIns},
                                           {"eqPreset", 0},
                                           {"eqPresetStatus", {false, true, false}},
                                           {"equalizer", {0, 3, 0, 0, 0, 0, 0, 0, 0, 0}}}}}));
    // A device that arrives later is subscribed by the list change.
    SimulatedAudio::AddDevice(::Velmo::Platform::Audio::Side::Render, {{"sEndpointId", "r-new"}});
    // Besides discarding events, this waits until the arrival has been handled, so the new device
    // is subscribed before its property changes.
    host.TakeEvents();
    // This property is not part of the payload, which shows that the handler does not filter by
    // property name.
    SimulatedAudio::SetDeviceProperty("r-new", "RtkRenderEffect.GlobalEQUIVisible", true);
    auto events = host.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "Capture_Advanced_Equalizer_Changed");
}

TEST(Equalizer, WithTheEnginesEqualizerOnTheBandsAreTheEngines) {
    auto section = WithEngine(TwoByTwo());
    section["engine"]["EnableEQ"] = true;
    AudioHost host(section);
    host.Resolved("Init");
    host.Resolved("InitSR");
    TakeWrites();
    // The unknown id "nope" shows that the engine path never looks up the endpoint; otherwise
    // these calls would reject.
    EXPECT_EQ(host.Resolved("GetEQMinMax", {"nope"}), (Json{-33, 33}));
    EXPECT_EQ(host.Resolved("SetEQ", {"nope", 2, 5}), true);
    EXPECT_EQ(TakeWrites(), (WriteList{{"EFX", "EQViewModels.2.Value", 5}}));
    EXPECT_EQ(host.Rejected("SetEQ", {"nope", 10, 5}),
              "AudioControl.SetEQ error: The engine has no equalizer band 10.");
    // Reading three times would subscribe three times if repeats were not ignored; the single
    // event expected below rules that out.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host.Resolved("GetEQ", {"nope"}), (Json{0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
    host.TakeEvents();
    SimulatedAudio::SetEngineProperty("EFX", "EQViewModels.0.Value", -4.5);
    // The payload has the equalizer key alone, and -4.5 is truncated to -4.
    EXPECT_EQ(host.TakeEvents(),
              (Events{{"Capture_Advanced_Equalizer_Changed", {{"equalizer", {-4, 0, 5, 0, 0, 0, 0, 0, 0, 0}}}}}));
    // Presets stay the Realtek effect's.
    EXPECT_EQ(host.Rejected("GetEQPresets", {"nope"}),
              "AudioControl.GetEQPresets error: The given key 'nope' was not present in the dictionary.");
}

TEST(Equalizer, EndpointsOutsideTheRenderMapReject) {
    AudioHost host(TwoByTwo());
    EXPECT_EQ(host.Rejected("ShowEq", {"r-spk"}),  // before "Init" the map is empty
              "AudioControl.ShowEq error: The given key 'r-spk' was not present in the dictionary.");
    host.Resolved("Init");
    // A capture endpoint that does exist is still rejected, because only render devices are looked
    // up.
    EXPECT_EQ(host.Rejected("ShowEq", {"c-mic"}),
              "AudioControl.ShowEq error: The given key 'c-mic' was not present in the dictionary.");
    // The call uses the name "addNewPreset", while the error text carries "AddNewPreset".
    EXPECT_EQ(host.Rejected("addNewPreset", {"nope"}),
              "AudioControl.AddNewPreset error: The given key 'nope' was not present in the dictionary.");
}
