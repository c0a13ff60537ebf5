// "readRegistryValue" of the registry module through the message bridge against the simulated registry
// service, beside its two parts measured in the same run: the bare SDK read and a trivial echo method
// through the same bridge. The summary gives the module call's time over the sum of theirs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BridgeClient.h"
#include "bridge/sdks/registry/WindowsRegistryHelper.h"
#include "framework/common/ModuleBuilder.h"
#include "modules/winreg/WindowsRegistryModule.h"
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

// The simulator in a private endpoint folder, and an instance with both modules.
struct Setup {
    std::unique_ptr<::Velmo::Tools::ServiceSimulator> simulator;
    std::unique_ptr<::Velmo::Bench::BridgeClient> client;

    Setup() {
        ::Velmo::Bench::UsePrivateRpcFolder();
        simulator = std::make_unique<::Velmo::Tools::ServiceSimulator>(ParseJson(R"({"services": {
            "WindowsRegistryService": {"keys": {"HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro": {
                "Version": {"dataType": 1, "valueData": "1.21.0.0"}}}}}})"));
        simulator->Start();
        client = std::make_unique<::Velmo::Bench::BridgeClient>(std::vector<std::shared_ptr<IReactPackageProvider>>{
            QX::AF::ES::WinReg::MakeReactPackageProvider(),
            QX::AppFramework::Common::ProviderOf<Echo>("Bench.ReactPackageProvider")});
    }
};

Setup& Shared() {
    static Setup* setup = new Setup;
    return *setup;
}

void BM_BareSdkRead(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        auto future = WindowsRegistryHelper::ReadRegistryValueAsync(kKey, "Version", false);
        // Spins like the bridge's client, so neither side pays for a sleeping caller's wake-up.
        while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {}
        auto value = future.get();
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSdkRead)->UseRealTime();

void BM_BridgeEcho(benchmark::State& state) {
    auto& client = *Shared().client;
    const std::string line = R"({"id":1,"module":"Echo","method":"echo","args":["1.21.0.0"]})";
    for (auto _ : state) client.RoundTrip(line);
    if (client.Failed()) state.SkipWithError("the echo failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BridgeEcho)->UseRealTime();

void BM_ModuleRead(benchmark::State& state) {
    auto& client = *Shared().client;
    const std::string line = R"({"id":1,"module":"WindowsRegistryModule","method":"readRegistryValue",)"
                             R"("args":["HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro","Version",false]})";
    for (auto _ : state) client.RoundTrip(line);
    if (client.Failed()) state.SkipWithError("the read failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModuleRead)->UseRealTime();

// Prints the ratio after the run: times are the inverse of the rates.
class SummaryReporter : public ::Velmo::Bench::RateReporter {
public:
    void Summary(std::ostream& out) const {
        double bare = Rate("BM_BareSdkRead/real_time"), echo = Rate("BM_BridgeEcho/real_time"),
               module = Rate("BM_ModuleRead/real_time");
        if (bare > 0 && echo > 0 && module > 0)
            out << "readRegistryValue through the bridge takes " << (1 / module) / (1 / bare + 1 / echo)
                << "x the bare SDK read plus a bridge echo (goal: at most 1.2x)\n";
    }
};

}  // namespace

int main(int argc, char** argv) { return ::Velmo::Bench::RunInterleavedWithSummary<SummaryReporter>(argc, argv); }
