// Start-up as the user waits for it: from starting the velmo process to its first bridge answer (a module
// call), with every module built so far, beside a bare process that only answers one bridge line.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/InterleavedRatio.h"

extern char** environ;

namespace {

const char* kRequest = R"({"id":1,"module":"LocalAppSettingsModule","method":"getItem","args":["theme"]})"
                       "\n";

std::vector<std::string> Environment(const std::string& dataDir) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        if (kv.rfind("VELMO_", 0) == 0 || kv.rfind("qxafdevbox=", 0) == 0) continue;
        vars.push_back(kv);
    }
    vars.push_back("VELMO_DATA_DIR=" + dataDir);
    return vars;
}

// Starts the program, sends one request and returns the time until the first answer line arrived.
double StartToFirstAnswer(const char* program, std::vector<std::string>& env) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (write(in[1], kRequest, std::char_traits<char>::length(kRequest)) < 0) throw std::runtime_error("write");
    std::string got;
    char buf[4096];
    while (got.find('\n') == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 60000) != 1) throw std::runtime_error("no answer");
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("no answer");
        got.append(buf, static_cast<std::size_t>(n));
    }
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(in[1]);  // the JavaScript side closes: the application ends
    int status;
    waitpid(pid, &status, 0);
    close(out[0]);
    return elapsed;
}

struct DataDir {
    std::string path;
    DataDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path = pattern;
    }
    ~DataDir() { std::filesystem::remove_all(path); }
};

void Run(benchmark::State& state, const char* program) {
    DataDir data;
    auto env = Environment(data.path);
    for (auto _ : state) state.SetIterationTime(StartToFirstAnswer(program, env));
}

void BM_BareProcessFirstAnswer(benchmark::State& state) { Run(state, VELMO_STARTUP_BASELINE); }
BENCHMARK(BM_BareProcessFirstAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VelmoFirstAnswer(benchmark::State& state) { Run(state, VELMO_BINARY); }
BENCHMARK(BM_VelmoFirstAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both, interleaved, so machine noise falls on each alike; reports the ratio (the goal is within 3x).
void BM_StartupRatio(benchmark::State& state) {
    DataDir data;
    auto env = Environment(data.path);
    Velmo::Bench::InterleavedRatio(
        state, "bare", [&] { return StartToFirstAnswer(VELMO_STARTUP_BASELINE, env); }, "velmo",
        [&] { return StartToFirstAnswer(VELMO_BINARY, env); });
}
BENCHMARK(BM_StartupRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
