#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/audio/DTSApo4xWinRTComponent.h"
#include "platform/audio/RtkAudioCore.h"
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

std::vector<std::string> Ids(const DeviceList& list) {
    std::vector<std::string> ids;
    for (const auto& d : list) ids.push_back(d->sEndpointId().value_or("<null>"));
    return ids;
}

std::shared_ptr<RMMPlatform> Platform() { return RAudioCore::Current()->MMPlatform(); }

std::shared_ptr<RAudioDevice> Device(const std::string& id) {
    for (const auto& d : Platform()->AudioDeviceList())
        if (d->sEndpointId() == id) return d;
    throw std::runtime_error("no device " + id);
}

// Records the notifications of objects as "<label>:<member>", with the thread they arrived on.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> seen;
    std::vector<std::thread::id> threads;
    void Watch(AudioObject& object, std::string label) {
        object.PropertyChanged().Add([this, label](const std::string& member) {
            std::lock_guard lock(mutex);
            seen.push_back(label + ":" + member);
            threads.push_back(std::this_thread::get_id());
        });
    }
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
    EXPECT_EQ(Ids(p->SortedRenderDeviceList()), (std::vector<std::string>{"r-null", "r-hp", "r-hp2", "r-spk"}));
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
    auto path = dir.Path() / "profile.json";
    { std::ofstream(path) << R"({"devices": []})"; }
    Velmo::Testing::EnvVar env(MachineProfileVariable, path.string());
    SimulatedAudio::UnloadForTesting();
    RAudioCore::Init();
    EXPECT_FALSE(RAudioCore::ConnectToRpc());
    EXPECT_TRUE(Platform()->RenderDeviceList().empty());
    EXPECT_THROW(DTS::DtsRpcInterface(), DTS::ComponentNotInstalled);
    EXPECT_THROW(DTS::Realtek_API(), DTS::ComponentNotInstalled);
    SimulatedAudio::UnloadForTesting();
}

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
         }) {
        try {
            SimulatedAudio::ResetForTesting(ParseJson(c.section));
            ADD_FAILURE() << c.section;
        } catch (const std::invalid_argument& e) {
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
    spk->PropertyChanged().Add([&](const std::string&) { seenVolume = spk->Volume(); });

    SimulatedAudio::SetPlatformProperty("MasterVolume", 40.5);  // unchanged: no notification
    SimulatedAudio::SetPlatformProperty("MasterMute", true);
    SimulatedAudio::SetDeviceProperty("r-spk", "Volume", 55);
    SimulatedAudio::SetDeviceProperty("r-hp", "RtkRenderEffect.GlobalEQUIVisible", true);
    SimulatedAudio::SetDeviceProperty("r-hp", "Volume", 31);
    SimulatedAudio::SetDeviceProperty("r-hp", "Mute", true);
    hp->IsDefaultDevice(true);  // the module's write takes the role from the speakers

    EXPECT_EQ(r.Seen(),
              (std::vector<std::string>{"platform:MasterMute", "spk:Volume", "hp.effect:GlobalEQUIVisible", "hp:Volume",
                                        "hp:Mute", "spk:IsDefaultDevice", "hp:IsDefaultDevice"}));
    EXPECT_EQ(seenVolume.load(), 55.0f);
    for (auto id : r.threads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_FALSE(spk->IsDefaultDevice());
    EXPECT_EQ(p->DefaultRenderDeviceIndex(), 1);
    // Only the module's write is recorded.
    EXPECT_EQ(SimulatedAudio::Writes(), (std::vector<WriteRecord>{{"r-hp", "IsDefaultDevice", true}}));
}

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
    EXPECT_EQ(r.Seen(), (std::vector<std::string>{"mic:IsDefaultDevice"}));
    EXPECT_EQ(changes.load(), 2);
    EXPECT_EQ(Ids(p->CaptureDeviceList()), (std::vector<std::string>{"c-mic", "c-hs"}));
    EXPECT_EQ(p->DefaultCaptureDeviceIndex(), 1);
    EXPECT_EQ(Ids(p->RenderDeviceList()), (std::vector<std::string>{"r-spk", "r-null", "r-hp2"}));

    EXPECT_THROW(SimulatedAudio::RemoveDevice("r-hp"), std::invalid_argument);
    EXPECT_THROW(SimulatedAudio::SetDeviceProperty("nope", "Volume", 1), std::invalid_argument);
    EXPECT_THROW(SimulatedAudio::SetDeviceProperty("r-spk", "Loudness", 1), std::invalid_argument);
    EXPECT_THROW(SimulatedAudio::SetDeviceProperty("r-spk", "Mute", 1), std::invalid_argument);
    EXPECT_THROW(SimulatedAudio::AddDevice(Side::Render, Json::array()), std::invalid_argument);
}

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
    EXPECT_EQ(spk->Volume(), 40.0f);
}

TEST(AudioCore, ObjectsOfAReplacedSystemFailInsteadOfTouchingIt) {
    std::shared_ptr<RAudioDevice> kept;
    {
        AudioScope scope(Section());
        kept = Device("r-spk");
    }
    AudioScope other(Section());
    EXPECT_THROW((void)kept->Volume(), std::runtime_error);
}

TEST(AudioCore, ModuleWritesAreTraced) {
    Etw::TraceSession session;
    session.EnableProvider("Velmo-Platform-Audio");
    AudioScope scope(Section());
    Platform()->MasterVolume(12.5f);
    auto events = session.EventsOf("Velmo-Platform-Audio");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, (Json{{"object", "MMPlatform"}, {"member", "MasterVolume"}, {"value", 12.5}}));
}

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
    SimulatedAudio::WaitIdle();
    std::lock_guard lock(m);
    EXPECT_FALSE(volumes.empty());
    EXPECT_EQ(spk->Volume(), volumes.back());
}

TEST(DtsComponent, ControlsAndModesBelongToTheBoundEndpoint) {
    AudioScope scope(Section());
    DTS::DtsRpcInterface client;
    EXPECT_FALSE(client.ConnectionInitialized());
    EXPECT_THROW(client.GetControlValue(DTS::ControlsEnum::EFX_Eagle_TBHDX_Bass_Level), std::runtime_error);

    EXPECT_TRUE(client.InitializeConnection());  // the default render endpoint
    EXPECT_TRUE(client.ConnectionInitialized());
    EXPECT_EQ(client.GetControlValue(DTS::ControlsEnum::EFX_Eagle_TBHDX_Bass_Level), 5);  // from the profile
    EXPECT_EQ(client.GetControlValue(DTS::ControlsEnum::EFX_Eagle_Treble_Level), 0);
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
    EXPECT_EQ(client.GetControlValue(DTS::ControlsEnum::EFX_Eagle_Treble_Level), 0);
    EXPECT_EQ(SimulatedAudio::DtsControl("r-spk", 78), -7);
    client.TerminateConnection();
    EXPECT_FALSE(client.ConnectionInitialized());

    client.InitializeConnection(std::string("r-spk"));
    client.ResetToFactoryDefaults();
    EXPECT_EQ(SimulatedAudio::DtsControl("r-spk", 78), 0);
    EXPECT_EQ(SimulatedAudio::DtsOperatingMode("r-spk"), 1);
    EXPECT_EQ(SimulatedAudio::Writes().at(1),
              (WriteRecord{"r-spk", "SetControlValue", {{"control", 78}, {"value", -7}}}));
}

TEST(DtsComponent, SupportAnswersForRenderEndpointsAndScriptedStatuses) {
    AudioScope scope(Section());
    DTS::Realtek_API api;
    bool supported = false;
    EXPECT_EQ(api.IsSupport(std::string("r-spk"), supported), 0);
    EXPECT_TRUE(supported);
    EXPECT_EQ(api.IsSupport(std::string("r-hp"), supported), 0);
    EXPECT_FALSE(supported);
    EXPECT_EQ(static_cast<std::uint32_t>(api.IsSupport(std::string("c-mic"), supported)), 0x80070490u);
    EXPECT_EQ(static_cast<std::uint32_t>(api.IsSupport(std::nullopt, supported)), 0x80070490u);

    SimulatedAudio::ScriptDtsSupport("r-spk", {5, 0});
    EXPECT_EQ(api.IsSupport(std::string("r-spk"), supported), 5);
    EXPECT_FALSE(supported);
    EXPECT_EQ(api.IsSupport(std::string("r-spk"), supported), 0);
    EXPECT_TRUE(supported);
    EXPECT_EQ(api.IsSupport(std::string("r-spk"), supported), 0);  // the script is used up
}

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
              "Unknown audio simulation \"unplug\": expected \"setDevice\", \"setPlatform\", \"addDevice\" or "
              "\"removeDevice\"."},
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
