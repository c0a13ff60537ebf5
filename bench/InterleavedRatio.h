#pragma once
// A baseline and the measured work run alternately, so that machine noise falls on each alike. Each
// function returns the seconds one run took; the iteration's time is the measured run's. Reports the mean
// of each in milliseconds ("<baseline>_ms", "<measured>_ms") and the ratio measured / baseline ("ratio").
#include <benchmark/benchmark.h>

#include <string>

namespace Velmo::Bench {

template <class Baseline, class Measured>
void InterleavedRatio(benchmark::State& state, const std::string& baselineName, Baseline baseline,
                      const std::string& measuredName, Measured measured) {
    double base = 0, work = 0;
    for (auto _ : state) {
        double b = baseline();
        double w = measured();
        base += b;
        work += w;
        state.SetIterationTime(w);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters[baselineName + "_ms"] = base * 1000 / runs;
    state.counters[measuredName + "_ms"] = work * 1000 / runs;
    state.counters["ratio"] = work / base;
}

}  // namespace Velmo::Bench
