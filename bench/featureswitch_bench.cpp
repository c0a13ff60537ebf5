// "getFeatureSwitchData" of the feature-switch module through the message bridge, once the build has run
// against the simulator serving the sample profile, beside a trivial echo method through the same bridge
// that answers on the JavaScript thread as a built call does. The summary gives their ratio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BridgeClient.h"
#include "featureswitch/FeatureSwitchModule.h"
#include "framework/common/ModuleBuilder.h"
#include "framework/logging/LoggingModule.h"
#include "tools/ServiceSimulator.h"

namespace {

using namespace ::Velmo::Platform;
using namespace ::Velmo::Platform::React;
namespace Common = QX::AppFramework::Common;

// The baseline's bridge method: settled on the JavaScript thread, doing nothing.
struct Echo {
    static constexpr std::string_view ModuleName = "Echo";
    static void Register(Common::ModuleBuilder<Echo>& m) { m.Promise("echo", &Echo::Say, "Echo.Say error"); }
    void Say(ReactPromise<std::string> promise) { promise.Resolve("{}"); }
};

// The simulator in a private endpoint folder, a package folder holding the packaged list, and an instance
// with the logging, feature-switch and echo modules, built once.
struct Setup {
    std::unique_ptr<::Velmo::Tools::ServiceSimulator> simulator;
    std::unique_ptr<::Velmo::Bench::BridgeClient> client;

    Setup() {
        auto folder = ::Velmo::Bench::UsePrivateRpcFolder();
        setenv("VELMO_DATA_DIR", (folder + "/data").c_str(), 1);
        std::filesystem::create_directories(folder + "/Assets");
        std::filesystem::copy_file(VELMO_PACKAGED_FEATURE_LIST, folder + "/Assets/enabled_feature_list");
        simulator = std::make_unique<::Velmo::Tools::ServiceSimulator>(
            ::Velmo::Tools::ServiceSimulator::ReadProfile(VELMO_SAMPLE_PROFILE),
            std::filesystem::path(VELMO_SAMPLE_PROFILE).parent_path());
        simulator->Start();
        client = std::make_unique<::Velmo::Bench::BridgeClient>(std::vector<std::shared_ptr<IReactPackageProvider>>{
            QX::AppFramework::Logging::MakeReactPackageProvider(),
            QX::AppFramework::FeatureSwitch::MakeReactPackageProvider(),
            Common::ProviderOf<Echo>("Bench.ReactPackageProvider")});
        client->RoundTrip(R"({"id":1,"module":"FeatureSwitchModule","method":"getFeatureSwitchData"})");  // the build
    }
};

Setup& Shared() {
    static Setup* setup = new Setup;
    return *setup;
}

// The same line, answered, per iteration.
void RoundTrips(benchmark::State& state, const std::string& line) {
    auto& client = *Shared().client;
    for (auto _ : state) client.RoundTrip(line);
    if (client.Failed()) state.SkipWithError("the call failed");
    state.SetItemsProcessed(state.iterations());
}

void BM_BridgeEcho(benchmark::State& state) { RoundTrips(state, R"({"id":1,"module":"Echo","method":"echo"})"); }
BENCHMARK(BM_BridgeEcho)->UseRealTime();

void BM_GetFeatureSwitchData(benchmark::State& state) {
    RoundTrips(state, R"({"id":1,"module":"FeatureSwitchModule","method":"getFeatureSwitchData"})");
}
BENCHMARK(BM_GetFeatureSwitchData)->UseRealTime();

class SummaryReporter : public ::Velmo::Bench::RateReporter {
public:
    void Summary(std::ostream& out) const {
        double echo = Rate("BM_BridgeEcho/real_time"), data = Rate("BM_GetFeatureSwitchData/real_time");
        if (echo > 0 && data > 0)
            out << "getFeatureSwitchData after the build takes " << echo / data
                << "x a bridge echo (goal: at most 1.5x)\n";
    }
};

}  // namespace

int main(int argc, char** argv) { return ::Velmo::Bench::RunInterleavedWithSummary<SummaryReporter>(argc, argv); }
