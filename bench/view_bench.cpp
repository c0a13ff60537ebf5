// What a view update costs the JavaScript side: a "title" update through the in-process bridge (the UI
// thread's work and the answer) beside encoding and decoding the same lines alone; and a state colour
// ("backgroundColorHovered": the style dictionary copied and the button restyled) beside "title".
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/react/MessageBridge.h"
#include "platform/react/ReactInstance.h"
#include "ui/tessal/ReactPackageProvider.h"

namespace {

using namespace ::Velmo::Platform;
using namespace ::Velmo::Platform::React;

struct Host {
    std::atomic<std::int64_t> answered{0};
    MessageBridge bridge{[this](const std::string& line) {
        if (line.starts_with(R"({"id":)")) answered.store(std::strtoll(line.c_str() + 6, nullptr, 10));
    }};
    std::unique_ptr<ReactInstance> instance;
    std::int64_t next = 1;
    Host() {
        setenv("VELMO_PACKAGE_DIR", VELMO_BENCH_PACKAGE_DIR, 1);
        instance = std::make_unique<ReactInstance>(
            ReactInstanceSettings{},
            std::vector<std::shared_ptr<IReactPackageProvider>>{QX::ReactNativeTessal::MakeReactPackageProvider()},
            bridge.MakeEventSink());
        instance->Load();
        bridge.Attach(instance.get());
        Send(R"("ui":"create","tag":2,"view":"RCTButtonView","props":{"title":"Save"})");
        Send(R"("ui":"addChild","parent":1,"tag":2)");
    }
    // Sends one request and returns once it is answered.
    void Send(const std::string& body) {
        auto id = next++;
        bridge.HandleLine(R"({"id":)" + std::to_string(id) + "," + body + "}");
        while (answered.load() != id) {}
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
            ParseJson(R"({"id":)" + std::to_string(id) + R"(,"ui":"update","tag":2,"props":{"title":"Title )" +
                      std::to_string(id % 7) + R"("}})");
        Json answer = Json::object();
        answer["id"] = request["id"];
        answer["result"] = nullptr;
        auto back = ParseJson(DumpJs(answer));
        benchmark::DoNotOptimize(back);
        ++id;
    }
}
BENCHMARK(BM_CodecBaseline)->UseRealTime();

void BM_TitleUpdateThroughBridge(benchmark::State& state) {
    auto& host = SharedHost();
    std::int64_t i = 0;
    for (auto _ : state)
        host.Send(R"("ui":"update","tag":2,"props":{"title":"Title )" + std::to_string(i++ % 7) + "\"}");
}
BENCHMARK(BM_TitleUpdateThroughBridge)->UseRealTime();

void BM_BackgroundColorHoveredUpdate(benchmark::State& state) {
    auto& host = SharedHost();
    std::int64_t i = 0;
    for (auto _ : state)
        host.Send(R"("ui":"update","tag":2,"props":{"backgroundColorHovered":)" +
                  std::to_string(4278190080 + (i++ % 7)) + "}");
}
BENCHMARK(BM_BackgroundColorHoveredUpdate)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
