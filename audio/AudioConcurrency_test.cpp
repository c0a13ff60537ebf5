// Control-API changes on many threads against the module's operations and handlers.
#include <atomic>
#include <functional>
#include <thread>

#include "audio/AudioTestHost.h"

using namespace QX::AudioControl;
using namespace QX::AudioControl::Testing;
using ::Velmo::Platform::Audio::Side;

// Eight threads call the module's methods while eight others change devices, master values and
// engine properties under it. The calls' results do not matter during the race; the test asks that
// every call returns and that the final state is right.
TEST(AudioConcurrency, HardwareChangesRaceTheModulesOperationsSafely) {
    AudioHost host(WithEngine(TwoByTwo()));
    ASSERT_EQ(host.Resolved("Init"), true);
    // Makes the engine's view models, so the render handler's engine binding takes part in the
    // race too.
    host.Resolved("InitSR");
    std::vector<std::thread> callers;
    std::atomic<int> answered{0};
    // Each method comes with a function that builds its arguments from the iteration number.
    const std::vector<std::pair<std::string, std::function<Json(int)>>> methods = {
        {"GetRenderList", [](int) { return Json::array(); }},
        {"Init", [](int) { return Json::array(); }},
        {"GetDTSOperationMode", [](int i) { return Json::array({i % 2 ? "r-spk" : "r-hp"}); }},
        {"RestoreDefaultSpeakerConfigurationDTS", [](int) { return Json::array(); }},
        {"SetSpeakerTrim",
         [](int i) {
             return Json::array({i % 2 ? "r-spk" : "r-hp", i % 8, i});
         }},
        {"DisableSR", [](int) { return Json::array(); }},
        {"SpeakerConfigurationDeviceList", [](int) { return Json::array(); }},
        {"GetSRStatus", [](int) { return Json::array(); }}};
    // The name and the argument function are copied into each thread, because the thread outlives
    // the loop step. The host and the counter are taken by reference and stay valid until the
    // joins below.
    for (const auto& [method, args] : methods)
        callers.emplace_back([&, method = method, args = args] {
            for (int i = 0; i < 40; ++i) {
                host.Call(method, args(i));  // some reject (a repeated endpoint, a client not yet bound): no matter
                ++answered;
            }
        });
    std::vector<std::thread> drivers;
    for (int t = 0; t < 8; ++t)
        drivers.emplace_back([t] {
            // Each driver adds and removes a device id of its own, r-tmp0 to r-tmp7, so no two
            // threads collide on one.
            const std::string own = "r-tmp" + std::to_string(t);
            for (int i = 0; i < 600; ++i) {
                switch (i % 8) {
                    case 0:
                        SimulatedAudio::SetDeviceProperty(t % 2 ? "r-spk" : "c-mic", "Volume", (t * 7 + i) % 100);
                        break;
                    case 1:
                        SimulatedAudio::SetDeviceProperty(t % 2 ? "r-hp" : "c-hs", "Mute", i % 4 == 1);
                        break;
                    case 2:
                        SimulatedAudio::SetPlatformProperty(t % 2 ? "MasterVolume" : "MasterMute",
                                                            t % 2 ? Json(i % 100 + 0.5) : Json(i % 4 == 2));
                        break;
                    case 3:
                        SimulatedAudio::SetDeviceProperty(i % 4 == 3 ? "r-hp" : "r-spk", "IsDefaultDevice", true);
                        break;
                    case 4:
                        SimulatedAudio::AddDevice(Side::Render, {{"sEndpointId", own}, {"SwdMMDevApiId", own}});
                        break;
                    // Follows the addition in the same round of eight. 600 steps are 75 full
                    // rounds, so no temporary device is left at the end.
                    case 5:
                        SimulatedAudio::RemoveDevice(own);
                        break;
                    case 6:
                        SimulatedAudio::SetDeviceProperty(t % 2 ? "r-spk" : "r-hp",
                                                          "SpeakerConfigure.RoomSetting.SpkTrim1", std::to_string(i));
                        break;
                    case 7:
                        SimulatedAudio::SetEngineProperty("EFX", t % 2 ? "IsPowerOn" : "UserParamViewModels.1.Value",
                                                          t % 2 ? Json(i % 4 == 3) : Json(i));
                        break;
                }
            }
        });
    for (auto& c : callers) c.join();
    for (auto& d : drivers) d.join();
    // Lets notifications still under way finish before the state is checked.
    host.Settle();
    // 8 methods with 40 calls each: 320 answers.
    EXPECT_EQ(answered.load(), 40 * static_cast<int>(methods.size()));
    // Once things are quiet the module's view agrees with the hardware.
    EXPECT_EQ(host.Resolved("Init"), true);
    // Only the two original render devices remain.
    EXPECT_EQ(host.Resolved("GetRenderList")["RenderDeviceList"].size(), 2u);
}
