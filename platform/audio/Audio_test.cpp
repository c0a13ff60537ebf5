/*
 * Exercises the simulated audio core, the DTS component, the sound-effects engine and the
 * endpoint-volume interface from two sides: as the module, through the objects' own setters and
 * calls, and as the driver, through SimulatedAudio's control calls. Most tests install a system
 * for their duration with an AudioScope built from a JSON section, then fetch objects from the
 * process's current system, so the scope has to come before any lookup. Notifications arrive on
 * another thread, so a test drains them with WaitIdle before it looks at what was collected.
 * Results are judged by member values, by the order of notifications and by the record of module
 * writes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "platform/audio/CoreAudio.h"
#include "platform/audio/DTSApo4xWinRTComponent.h"
#include "platform/audio/RtkAudioCore.h"
#include "platform/audio/SECOMNUW.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/etw/EventProvider.h"
#include "platform/json/MachineProfile.h"
#include "testing/AudioScope.h"
#include "testing/TestSupport.h"

using namespace Velmo::Platform;
using namespace Velmo::Platform::Audio;
using namespace Velmo::Platform::Audio::RtkAudioCore;
namespace DTS = Velmo::Platform::Audio::DTSApo4xWinRTComponent;
using Velmo::Testing::AudioScope;

namespace {

// The devices differ on purpose. Two share the name "Headphones", which shows whether sorting is
// stable; "r-null" has an id and nothing else, which shows the defaults; "r-spk" alone has
// dtsSupported. The default communications device, "r-hp2", has no SwdMMDevApiId, and the
// CoreAudio test relies on that. The DTS modes mix names and a number, since both forms are
// accepted. Changing an entry here moves indexes and expected lists in many tests.
Json Section() {
    return ParseJson(R"({
      "driverVersion": "6.0.9600.1",
      "platform": {"MasterVolume": 40.5, "SupportSpeakerSwap": true},
      "render": [
        {"Name": "Speakers", "sEndpointId": "r-spk", "SwdMMDevApiId": "swd-spk", "Volume": 40,
         "IsDefaultDevice": true, "dtsSupported": true, "RtkRenderEffect": {"GlobalEQUIVisible": true}},
        {"Name": "Headphones", "sEndpointId": "r-hp", "Volume": 30},
        {"sEndpointId": "r-null"},
        {"Name": "Headphones", "sEndpointId": "r-hp2", "IsDefaultCommunicationDevice": true}],
      "capture": [
        {"Name": "Microphone", "sEndpointId": "c-mic", "IsDefaultDevice": true}],
      "dts": {"modes": ["APO4_Movie", 0, "APO4_Off"], "controls": {"74": 5, "35": 2}}
    })");
}

// Keeps list order, so a comparison checks order as well as content. A null id becomes "<null>"
// instead of failing.
std::vector<std::string> Ids(const DeviceList& list) {
    std::vector<std::string> ids;
    for (const auto& d : list) ids.push_back(d->sEndpointId().value_or("<null>"));
    return ids;
}

// Asks for the current system on each call, so it follows a change of AudioScope; a pointer kept
// from an earlier scope would not.
std::shared_ptr<RMMPlatform> Platform() { return RAudioCore::Current()->MMPlatform(); }

// Looks through render and capture devices alike and returns the first match.
std::shared_ptr<RAudioDevice> Device(const std::string& id) {
    for (const auto& d : Platform()->AudioDeviceList())
        if (d->sEndpointId() == id) return d;
    // Throwing here makes a mistyped id end the test with its name, where a null pointer would
    // crash at the first use.
    throw std::runtime_error("no device " + id);
}

// Records the notifications of objects as "<label>:<member>", with the thread they arrived on.
struct Recorder {
    // Guards both vectors: handlers append on the notifier thread while the test reads on its own.
    std::mutex mutex;
    std::vector<std::string> seen;
    std::vector<std::thread::id> threads;
    // The handler keeps a pointer to this recorder and a copy of the label, so the recorder has to
    // outlive the last delivery, while the label may be a temporary.
    void Watch(AudioObject& object, std::string label) {
        object.PropertyChanged().Add([this, label](const std::string& member) {
            std::lock_guard lock(mutex);
            seen.push_back(label + ":" + member);
            threads.push_back(std::this_thread::get_id());
        });
    }
    // The wait comes before the lock. Handlers need the same mutex to finish, so waiting for them
    // while holding it would deadlock.
    std::vector<std::string> Seen() {
        SimulatedAudio::WaitIdle();
        std::lock_guard lock(mutex);
        return seen;
    }
};

}  // namespace

TEST(AudioProfile, ListsKeepTheProfileOrderAndSortByNameOrdinalStable) {
    AudioScope scope(Section());
    RAudioCore::Init();
    EXPECT_TRUE(RAudioCore::ConnectToRpc());
    auto p = Platform();
    EXPECT_EQ(Ids(p->RenderDeviceList()), (std::vector<std::string>{"r-spk", "r-hp", "r-null", "r-hp2"}));
    // The nameless device sorts first, the two "Headphones" stay in profile order (r-hp before
    // r-hp2), and "Speakers" comes last.
    EXPECT_EQ(Ids(p->SortedRenderDeviceList()), (std::vector<std::string>{"r-null", "r-hp", "r-hp2", "r-spk"}));
    // The combined list puts the render devices before the capture devices.
    EXPECT_EQ(Ids(p->AudioDeviceList()), (std::vector<std::string>{"r-spk", "r-hp", "r-null", "r-hp2", "c-mic"}));
    EXPECT_EQ(p->DefaultRenderDeviceIndex(), 0);
    EXPECT_EQ(p->DefaultCaptureDeviceIndex(), 0);
    EXPECT_FLOAT_EQ(p->MasterVolume(), 40.5f);
    EXPECT_TRUE(p->SupportSpeakerSwap());
    EXPECT_FALSE(p->MasterMute());
    EXPECT_EQ(RAudioCore::Current()->DriverInformation()->DriverVersion(), "6.0.9600.1");

    auto spk = Device("r-spk");
    EXPECT_EQ(spk->Name(), "Speakers");
    EXPECT_EQ(spk->SwdMMDevApiId(), "swd-spk");
    EXPECT_FLOAT_EQ(spk->Volume(), 40.0f);
    EXPECT_TRUE(spk->RtkRenderEffect()->GlobalEQUIVisible());
    // A sub-object leads back to the very device it belongs to: the same object is expected, not
    // an equal copy.
    EXPECT_EQ(spk->SpeakerConfigure()->AD(), spk);
    auto bare = Device("r-null");  // members left out are null, 0 or false
    EXPECT_FALSE(bare->Name());
    EXPECT_FALSE(bare->SwdMMDevApiId());
    EXPECT_EQ(bare->Volume(), 0.0f);
    EXPECT_FALSE(bare->IsPlugged());
    EXPECT_FALSE(bare->RtkRenderEffect()->GlobalEQUIVisible());
}

TEST(AudioProfile, WithoutAnAudioSectionTheCoreCannotConnectAndDtsIsAbsent) {
    Velmo::Testing::TempDir dir;
    // The stream that writes this path is a temporary, destroyed at the end of its statement, so
    // the text is flushed and the file closed before the profile is read.
    auto path = dir.Path() / "profile.json";
    { std::ofstream(path) << R"({"devices": []})"; }
    Velmo::Testing::EnvVar env(MachineProfileVariable, path.string());
    // A system made by an earlier test would otherwise stay current, and the profile named by the
    // variable would not be read.
    SimulatedAudio::UnloadForTesting();
    RAudioCore::Init();
    EXPECT_FALSE(RAudioCore::ConnectToRpc());
    EXPECT_TRUE(Platform()->RenderDeviceList().empty());
    EXPECT_THROW(DTS::DtsRpcInterface(), DTS::ComponentNotInstalled);
    EXPECT_THROW(DTS::Realtek_API(), DTS::ComponentNotInstalled);
    // Drops the system made from the temporary profile, so that later tests do not inherit one
    // without audio.
    SimulatedAudio::UnloadForTesting();
}

// Each case pairs a section with the full text of its error. The cases cover wrong types, unknown
// members at several depths (named by their dotted path), and the parsing of the DTS, Skin and
// engine parts.
TEST(AudioProfile, MalformedSectionsAreRefusedNamingTheMember) {
    struct Case {
        const char* section;
        const char* message;
    };
    for (const auto& c : std::vector<Case>{
             {R"([])", "The machine profile's \"audio\" is not an object."},
             {R"({"speakers": []})", "Unknown member \"speakers\" of the machine profile's \"audio\"."},
             {R"({"render": [{"Volume": "loud"}]})", "The audio member \"Volume\" takes a number."},
             {R"({"render": [{"Colour": 1}]})", "Unknown member \"Colour\" of an audio device."},
             {R"({"render": [{"RtkRenderEffect": {"Bass": 1}}]})",
              "Unknown member \"RtkRenderEffect.Bass\" of an audio device."},
             {R"({"capture": {}})", "The audio profile's \"capture\" is not an array of devices."},
             {R"({"dts": {"modes": [8]}})", "The audio profile's DTS mode 8 is not an operating mode."},
             {R"({"dts": {"controls": {"93": 1}}})",
              "The audio profile's DTS control \"93\" is not a control number with a 32-bit integer value."},
             {R"({"render": [{"SupportChannelConfigureItemList": [2, "six"]}]})",
              "The audio member \"SupportChannelConfigureItemList\" takes an array of 32-bit integers."},
             {R"({"render": [{"SpeakerConfigure": {"RoomSetting": {"SpkDistance3": "1"}}}]})",
              "Unknown member \"SpeakerConfigure.RoomSetting.SpkDistance3\" of an audio device."},
             {R"({"Skin": {"IsQxConsumerDt": 1}})", "The audio member \"IsQxConsumerDt\" takes a boolean."},
             {R"({"engine": []})", "The audio profile's \"engine\" is not an object."},
             {R"({"engine": {"UserParams": [1, "x"]}})",
              "The audio engine's \"UserParams\" is not an array of numbers."},
             {R"({"engine": {"EngineName": {"SFX": 1}}})",
              "The audio engine's \"EngineName\" is not an object of texts."},
             {R"({"engine": {"ContentTypes": "Movie"}})",
              "The audio member \"engine.ContentTypes\" takes an array of texts or nulls."},
             {R"({"engine": {"Volume": 1}})", "Unknown member \"Volume\" of the audio profile's \"engine\"."},
         }) {
        try {
            SimulatedAudio::ResetForTesting(ParseJson(c.section));
            // Reached only when the section was accepted. An exception of another type is not
            // caught below and fails the test by itself.
            ADD_FAILURE() << c.section;
        } catch (const std::invalid_argument& e) {
            // The whole text is compared, so rewording an error in the loader means changing its
            // case here.
            EXPECT_STREQ(e.what(), c.message) << c.section;
        }
    }
    SimulatedAudio::UnloadForTesting();
}

TEST(AudioCore, ChangesNotifyInOrderOnTheNotifierThreadOnlyWhenTheValueChanges) {
    AudioScope scope(Section());
    auto p = Platform();
    auto spk = Device("r-spk");
    auto hp = Device("r-hp");
    Recorder r;
    r.Watch(*p, "platform");
    r.Watch(*spk, "spk");
    r.Watch(*hp, "hp");
    r.Watch(*hp->RtkRenderEffect(), "hp.effect");
    // A handler may read the core: it runs outside the core's lock.
    std::atomic<float> seenVolume{0};
    // The result is atomic because this handler stores it on the notifier thread and the test
    // loads it on its own.
    spk->PropertyChanged().Add([&](const std::string&) { seenVolume = spk->Volume(); });

    SimulatedAudio::SetPlatformProperty("MasterVolume", 40.5);  // unchanged: no notification
    SimulatedAudio::SetPlatformProperty("MasterMute", true);
    SimulatedAudio::SetDeviceProperty("r-spk", "Volume", 55);
    SimulatedAudio::SetDeviceProperty("r-hp", "RtkRenderEffect.GlobalEQUIVisible", true);
    SimulatedAudio::SetDeviceProperty("r-hp", "Volume", 31);
    SimulatedAudio::SetDeviceProperty("r-hp", "Mute", true);
    hp->IsDefaultDevice(true);  // the module's write takes the role from the speakers

    // Seen() drains the notifier, so the checks after it can read seenVolume and r.threads without
    // a lock.
    EXPECT_EQ(r.Seen(),
              (std::vector<std::string>{"platform:MasterMute", "spk:Volume", "hp.effect:GlobalEQUIVisible", "hp:Volume",
                                        "hp:Mute", "spk:IsDefaultDevice", "hp:IsDefaultDevice"}));
    // The handler also runs for the later IsDefaultDevice change and reads the volume again, which
    // is still 55.
    EXPECT_EQ(seenVolume.load(), 55.0f);
    for (auto id : r.threads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_FALSE(spk->IsDefaultDevice());
    EXPECT_EQ(p->DefaultRenderDeviceIndex(), 1);
    // Only the module's write is recorded.
    EXPECT_EQ(SimulatedAudio::Writes(), (std::vector<WriteRecord>{{"r-hp", "IsDefaultDevice", true}}));
}

// A list change is announced through TriggerEventFunc, apart from PropertyChanged. The arriving
// headset claims the default role, so the microphone loses it and notifies, giving one member
// notification beside two list changes.
TEST(AudioCore, DeviceArrivalsAndRemovalsAnnounceTheListChange) {
    AudioScope scope(Section());
    auto p = Platform();
    std::atomic<int> changes{0};
    p->EventWarpper().TriggerEventFunc.Add([&] { ++changes; });
    Recorder r;
    r.Watch(*Device("c-mic"), "mic");

    SimulatedAudio::AddDevice(Side::Capture,
                              Json{{"Name", "Headset"}, {"sEndpointId", "c-hs"}, {"IsDefaultDevice", true}});
    SimulatedAudio::RemoveDevice("r-hp");
    // This check has to precede the counter's: Seen() waits for deliveries, and before that the
    // count could still be below 2.
    EXPECT_EQ(r.Seen(), (std::vector<std::string>{"mic:IsDefaultDevice"}));
    EXPECT_EQ(changes.load(), 2);
    EXPECT_EQ(Ids(p->CaptureDeviceList()), (std::vector<std::string>{"c-mic", "c-hs"}));
    // The headset was appended after the microphone, so the default index moves from 0 to 1.
    EXPECT_EQ(p->DefaultCaptureDeviceIndex(), 1);
    EXPECT_EQ(Ids(p->RenderDeviceList()), (std::vector<std::string>{"r-spk", "r-null", "r-hp2"}));

    // The device is already gone, so a second removal is an error and not a no-op.
    EXPECT_THROW(SimulatedAudio::RemoveDevice("r-hp"), std::invalid_argument);
    EXPECT_THROW(SimulatedAudio::SetDeviceProperty("nope", "Volume", 1), std::invalid_argument);
    EXPECT_THROW(SimulatedAudio::SetDeviceProperty("r-spk", "Loudness", 1), std::invalid_argument);
    // Mute takes a boolean, and the number 1 is not converted to true.
    EXPECT_THROW(SimulatedAudio::SetDeviceProperty("r-spk", "Mute", 1), std::invalid_argument);
    EXPECT_THROW(SimulatedAudio::AddDevice(Side::Render, Json::array()), std::invalid_argument);
}

// Members are named as on a device, with a dotted path for one of a sub-object. The failure
// carries the given message and reaches reads and writes, while another member, Mute, still
// answers.
TEST(AudioCore, AMemberMadeToThrowFailsItsReadsAndWrites) {
    AudioScope scope(Section());
    auto spk = Device("r-spk");
    SimulatedAudio::MakeMemberThrow("Volume", "driver busy");
    SimulatedAudio::MakeMemberThrow("RtkRenderEffect.GlobalEQUIVisible", "effect gone");
    try {
        (void)spk->Volume();
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "driver busy");
    }
    EXPECT_THROW(spk->Volume(12), std::runtime_error);
    EXPECT_THROW((void)spk->RtkRenderEffect()->GlobalEQUIVisible(), std::runtime_error);
    EXPECT_FALSE(spk->Mute());
    SimulatedAudio::ClearThrowingMembers();
    // Still the profile's 40: the refused write of 12 left no trace behind.
    EXPECT_EQ(spk->Volume(), 40.0f);
}

// The second scope has a device with the same id, yet the kept object must not find it: an object
// is tied to the system that made it and not to its id.
TEST(AudioCore, ObjectsOfAReplacedSystemFailInsteadOfTouchingIt) {
    std::shared_ptr<RAudioDevice> kept;
    {
        AudioScope scope(Section());
        kept = Device("r-spk");
    }
    AudioScope other(Section());
    EXPECT_THROW((void)kept->Volume(), std::runtime_error);
}

// The session is opened before the scope, so anything traced while the system is set up would also
// be counted. Exactly one event is expected, which shows that loading the profile emits none.
TEST(AudioCore, ModuleWritesAreTraced) {
    Etw::TraceSession session;
    session.EnableProvider("Velmo-Platform-Audio");
    AudioScope scope(Section());
    Platform()->MasterVolume(12.5f);
    auto events = session.EventsOf("Velmo-Platform-Audio");
    // An assertion and not an expectation, because the next line indexes the list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, (Json{{"object", "MMPlatform"}, {"member", "MasterVolume"}, {"value", 12.5}}));
}

// Threads 1 and 3 write "r-spk", threads 0 and 2 write "r-hp", and each sorts the list between
// writes so that reads meet changes. The handler reads the current volume instead of counting
// events, since the number of notifications depends on how the threads interleave: when both
// writers set the same value in a row, the second raises none. What must hold is that the last
// notification comes after the last change and so reads the final value.
TEST(AudioCore, ConcurrentWritesAndReadsAreSafeAndTheLastNotificationSeesTheFinalValue) {
    AudioScope scope(Section());
    auto spk = Device("r-spk");
    std::mutex m;
    std::vector<float> volumes;
    spk->PropertyChanged().Add([&](const std::string& member) {
        if (member != "Volume") return;
        std::lock_guard lock(m);
        volumes.push_back(spk->Volume());
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 1; i <= 50; ++i) {
                SimulatedAudio::SetDeviceProperty(t % 2 ? "r-spk" : "r-hp", "Volume", i);
                (void)Platform()->SortedRenderDeviceList();
            }
        });
    for (auto& t : threads) t.join();
    // Joining the writers is not enough, as their notifications may still be queued. The wait also
    // has to come before m is locked, because the handler takes m.
    SimulatedAudio::WaitIdle();
    std::lock_guard lock(m);
    EXPECT_FALSE(volumes.empty());
    EXPECT_EQ(spk->Volume(), volumes.back());
}

// Follows one client as it binds to endpoints in turn. Values are stored with the endpoint, so
// rebinding shows other values without losing the earlier ones, and the SimulatedAudio calls can
// read an endpoint that the client is not bound to.
TEST(DtsComponent, ControlsAndModesBelongToTheBoundEndpoint) {
    AudioScope scope(Section());
    DTS::DtsRpcInterface client;
    EXPECT_FALSE(client.ConnectionInitialized());
    // Without a connection there is no endpoint to read from, so even a valid control throws.
    EXPECT_THROW(client.GetControlValue(DTS::ControlsEnum::EFX_Eagle_TBHDX_Bass_Level), std::runtime_error);

    EXPECT_TRUE(client.InitializeConnection());  // the default render endpoint
    EXPECT_TRUE(client.ConnectionInitialized());
    EXPECT_EQ(client.GetControlValue(DTS::ControlsEnum::EFX_Eagle_TBHDX_Bass_Level), 5);  // from the profile
    // The profile gives this control no value, so it starts at 0.
    EXPECT_EQ(client.GetControlValue(DTS::ControlsEnum::EFX_Eagle_Treble_Level), 0);
    // NumControls marks the end of the range and is not itself a control.
    EXPECT_THROW(client.GetControlValue(DTS::ControlsEnum::NumControls), std::out_of_range);
    client.SetControlValue(DTS::ControlsEnum::EFX_Eagle_Treble_Level, -7);
    DTS::OperatingModeEnum mode{};
    client.GetOperatingMode(mode);
    EXPECT_EQ(mode, DTS::OperatingModeEnum::APO4_Movie);          // the first listed mode
    client.SetOperatingMode(DTS::OperatingModeEnum::APO4_Game1);  // not listed: not adopted
    client.GetOperatingMode(mode);
    EXPECT_EQ(mode, DTS::OperatingModeEnum::APO4_Movie);
    client.SetOperatingMode(DTS::OperatingModeEnum::APO4_Off);
    client.GetOperatingMode(mode);
    EXPECT_EQ(mode, DTS::OperatingModeEnum::APO4_Off);

    EXPECT_FALSE(client.InitializeConnection(std::string("c-mic")));  // not a render endpoint: binding kept
    EXPECT_TRUE(client.InitializeConnection(std::string("r-hp")));
    // Reads 0 here although -7 was set above, because the client is now bound to "r-hp". The next
    // line finds the -7 still kept for "r-spk", where 78 is the number of the treble control.
    EXPECT_EQ(client.GetControlValue(DTS::ControlsEnum::EFX_Eagle_Treble_Level), 0);
    EXPECT_EQ(SimulatedAudio::DtsControl("r-spk", 78), -7);
    client.TerminateConnection();
    EXPECT_FALSE(client.ConnectionInitialized());

    client.InitializeConnection(std::string("r-spk"));
    // The treble control has no profile value, so its -7 goes back to 0. The mode, left at
    // APO4_Off above, is expected to read 1.
    client.ResetToFactoryDefaults();
    EXPECT_EQ(SimulatedAudio::DtsControl("r-spk", 78), 0);
    EXPECT_EQ(SimulatedAudio::DtsOperatingMode("r-spk"), 1);
    // Index 1, so exactly one record comes before the first SetControlValue. The arguments are
    // recorded by number, not by the control's name.
    EXPECT_EQ(SimulatedAudio::Writes().at(1),
              (WriteRecord{"r-spk", "SetControlValue", {{"control", 78}, {"value", -7}}}));
}

// The returned status and the flag are separate answers: "r-hp" gives status 0, meaning the
// question was answered, with supported false. An endpoint that is not a render endpoint, or no
// endpoint, gives an error status instead.
TEST(DtsComponent, SupportAnswersForRenderEndpointsAndScriptedStatuses) {
    AudioScope scope(Section());
    DTS::Realtek_API api;
    bool supported = false;
    EXPECT_EQ(api.IsSupport(std::string("r-spk"), supported), 0);
    EXPECT_TRUE(supported);
    EXPECT_EQ(api.IsSupport(std::string("r-hp"), supported), 0);
    EXPECT_FALSE(supported);
    // The status is a signed 32-bit number and this one has its top bit set, so it is cast to
    // unsigned to compare with the hexadecimal constant.
    EXPECT_EQ(static_cast<std::uint32_t>(api.IsSupport(std::string("c-mic"), supported)), 0x80070490u);
    EXPECT_EQ(static_cast<std::uint32_t>(api.IsSupport(std::nullopt, supported)), 0x80070490u);

    // Each call takes one status from the script: the first returns 5 and leaves supported false,
    // the second returns 0 and gives the profile's answer. After that, calls answer as they did
    // before the script.
    SimulatedAudio::ScriptDtsSupport("r-spk", {5, 0});
    EXPECT_EQ(api.IsSupport(std::string("r-spk"), supported), 5);
    EXPECT_FALSE(supported);
    EXPECT_EQ(api.IsSupport(std::string("r-spk"), supported), 0);
    EXPECT_TRUE(supported);
    EXPECT_EQ(api.IsSupport(std::string("r-spk"), supported), 0);  // the script is used up
}

// The same control operations as above, asked for in JSON. Valid requests change the core; a
// malformed one throws std::invalid_argument with a text that names what is missing or unknown.
TEST(AudioSimulate, BridgeRequestsDriveTheHardware) {
    AudioScope scope(Section());
    EXPECT_EQ(
        SimulatedAudio::Simulate(ParseJson(R"({"audio":"setDevice","id":"r-spk","property":"Volume","value":55})")),
        true);
    EXPECT_EQ(Device("r-spk")->Volume(), 55.0f);
    SimulatedAudio::Simulate(ParseJson(R"({"audio":"setPlatform","property":"MasterMute","value":true})"));
    EXPECT_TRUE(Platform()->MasterMute());
    SimulatedAudio::Simulate(ParseJson(R"({"audio":"addDevice","side":"render","device":{"sEndpointId":"r-new"}})"));
    SimulatedAudio::Simulate(ParseJson(R"({"audio":"removeDevice","id":"r-hp"})"));
    // "r-hp" is gone and the new device stands at the end, so arrivals are appended and the others
    // keep their order.
    EXPECT_EQ(Ids(Platform()->RenderDeviceList()), (std::vector<std::string>{"r-spk", "r-null", "r-hp2", "r-new"}));

    struct Case {
        const char* request;
        const char* message;
    };
    for (const auto& c : std::vector<Case>{
             {R"({"audio":"setDevice","property":"Volume","value":1})",
              "The audio simulation \"setDevice\" needs a text \"id\"."},
             {R"({"audio":"setDevice","id":"r-spk","property":"Volume"})",
              "The audio simulation \"setDevice\" needs a \"value\"."},
             {R"({"audio":"addDevice","side":"left","device":{}})",
              "The audio simulation \"addDevice\" needs a \"side\" of \"render\" or \"capture\"."},
             {R"({"audio":"addDevice","side":"render"})",
              "The audio simulation \"addDevice\" needs an object \"device\"."},
             {R"({"audio":"unplug"})",
              "Unknown audio simulation \"unplug\": expected \"setDevice\", \"setPlatform\", \"setEngine\", "
              "\"addDevice\" or \"removeDevice\"."},
             {R"({"audio":"setEngine","apoType":"EFX","property":"IsPowerOn","value":true})",
              "No sound-effects view model has the APO type \"EFX\"."},
             {R"({"audio":7})", "The audio simulation must be named by a text."},
         }) {
        try {
            SimulatedAudio::Simulate(ParseJson(c.request));
            ADD_FAILURE() << c.request;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message) << c.request;
        }
    }
}

namespace {
// The unsaved equalizer item has a null name, which shows as "<null>" in the comparisons.
std::vector<std::string> Names(const std::vector<Text>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.value_or("<null>"));
    return out;
}
// The bands run from 0 to 9; reading band 10 throws.
std::vector<float> Bands(const RRtkRenderApoEffect& eq) {
    std::vector<float> out;
    for (int b = 0; b < 10; ++b) out.push_back(eq.EqGain(b));
    return out;
}
// The order is savable, dupable, deletable, and the expected vectors below depend on it.
std::vector<bool> Status(const RRtkRenderApoEffect& eq) {
    return {eq.IsCurrentEqItemSavable(), eq.IsCurrentEqItemDupable(), eq.IsCurrentEqItemDeletable()};
}
}  // namespace

// Follows the item list through its states. The 14 built-in items take indexes 0 to 13, so the
// first item of the user's own lands at 14. Changing a band on a built-in item leaves that item
// alone and selects a new, unsaved one; saving gives it a name, after which it can be duplicated
// or deleted but not saved again.
TEST(AudioEqualizer, BandWritesMakeOneUnsavedItemThatSavingNamesAndDeletingRemoves) {
    AudioScope scope(Section());
    auto eq = Device("r-spk")->RtkRenderEffect();
    EXPECT_EQ(eq->EqMinValue(), -12);
    EXPECT_EQ(eq->EqMaxValue(), 12);
    EXPECT_EQ(eq->EqPresetItems().size(), 14u);
    EXPECT_EQ(Status(*eq), (std::vector<bool>{false, true, false}));  // a built-in item: dupable only
    EXPECT_FALSE(eq->RenameCurrentEqItem("x"));
    // The result is a status: 1 here, where a built-in item cannot be saved, and 0 below, where
    // saving succeeds.
    EXPECT_EQ(eq->SaveCurrentEqItem("x", true), 1);

    eq->EqPreset(static_cast<std::int32_t>(eEqPresets::eEqPresetBass));  // selecting loads the item's gains
    EXPECT_EQ(Bands(*eq), (std::vector<float>{6, 6, 5, 3, 1, 0, 0, 0, 0, 0}));
    // Starts the unsaved item at index 14 from the gains of the selected Bass item, which is why
    // its first bands still read 6, 6, 5, 3, 1 later on.
    eq->EqGain(9, 2.5f);
    eq->EqGain(8, 1.0f);  // the same unsaved item
    EXPECT_EQ(eq->EqPreset(), 14);
    EXPECT_EQ(Names(eq->EqPresetItems()).back(), "<null>");
    EXPECT_EQ(eq->EqPresetItems().size(), 15u);
    EXPECT_EQ(Status(*eq), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(eq->SaveCurrentEqItem("Mine", true), 0);
    EXPECT_EQ(Status(*eq), (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(eq->RenameCurrentEqItem("Ours"));
    EXPECT_TRUE(eq->DupeCurrentEqItem());  // an unsaved copy, selected
    EXPECT_EQ(eq->EqPreset(), 15);
    // Sets the ten bands to the minimum, -12. The count stays at 16 because the selected item is
    // already unsaved and is changed in place.
    eq->SetLowestEQ();  // still that unsaved item
    EXPECT_EQ(eq->EqPresetItems().size(), 16u);
    EXPECT_EQ(Bands(*eq), std::vector<float>(10, -12.0f));
    // Selecting the saved item loads its own gains, with the 1 and 2.5 written to bands 8 and 9.
    // Lowering the copy did not reach it.
    eq->EqPreset(14);
    EXPECT_EQ(Bands(*eq), (std::vector<float>{6, 6, 5, 3, 1, 0, 0, 0, 1, 2.5f}));
    // Deleting item 14 selects item 0, which is flat. The unsaved copy moves from index 15 to 14,
    // and 15 items are left.
    eq->DeleteCurrentEqItem();
    EXPECT_EQ(eq->EqPreset(), 0);
    EXPECT_EQ(Bands(*eq), std::vector<float>(10, 0.0f));
    EXPECT_EQ(Names(eq->EqPresetItems()).back(), "<null>");  // the unsaved copy is left
    eq->EqPreset(99);                                        // kept as it is; no item is current
    EXPECT_EQ(eq->EqPreset(), 99);
    EXPECT_EQ(Status(*eq), (std::vector<bool>{false, false, false}));
    EXPECT_THROW(eq->EqGain(10), std::out_of_range);
    // Only the module's writes run the component's logic; the driver's change values as they are.
    SimulatedAudio::SetDeviceProperty("r-spk", "RtkRenderEffect.EqGain0", -2.7);
    // The same write by the module would have made a new item; here the count and the preset stay
    // as they were.
    EXPECT_EQ(eq->EqPresetItems().size(), 15u);
    EXPECT_EQ(eq->EqPreset(), 99);
}

// Speaker trims and distances are texts, so "unset" is null and not "0". The section has to be
// completed before the AudioScope is opened, since the system is built from it there.
TEST(AudioSpeakers, TrimsAreAdjustedAsDecimalTextsAndRestoreSettingsBringsBackTheProfile) {
    auto section = Section();
    section["render"][0]["SpeakerConfigure"] = {{"OptionCenterSpeakerEnable", true},
                                                {"RoomSetting", {{"SpkTrim1", "3"}, {"SpkDistance0", "2.5"}}}};
    section["render"][0]["SupportChannelConfigureItemList"] = {2, 6};
    AudioScope scope(section);
    auto spk = Device("r-spk");
    auto configure = spk->SpeakerConfigure();
    auto room = configure->RoomSetting();
    EXPECT_EQ(spk->SupportChannelConfigureItemList().size(), 2u);
    EXPECT_EQ(spk->SupportChannelConfigureItemList()[1].nChannels, 6);
    // Speaker 3 has no trim in the profile. The adjustment counts it as 0 and stores "-4".
    room->AdjustSpeakerTrim(3, -4);
    // Adjusting a speaker that does not exist is ignored, whereas reading its trim below throws.
    room->AdjustSpeakerTrim(8, 1);  // no such speaker
    room->SpkDistance(0, "1.25");
    configure->OptionCenterSpeakerEnable(false);
    EXPECT_EQ(room->SpkTrim(3), "-4");
    EXPECT_THROW(room->SpkTrim(8), std::out_of_range);
    EXPECT_THROW(room->SpkDistance(3), std::out_of_range);  // the subwoofer has no distance
    RAudioCore::Current()->RestoreSettings();
    // Restoring returns this trim to null, not to "0", because the profile never gave it a value.
    // The objects fetched before the restore are still the live ones and show the restored values.
    EXPECT_EQ(room->SpkTrim(3), std::nullopt);
    EXPECT_EQ(room->SpkTrim(1), "3");
    EXPECT_EQ(room->SpkDistance(0), "2.5");
    EXPECT_TRUE(configure->OptionCenterSpeakerEnable());
    EXPECT_EQ(SimulatedAudio::Writes().back(), (WriteRecord{"Core", "RestoreSettings", nullptr}));
}

// A view model is filled from the profile's "engine", but its engine name depends on the APO type
// and stays null until that is written. The type is also how the driver's side finds the view
// model, so APOType has to be set before SetEngineProperty can reach it.
TEST(AudioEngine, ViewModelsComeFromTheProfilesEngineAndKnowEveryRenderEndpoint) {
    {
        AudioScope none(Section());
        EXPECT_THROW(SECOMNUW::ViewModel(), SECOMNUW::EngineNotInstalled);
    }
    auto section = Section();
    section["engine"] = ParseJson(R"({"IsAPIInitialized": true, "EngineName": {"SFX": "QXIMMA"},
                                      "ContentTypes": ["Music", null], "UserParams": [1.5, 2, 3], "EQ": [4]})");
    AudioScope scope(section);
    // Held by a shared pointer because the system keeps typed view models as weak pointers, and so
    // does not keep them alive.
    auto vm = std::make_shared<SECOMNUW::ViewModel>();
    EXPECT_TRUE(vm->IsAPIInitialized());
    EXPECT_FALSE(vm->IsRPCInitialized());
    EXPECT_EQ(vm->EngineName(), std::nullopt);
    vm->APOType(std::string("SFX"));
    EXPECT_EQ(vm->EngineName(), "QXIMMA");
    EXPECT_EQ(vm->ContentTypes(), (std::vector<Text>{"Music", std::nullopt}));
    auto infos = vm->EndpointInfos();
    // Four render endpoints; the microphone is not among them. It is an assertion because the
    // elements are indexed next.
    ASSERT_EQ(infos.size(), 4u);
    EXPECT_EQ(infos[0]->ID(), "r-spk");
    EXPECT_EQ(vm->EndpointInfos()[0], infos[0]);  // one object per endpoint
    EXPECT_EQ(vm->EndpointInfo(), nullptr);
    vm->EndpointInfo(infos[1]);
    EXPECT_EQ(vm->EndpointInfo(), infos[1]);
    ASSERT_EQ(vm->UserParamViewModels().size(), 3u);
    vm->UserParamViewModels()[0]->Value(-7.25);
    SimulatedAudio::SetEngineProperty("SFX", "EQViewModels.0.Value", 9);
    EXPECT_EQ(vm->EQViewModels()[0]->Value(), 9);
    // Undoes both changes, the module's -7.25 and the driver's 9, and covers the equalizer values
    // as well as the user parameters.
    vm->ResetUserParameters();
    EXPECT_EQ(vm->UserParamViewModels()[0]->Value(), 1.5);
    EXPECT_EQ(vm->EQViewModels()[0]->Value(), 4);
    // The first record is labelled "ViewModel" because the type was not yet set when it was made;
    // later ones carry "SFX". An endpoint is recorded by its id, and the driver's write of 9 is
    // absent.
    EXPECT_EQ(SimulatedAudio::Writes(), (std::vector<WriteRecord>{{"ViewModel", "APOType", "SFX"},
                                                                  {"SFX", "EndpointInfo", "r-hp"},
                                                                  {"SFX", "UserParamViewModels.0.Value", -7.25},
                                                                  {"SFX", "ResetUserParameters", nullptr}}));
    EXPECT_THROW(SimulatedAudio::SetEngineProperty("EFX", "IsPowerOn", true), std::invalid_argument);
    // The profile's "EQ" has one value, so index 0 is the last valid one.
    EXPECT_THROW(SimulatedAudio::SetEngineProperty("SFX", "EQViewModels.1.Value", 1), std::invalid_argument);
}

// Activation is asynchronous: the call returns a status at once, and the object arrives through
// the handler on another thread. The volume object then works on the device itself, scaled from 0
// to 1 where the device uses 0 to 100.
TEST(CoreAudio, TheDefaultRenderDevicesEndpointVolumeIsItsVolumeAndMute) {
    namespace CA = Velmo::Platform::Audio::CoreAudio;
    struct Handler final : CA::IActivateAudioInterfaceCompletionHandler {
        // Carries the result from the completion thread to the test. A promise can be fulfilled
        // once, so the two refused activations must not reach this handler.
        std::promise<std::pair<std::thread::id, std::shared_ptr<CA::IUnknown>>> done;
        CA::HRESULT ActivateCompleted(CA::IActivateAudioInterfaceAsyncOperation* op) override {
            // Starts as a failure, so S_OK afterwards proves that GetActivateResult wrote it.
            CA::HRESULT status = -1;
            std::shared_ptr<CA::IUnknown> object;
            EXPECT_EQ(op->GetActivateResult(&status, &object), CA::S_OK);
            EXPECT_EQ(status, CA::S_OK);
            done.set_value({std::this_thread::get_id(), object});
            return CA::S_OK;
        }
    };
    AudioScope scope(Section());
    EXPECT_EQ(CA::MediaDevice::GetDefaultAudioRenderId(CA::AudioDeviceRole::Default), "swd-spk");
    // Empty because the communications device, "r-hp2", has no SwdMMDevApiId in the profile.
    EXPECT_EQ(CA::MediaDevice::GetDefaultAudioRenderId(CA::AudioDeviceRole::Communications), "");
    auto handler = std::make_shared<Handler>();
    EXPECT_EQ(CA::ActivateAudioInterfaceAsync("nope", CA::IAudioEndpointVolume::IID, nullptr, handler, nullptr),
              CA::E_NOTFOUND);
    EXPECT_EQ(CA::ActivateAudioInterfaceAsync("swd-spk", CA::IActivateAudioInterfaceAsyncOperation::IID, nullptr,
                                              handler, nullptr),
              CA::E_NOINTERFACE);
    // An assertion, because after a refused activation the wait on the future below would never
    // end.
    ASSERT_EQ(CA::ActivateAudioInterfaceAsync("swd-spk", CA::IAudioEndpointVolume::IID, nullptr, handler, nullptr),
              CA::S_OK);
    auto [thread, object] = handler->done.get_future().get();
    EXPECT_NE(thread, std::this_thread::get_id());
    auto volume = std::dynamic_pointer_cast<CA::IAudioEndpointVolume>(object);
    ASSERT_TRUE(volume);
    float level = 0;
    EXPECT_EQ(volume->GetMasterVolumeLevelScalar(&level), CA::S_OK);
    // The profile's volume of 40 divided by 100.
    EXPECT_FLOAT_EQ(level, 0.4f);
    EXPECT_EQ(volume->SetMasterVolumeLevelScalar(0.25f, &CA::GUID_NULL), CA::S_OK);
    // Out of range and refused without clamping: the device still reads 25 below, from the 0.25
    // written before.
    EXPECT_EQ(volume->SetMasterVolumeLevelScalar(1.5f, &CA::GUID_NULL), CA::E_INVALIDARG);
    EXPECT_EQ(volume->SetMute(1, &CA::GUID_NULL), CA::S_OK);
    EXPECT_FLOAT_EQ(Device("r-spk")->Volume(), 25.0f);
    EXPECT_TRUE(Device("r-spk")->Mute());
    EXPECT_EQ(volume->GetVolumeRange(nullptr, nullptr, nullptr), CA::E_NOTIMPL);
    // The volume object outlives its device and reports the loss as a status instead of throwing.
    SimulatedAudio::RemoveDevice("r-spk");
    EXPECT_EQ(volume->GetMasterVolumeLevelScalar(&level), CA::AUDCLNT_E_DEVICE_INVALIDATED);
}
