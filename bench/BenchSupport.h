#pragma once
// What the benchmark programs share: a private endpoint folder with a package identity for services on
// sockets, and a console reporter that keeps each run's throughput for the ratios printed after the run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/winrt/Package.h"

namespace Velmo::Bench {

// Makes a fresh folder, points VELMO_RPC_DIR at its "rpc" folder and gives the process the package
// identity "Velmo.Bench"; the folder. Aborts when no folder can be made.
inline std::string UsePrivateRpcFolder() {
    char pattern[] = "/tmp/velmo-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    std::string folder = pattern;
    setenv("VELMO_RPC_DIR", (folder + "/rpc").c_str(), 1);
    using namespace ::Velmo::Platform::WinRT;
    Package::SetCurrentForTesting(
        Package(PackageId("Velmo.Bench", "CN=Velmo Bench", {1, 0, 0, 0}, ProcessorArchitecture::X64), folder));
    return folder;
}

// Keeps each run's items per second; with repetitions, the median stands for the benchmark.

class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (it == r.counters.end()) continue;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            if (r.run_type == Run::RT_Iteration && rates_.count(r.run_name.str()) && r.repetitions > 1) continue;
            rates_[r.run_name.str()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The throughput of the run of that name ("BM_X/real_time"); 0 when it did not run.
    double Rate(const std::string& runName) const {
        auto it = rates_.find(runName);
        return it == rates_.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> rates_;
};

// Runs the program's benchmarks through `reporter`, each repeated 10 times in random interleaving (so the
// machine's drifting load weighs on every benchmark alike) unless the command line says otherwise; the
// program's exit status.
inline int RunInterleaved(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=10";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions, interleaving});
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// RunInterleaved with a reporter of type R, whose summary (`Summary(std::ostream&)`) is printed after a run
// that succeeded.
template <class R>
int RunInterleavedWithSummary(int argc, char** argv) {
    R reporter;
    int status = RunInterleaved(argc, argv, reporter);
    if (status == 0) reporter.Summary(std::cout);
    return status;
}

}  // namespace Velmo::Bench
