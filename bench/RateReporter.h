#pragma once
// The console reporter of the benchmark programs that keeps each run's throughput (items per second; the
// median when runs are repeated), so a program can print its ratios after the run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace Velmo::Bench {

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

}  // namespace Velmo::Bench
