#pragma once
// What a benchmark program prints after all its benchmarks have run: each run (the median of its
// repetitions, when repeated) is kept by its name, so the summary can give ratios between runs measured
// in the same process.
#include <benchmark/benchmark.h>

#include <functional>
#include <iostream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Velmo::Bench {

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
            Kept& kept = kept_[r.run_name.str()];
            kept.time = r.GetAdjustedRealTime();
            for (const auto& [name, counter] : r.counters) kept.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The real time per iteration (in the runs' one time unit), or 0 for a run that did not take place.
    double Time(const std::string& runName) const {
        auto it = kept_.find(runName);
        return it == kept_.end() ? 0.0 : it->second.time;
    }
    // A counter of the run (as reported), or 0.
    double Counter(const std::string& runName, const std::string& counter) const {
        auto it = kept_.find(runName);
        if (it == kept_.end()) return 0.0;
        auto c = it->second.counters.find(counter);
        return c == it->second.counters.end() ? 0.0 : c->second;
    }
    // The items-per-second counter, or 0.
    double Rate(const std::string& runName) const { return Counter(runName, "items_per_second"); }

private:
    struct Kept {
        double time = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Kept> kept_;
};

// The main function of a program whose benchmarks end with a summary.
inline int RunWithSummary(int argc, char** argv,
                          const std::function<void(const SummaryReporter&, std::ostream&)>& summary) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summary(reporter, std::cout);
    benchmark::Shutdown();
    return 0;
}

}  // namespace Velmo::Bench
