// Settings reads as the JavaScript makes them: 20,000 pipelined "getItem" calls through velmo's stdio
// bridge, beside the same number of "log" calls (a module call that touches no settings) and the floor, a
// bare process that parses each line, answers and flushes. The processes are started once; each iteration
// times one batch of each, interleaved, from the first line written to the last answer read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench/ChildProcess.h"

namespace {

using Velmo::Bench::ChildProcess;

constexpr int kCalls = 20000;

std::string Batch(const std::string& call) {
    std::string lines;
    for (int id = 1; id <= kCalls; ++id) lines += R"({"id":)" + std::to_string(id) + "," + call + "}\n";
    return lines;
}

// Writes the batch while the answers are read (the pipes hold far less than a batch).
double TimeBatch(ChildProcess& child, const std::string& batch) {
    auto start = std::chrono::steady_clock::now();
    std::thread writer([&] { child.Write(batch); });
    child.ReadLines(kCalls);
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    writer.join();
    return elapsed;
}

void BM_SettingsReadRatio(benchmark::State& state) {
    Velmo::Bench::TempFolder data;
    auto env = Velmo::Bench::ChildEnvironment(data.path);
    ChildProcess echo(VELMO_STARTUP_BASELINE, env);
    ChildProcess velmo(VELMO_BINARY, env);
    const std::string set = R"({"id":0,"module":"LocalAppSettingsModule","method":"setItem","args":["theme","dark"]})"
                            "\n";
    velmo.Write(set);
    velmo.ReadLines(1);  // started, and the setting is there
    echo.Write(set);
    echo.ReadLines(1);
    const std::string gets = Batch(R"("module":"LocalAppSettingsModule","method":"getItem","args":["theme"])");
    const std::string logs = Batch(R"("module":"LoggingTransportModule","method":"log","args":["debug","m"])");
    double floor = 0, get = 0, log = 0;
    for (auto _ : state) {
        floor += TimeBatch(echo, gets);
        get += TimeBatch(velmo, gets);
        log += TimeBatch(velmo, logs);
        state.SetIterationTime(get);
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["echo_ms"] = floor * 1000 / n;
    state.counters["getItem_ms"] = get * 1000 / n;
    state.counters["log_ms"] = log * 1000 / n;
    state.counters["getItem_ratio"] = get / floor;  // the goal is within 1.5
    state.counters["log_ratio"] = log / floor;
}
BENCHMARK(BM_SettingsReadRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
