// The warranty read as the BIOS module makes it (Diagnostics::GetWarranty, year format known) beside the
// same BIOS command through the WMI SDK row's synchronous core, against one ServiceHost in the same run.
// The summary at the end gives the ratio of the medians; the two run as ten interleaved repetitions
// (flags given on the command line override that), since a shared machine's load drifts during a run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "bench/BenchSupport.h"
#include "bridge/RpcClient.h"
#include "bridge/sdks/dorn/Diagnostics.h"
#include "bridge/sdks/dorn/DornSdkHelper.h"
#include "bridge/sdks/wmi/WMIHelper.h"
#include "platform/nativerpc/ServiceHost.h"

namespace {

namespace NativeRpc = ::Velmo::Platform::NativeRpc;
namespace Dorn = Qx::Bridge::Client::SDKs::DornSDK;
using Qx::Bridge::Client::SDKs::WMISDK::WMIHelper;

// A private endpoint folder, a package identity, and a BIOS that answers the warranty read.
struct Setup {
    std::string folder;
    NativeRpc::ServiceHost host;

    Setup() {
        folder = Velmo::Bench::UsePrivateRpcFolder();
        setenv("LC_ALL", "en_US.UTF-8", 1);
        host.AddEndpoint("QXSysInfoRpcEndpoint", "{\"Version\":\"1.0.0.0\"}");
        std::string block = "211118" + std::string(122, '\0');
        std::string reply =
            R"({"result":{"returnCode":0,"returnData":")" + ::Velmo::Platform::Base64Encode(block) + R"("}})";
        host.On("WMIService", 2, [reply](const std::string&, const NativeRpc::ProgressSink&) {
            return NativeRpc::ServiceReply{0, reply};
        });
        host.Start();
        Dorn::Helper::DornSdkHelper::eBiosFeatureWareantyYearDigits = Dorn::Helper::InitializationType::TwoDigitsYear;
    }
};

Setup& TheSetup() {
    static Setup* setup = new Setup;
    return *setup;
}

void BM_WmiRowCore(benchmark::State& state) {
    TheSetup();
    for (auto _ : state) {
        auto reply = WMIHelper::ExecuteBiosWmiCommandAsync.Run(1, 16, 0, std::nullopt, 128);
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WmiRowCore)->UseRealTime();

void BM_GetWarranty(benchmark::State& state) {
    TheSetup();
    for (auto _ : state) {
        std::string date;
        if (!Dorn::Commands::Diagnostics().GetWarranty(date)) state.SkipWithError("the warranty read failed");
        benchmark::DoNotOptimize(date);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetWarranty)->UseRealTime();

// Prints the ratio after the run.
class SummaryReporter : public Velmo::Bench::RateReporter {
public:
    void Summary(std::ostream& out) const {
        double core = Rate("BM_WmiRowCore/real_time"), warranty = Rate("BM_GetWarranty/real_time");
        if (core > 0 && warranty > 0)
            out << "GetWarranty takes " << core / warranty << "x the WMI row's core (goal: 1.2x)\n";
    }
};

}  // namespace

int main(int argc, char** argv) { return ::Velmo::Bench::RunInterleavedWithSummary<SummaryReporter>(argc, argv); }
