// Start-up as the user waits for it: from starting the velmo process to its first bridge answer (a module
// call), with every module built so far, beside a bare process that only answers bridge lines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/ChildProcess.h"
#include "bench/InterleavedRatio.h"

namespace {

using Velmo::Bench::ChildProcess;

const char* kRequest = R"({"id":1,"module":"LocalAppSettingsModule","method":"getItem","args":["theme"]})"
                       "\n";

// Starts the program, sends one request and returns the time until the first answer line arrived.
double StartToFirstAnswer(const char* program, const std::vector<std::string>& env) {
    auto start = std::chrono::steady_clock::now();
    ChildProcess child(program, env);
    child.Write(kRequest);
    child.ReadLines(1);
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    child.CloseInput();  // the JavaScript side closes: the application ends
    return elapsed;
}

void Run(benchmark::State& state, const char* program) {
    Velmo::Bench::TempFolder data;
    auto env = Velmo::Bench::ChildEnvironment(data.path);
    for (auto _ : state) state.SetIterationTime(StartToFirstAnswer(program, env));
}

void BM_BareProcessFirstAnswer(benchmark::State& state) { Run(state, VELMO_STARTUP_BASELINE); }
BENCHMARK(BM_BareProcessFirstAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VelmoFirstAnswer(benchmark::State& state) { Run(state, VELMO_BINARY); }
BENCHMARK(BM_VelmoFirstAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both, interleaved, so machine noise falls on each alike; reports the ratio (the goal is within 3x).
void BM_StartupRatio(benchmark::State& state) {
    Velmo::Bench::TempFolder data;
    auto env = Velmo::Bench::ChildEnvironment(data.path);
    Velmo::Bench::InterleavedRatio(
        state, "bare", [&] { return StartToFirstAnswer(VELMO_STARTUP_BASELINE, env); }, "velmo",
        [&] { return StartToFirstAnswer(VELMO_BINARY, env); });
}
BENCHMARK(BM_StartupRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
