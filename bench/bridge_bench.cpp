// A trivial promise method called through the in-process message bridge, beside the cost of encoding and
// decoding the same request and answer JSON alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "framework/common/ModuleBuilder.h"
#include "platform/react/MessageBridge.h"

namespace {

using namespace ::Velmo::Platform;
using namespace ::Velmo::Platform::React;

struct Trivial {
    static void Register(QX::AppFramework::Common::ModuleBuilder<Trivial>& m) {
        m.Promise("echo", &Trivial::Echo, "Trivial.Echo error");
    }
    void Echo(std::string s, ReactPromise<std::string> p) { p.Resolve(s); }
};

// The client side of the bench: each caller spins on its own answer flag, so what is measured is the
// bridge and not the client's thread wake-ups.
struct Host {
    static constexpr std::int64_t kSlots = 64;
    std::atomic<bool> answered[kSlots] = {};
    MessageBridge bridge{[this](const std::string& line) {
        // Answers start with {"id":N; the client reads N without a full parse.
        std::int64_t id = std::strtoll(line.c_str() + 6, nullptr, 10);
        answered[id % kSlots].store(true, std::memory_order_release);
    }};
    ReactInstance instance{
        {},
        {std::make_shared<QX::AppFramework::Common::PackageProvider>(
            "Bench", [](IReactPackageBuilder& b) { QX::AppFramework::Common::AddModule<Trivial>(b, "Trivial"); })},
        bridge.MakeEventSink()};
    std::atomic<std::int64_t> nextSlot{0};
    Host() {
        instance.Load();
        bridge.Attach(&instance);
    }
    // Each benchmark thread owns one slot and reuses it as its request id.
    void RoundTrip(std::int64_t slot) {
        answered[slot].store(false, std::memory_order_relaxed);
        bridge.HandleLine(R"({"id":)" + std::to_string(slot) +
                          R"(,"module":"Trivial","method":"echo","args":["hello"]})");
        while (!answered[slot].load(std::memory_order_acquire)) {}
    }
};

Host& SharedHost() {
    static Host* host = new Host();
    return *host;
}

void BM_CodecBaseline(benchmark::State& state) {
    std::int64_t id = 1;
    for (auto _ : state) {
        auto request =
            ParseJson(R"({"id":)" + std::to_string(id) + R"(,"module":"Trivial","method":"echo","args":["hello"]})");
        Json answer = Json::object();
        answer["id"] = request["id"];
        answer["result"] = request["args"][0];
        auto line = DumpJs(answer);
        auto back = ParseJson(line);
        benchmark::DoNotOptimize(back);
        ++id;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CodecBaseline)->Threads(1)->Threads(8)->UseRealTime();

void BM_BridgeRoundTrip(benchmark::State& state) {
    auto& host = SharedHost();
    const std::int64_t slot = state.thread_index();
    for (auto _ : state) host.RoundTrip(slot);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BridgeRoundTrip)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
