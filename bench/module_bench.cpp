// "readRegistryValue" of the registry module through the message bridge against the simulated registry
// service, beside its two parts measured in the same run, call by call in turn: the bare SDK read and a
// trivial echo method through the same bridge. The summary gives the module call's time over their sum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "bench/BenchSummary.h"
#include "bridge/RpcClient.h"
#include "bridge/sdks/registry/WindowsRegistryHelper.h"
#include "framework/common/ModuleBuilder.h"
#include "modules/winreg/WindowsRegistryModule.h"
#include "platform/react/MessageBridge.h"
#include "platform/winrt/Package.h"
#include "tools/ServiceSimulator.h"

namespace {

using namespace ::Velmo::Platform;
using namespace ::Velmo::Platform::React;
using Qx::Bridge::Client::SDKs::WindowsRegistrySDK::WindowsRegistryHelper;

constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro";

// The baseline's bridge method: the same promise shape as a row (the body on the pool), doing nothing.
struct Echo {
    static constexpr std::string_view ModuleName = "Echo";
    static void Register(QX::AppFramework::Common::ModuleBuilder<Echo>& m) {
        m.Promise("echo", &Echo::Say, "Echo.Say error");
    }
    std::string Say(std::string s) { return s; }
};

// A private endpoint folder and package identity, the simulator, and an instance with both modules. The
// client spins on its answer flag, so the bridge and not the client's wake-up is measured.
struct Setup {
    std::unique_ptr<::Velmo::Tools::ServiceSimulator> simulator;
    std::atomic<bool> answered{false};
    std::atomic<bool> failed{false};
    MessageBridge bridge{[this](const std::string& line) {
        if (line.find("\"error\"") != std::string::npos) failed.store(true);
        answered.store(true, std::memory_order_release);
    }};
    std::unique_ptr<ReactInstance> instance;

    Setup() {
        char pattern[] = "/tmp/velmo-module-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        std::string folder = pattern;
        setenv("VELMO_RPC_DIR", (folder + "/rpc").c_str(), 1);
        using namespace ::Velmo::Platform::WinRT;
        Package::SetCurrentForTesting(
            Package(PackageId("Velmo.Bench", "CN=Velmo Bench", {1, 0, 0, 0}, ProcessorArchitecture::X64), folder));
        simulator = std::make_unique<::Velmo::Tools::ServiceSimulator>(ParseJson(R"({"services": {
            "WindowsRegistryService": {"keys": {"HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro": {
                "Version": {"dataType": 1, "valueData": "1.21.0.0"}}}}}})"));
        simulator->Start();
        instance = std::make_unique<ReactInstance>(
            ReactInstanceSettings{},
            std::vector<std::shared_ptr<IReactPackageProvider>>{
                QX::AF::ES::WinReg::MakeReactPackageProvider(),
                QX::AppFramework::Common::ProviderOf<Echo>("Bench.ReactPackageProvider")},
            bridge.MakeEventSink());
        instance->Load();
        bridge.Attach(instance.get());
    }
    void RoundTrip(const std::string& line) {
        answered.store(false, std::memory_order_relaxed);
        bridge.HandleLine(line);
        while (!answered.load(std::memory_order_acquire)) {}
    }
};

double Median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

Setup& Shared() {
    static Setup* setup = new Setup;
    return *setup;
}

// The three calls in turn, each timed on its own, so that the machine's load, which drifts over seconds,
// weighs on all three alike. The counters are each call's median time in microseconds.
void BM_Interleaved(benchmark::State& state) {
    auto& s = Shared();
    const std::string echoLine = R"({"id":1,"module":"Echo","method":"echo","args":["1.21.0.0"]})";
    const std::string moduleLine = R"({"id":2,"module":"WindowsRegistryModule","method":"readRegistryValue",)"
                                   R"("args":["HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro","Version",false]})";
    std::vector<double> bare, echo, module;
    auto timed = [](std::vector<double>& samples, auto&& call) {
        auto start = std::chrono::steady_clock::now();
        call();
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    };
    for (auto _ : state) {
        timed(bare, [] {
            auto future = WindowsRegistryHelper::ReadRegistryValueAsync(kKey, "Version", false);
            // Spins like the bridge's client, so neither side pays for a sleeping caller's wake-up.
            while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {}
            benchmark::DoNotOptimize(future.get());
        });
        timed(echo, [&] { s.RoundTrip(echoLine); });
        timed(module, [&] { s.RoundTrip(moduleLine); });
    }
    if (s.failed.load()) state.SkipWithError("a call failed");
    double b = Median(bare), e = Median(echo), m = Median(module);
    state.counters["bare_us"] = b;
    state.counters["echo_us"] = e;
    state.counters["module_us"] = m;
    state.counters["ratio"] = b + e > 0 ? m / (b + e) : 0;
}
BENCHMARK(BM_Interleaved)->UseRealTime();

void Summary(const ::Velmo::Bench::SummaryReporter& runs, std::ostream& out) {
    double ratio = runs.Counter("BM_Interleaved/real_time", "ratio");
    if (ratio > 0)
        out << "readRegistryValue through the bridge takes " << ratio
            << "x the bare SDK read plus a bridge echo (goal: at most 1.2x)\n";
}

}  // namespace

int main(int argc, char** argv) { return ::Velmo::Bench::RunWithSummary(argc, argv, &Summary); }
