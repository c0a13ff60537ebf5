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
            auto rate = r.counters.find("items_per_second");
            kept_[r.run_name.str()] = {r.GetAdjustedRealTime(), rate == r.counters.end() ? 0.0 : rate->second.value};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The real time per iteration (in the runs' one time unit), or 0 for a run that did not take place.
    double Time(const std::string& runName) const {
        auto it = kept_.find(runName);
        return it == kept_.end() ? 0.0 : it->second.time;
    }
    // The items-per-second counter, or 0.
    double Rate(const std::string& runName) const {
        auto it = kept_.find(runName);
        return it == kept_.end() ? 0.0 : it->second.rate;
    }

private:
    struct Kept {
        double time;
        double rate;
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
