// "GetDTSBass" of the audio control module through the in-process message bridge, beside a trivial echo
// method that posts to the same UI dispatcher: what the DTS read and the module's frame add to a posted call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "audio/AudioModule.h"
#include "framework/common/ModuleBuilder.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/react/MessageBridge.h"

namespace {

using namespace ::Velmo::Platform;
using namespace ::Velmo::Platform::React;
namespace Common = QX::AppFramework::Common;

// Answers its argument from the UI thread, registered the way the audio module registers its methods.
struct PostedEcho {
    static constexpr std::string_view ModuleName = "PostedEcho";
    static void Register(Common::ModuleBuilder<PostedEcho>& m) {
        m.Promise("echo", &PostedEcho::Echo, "PostedEcho.echo error",
                  {.runsOn = Common::RunsOn::UIThread, .arguments = Common::ArgumentReading::Lenient});
    }
    std::int32_t Echo(std::int32_t value) { return value; }
};

struct Host {
    static constexpr std::int64_t kSlots = 64;
    std::atomic<bool> answered[kSlots] = {};
    MessageBridge bridge{[this](const std::string& line) {
        if (line.rfind(R"({"id":)", 0) != 0) return;  // events
        std::int64_t id = std::strtoll(line.c_str() + 6, nullptr, 10);
        answered[id % kSlots].store(true, std::memory_order_release);
    }};
    ReactInstance instance{
        {},
        {QX::AudioControl::MakeReactPackageProvider(), Common::ProviderOf<PostedEcho>("Bench.ReactPackageProvider")},
        bridge.MakeEventSink()};
    Host() {
        Audio::SimulatedAudio::ResetForTesting(ParseJson(R"({
          "render": [{"Name": "Speakers", "sEndpointId": "r-spk", "IsDefaultDevice": true, "dtsSupported": true}],
          "dts": {"modes": ["APO4_Music"], "controls": {"74": 5}}})"));
        instance.Load();
        bridge.Attach(&instance);
        RoundTrip(0, R"("module":"AudioControlModule","method":"GetRenderList","args":[])");  // binds DTS
    }
    void RoundTrip(std::int64_t slot, const std::string& call) {
        answered[slot].store(false, std::memory_order_relaxed);
        bridge.HandleLine(R"({"id":)" + std::to_string(slot) + "," + call + "}");
        while (!answered[slot].load(std::memory_order_acquire)) {}
    }
};

Host& SharedHost() {
    static Host* host = new Host();
    return *host;
}

void BM_PostedEcho(benchmark::State& state) {
    auto& host = SharedHost();
    for (auto _ : state) host.RoundTrip(1, R"("module":"PostedEcho","method":"echo","args":[5])");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostedEcho)->UseRealTime();

void BM_GetDTSBass(benchmark::State& state) {
    auto& host = SharedHost();
    for (auto _ : state) host.RoundTrip(2, R"("module":"AudioControlModule","method":"GetDTSBass","args":[])");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetDTSBass)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
