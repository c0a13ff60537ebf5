// The system master-volume module over simulated core audio.
#include <gtest/gtest.h>

#include <future>

#include "audio/systemvolume/AudioModule.h"
#include "platform/audio/SimulatedAudio.h"
#include "testing/AudioScope.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"

using namespace QX::AppFramework::Audio;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;
using ::Velmo::Platform::Audio::SimulatedAudio;
using ::Velmo::Platform::Audio::WriteRecord;
using WriteList = std::vector<WriteRecord>;

namespace {

// The two endpoints differ in volume, 40 and 25, so a reading shows which one was used. The
// default one starts muted, which gives the unmute something to change.
Json Speakers() {
    return ParseJson(R"({"render": [
      {"Name": "Speakers", "sEndpointId": "r-spk", "SwdMMDevApiId": "swd-spk", "Volume": 40, "Mute": true,
       "IsDefaultDevice": true},
      {"Name": "Headphones", "sEndpointId": "r-hp", "SwdMMDevApiId": "swd-hp", "Volume": 25}]})");
}

// "AudioModule" over a fresh simulated audio system.
struct Host {
    // Members are built in declaration order, so the simulated devices exist before the harness
    // creates the module, and on destruction the harness goes first.
    explicit Host(const Json& section) : audio(section) {
        harness = std::make_unique<::Velmo::Testing::HostHarness>(
            std::vector<std::shared_ptr<::Velmo::Platform::React::IReactPackageProvider>>{MakeReactPackageProvider()});
    }
    ::Velmo::Testing::Answer Call(const std::string& method, Json args = Json::array()) {
        return harness->Call("AudioModule", method, std::move(args));
    }
    ::Velmo::Testing::AudioScope audio;
    std::unique_ptr<::Velmo::Testing::HostHarness> harness;
};

// Copies the log before clearing it, so each comparison sees only the writes made since the
// previous take.
WriteList TakeWrites() {
    auto w = SimulatedAudio::Writes();
    SimulatedAudio::ClearWrites();
    return w;
}

}  // namespace

TEST(SystemVolume, SetsTheDefaultDevicesScalarClampedAfterAnUnmuteAndResolvesFalse) {
    Host host(Speakers());
    struct Case {
        double percent;
        double scalar;
    };
    // Percent is clamped to 0..100 and divided by 100: 150 gives 1.0, -20 gives 0.0 and 50 gives
    // 0.5. The unmute is expected every time, even at volume 0 and after an earlier case has
    // already unmuted the device.
    for (const auto& c : {Case{150, 1.0}, Case{-20, 0.0}, Case{0, 0.0}, Case{50, 0.5}}) {
        EXPECT_EQ(host.Call("setDeviceVolume", {c.percent}).result, false) << c.percent;
        EXPECT_EQ(TakeWrites(), (WriteList{{"r-spk", "EndpointVolume.SetMute", false},
                                           {"r-spk", "EndpointVolume.SetMasterVolumeLevelScalar", c.scalar}}))
            << c.percent;
    }
    EXPECT_EQ(host.Call("getDeviceVolume").result, 50);  // scalar 0.5
    // A fractional percentage must come back unrounded.
    SimulatedAudio::SetDeviceProperty("r-spk", "Volume", 37.5);
    EXPECT_EQ(host.Call("getDeviceVolume").result, 37.5);
    SimulatedAudio::SetDeviceProperty("r-hp", "IsDefaultDevice", true);  // the next call follows the default
    EXPECT_EQ(host.Call("getDeviceVolume").result, 25);
}

TEST(SystemVolume, WithoutARenderDeviceReadsZeroAndChangesNothing) {
    // A default capture device must not stand in for the missing render device.
    Host host(ParseJson(R"({"capture": [{"sEndpointId": "c-mic", "IsDefaultDevice": true}]})"));
    EXPECT_EQ(host.Call("getDeviceVolume").result, 0);
    EXPECT_EQ(host.Call("setDeviceVolume", {30}).result, false);
    EXPECT_TRUE(TakeWrites().empty());
    Host busy(Speakers());
    // The unmute precedes the volume write, so a throw there leaves the level at 40. The promise
    // still resolves false, exactly as on success, so only reading the volume back tells the two
    // apart.
    SimulatedAudio::MakeMemberThrow("EndpointVolume.SetMute", "device busy");  // a failing call: no change
    EXPECT_EQ(busy.Call("setDeviceVolume", {30}).result, false);
    EXPECT_EQ(busy.Call("getDeviceVolume").result, 40);
}

TEST(SystemVolume, OnlyAFailingHelperRejects) {
    // Device failures are absorbed below this interface, as the busy device shows, so the module's
    // rejection path is reached by a helper that itself throws.
    struct Throwing final : IAudioHelper {
        void ChangeVolumeToLevel(float) override { throw std::runtime_error("no mixer"); }
        float GetCurrentVolume() override { throw std::runtime_error("no mixer"); }
    };
    ::Velmo::Testing::AudioScope audio(Speakers());
    auto provider = std::make_shared<QX::AppFramework::Common::PackageProvider>(
        "Test.ReactPackageProvider", [](::Velmo::Platform::React::IReactPackageBuilder& b) {
            QX::AppFramework::Common::AddModule<AudioModule>(
                b, "AudioModule", [] { return std::make_shared<AudioModule>(std::make_shared<Throwing>()); });
        });
    ::Velmo::Testing::HostHarness host({provider});
    // The error text spells the method with a capital letter, unlike the name it is called by.
    EXPECT_EQ(host.Call("AudioModule", "getDeviceVolume").error, "AudioModule.GetDeviceVolume error: no mixer");
    EXPECT_EQ(host.Call("AudioModule", "setDeviceVolume", {5}).error, "AudioModule.SetDeviceVolume error: no mixer");
}

TEST(SystemVolume, TheActivationWaitEndsAfterFiveSecondsOnTheClockAndALateCompletionIsHarmless) {
    ::Velmo::Testing::ManualClockScope clock;
    Host host(Speakers());
    SimulatedAudio::HoldActivationsForTesting(true);
    // The call blocks while its activation is held, so it runs on another thread and leaves this
    // one free to move the clock.
    auto read = std::async(std::launch::async, [&] { return host.Call("getDeviceVolume"); });
    // Advancing before the activation is pending could move the clock ahead of the start of the
    // wait, and the 5000 ms would then be counted from a later point.
    SimulatedAudio::WaitForHeldActivationsForTesting(1);
    clock->Advance(std::chrono::milliseconds(4999));
    // These 20 ms are real time, a chance for a wait that ends too early to show itself at 4999
    // ms.
    EXPECT_EQ(read.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    clock->Advance(std::chrono::milliseconds(1));
    // An expired wait reads as 0 although the device stands at 40.
    EXPECT_EQ(read.get().result, 0);
    SimulatedAudio::HoldActivationsForTesting(false);  // the late completion reaches only its own handler

    // A delayed completion is waited for.
    SimulatedAudio::HoldActivationsForTesting(true);
    auto set = std::async(std::launch::async, [&] { return host.Call("setDeviceVolume", {80}); });
    SimulatedAudio::WaitForHeldActivationsForTesting(1);
    // Released without moving the clock, so the call finishes through the completion and not the
    // timeout.
    SimulatedAudio::HoldActivationsForTesting(false);
    EXPECT_EQ(set.get().result, false);
    // The false result alone proves nothing, since a failed set gives it too; the 80 read back
    // does.
    EXPECT_EQ(host.Call("getDeviceVolume").result, 80);
}

TEST(SystemVolume, TheStatusEnumerationTravelsAsItsInteger) {
    EXPECT_EQ(::Velmo::Platform::React::ToJSValue(HResult::S_OK), 0);
    EXPECT_EQ(Json(0).get<HResult>(), HResult::S_OK);
}
