// A 100-byte command round trip through RpcClient::ExecuteCommand against a ServiceHost, beside a bare
// Unix-socket echo of the same bytes over a fresh connection, in the same run; each at 1, 4 and 16
// concurrent callers. The summary at the end gives the ratios.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include "bench/BenchSupport.h"
#include "bridge/RpcClient.h"
#include "platform/nativerpc/RpcFrame.h"
#include "platform/nativerpc/ServiceHost.h"

namespace {

using Qx::Bridge::Client::RpcClient;
namespace NativeRpc = ::Velmo::Platform::NativeRpc;

// The length must equal the 100-byte buffers of EchoLoop and BM_UnixEcho. With a shorter message
// the server would keep waiting for the rest while the client waits for its echo, and neither
// would finish.
const std::string kMessage(100, 'm');

// A private endpoint folder, a package identity, and the host.
struct Setup {
    std::string folder;
    NativeRpc::ServiceHost host;
    std::shared_ptr<RpcClient> client;
    std::string echoPath;

    // Order matters: the private folder is set before any endpoint or path is derived from it, and
    // each server is listening before its client opens a connection. A failed opening aborts the
    // process, so no benchmark runs against a half-built setup.
    Setup() {
        folder = Velmo::Bench::UsePrivateRpcFolder();
        host.AddEndpoint("QXSysInfoRpcEndpoint", "{\"Version\":\"1.0.0.0\"}");
        // Returns the message unchanged, so the reply carries the same 100 bytes as the bare
        // echo's.
        host.On("BenchService", 1, [](const std::string& message, const NativeRpc::ProgressSink&) {
            return NativeRpc::ServiceReply{0, message};
        });
        host.Start();
        client = RpcClient::GetClientForEndpoint("QXSysInfoRpcEndpoint");
        if (client->OpenConnection() != 0) std::abort();
        echoPath = folder + "/echo";
        EchoServer();
        std::filesystem::create_directories(folder + "/rpc");
        PooledHost(folder + "/rpc/QXAppHelperRpcEndpoint");
        pooledClient = RpcClient::GetClientForEndpoint("QXAppHelperRpcEndpoint");
        if (pooledClient->OpenConnection() != 0) std::abort();
    }

    // The baseline: a fixed set of threads, each accepting a connection, reading the 100 bytes, writing
    // them back and closing; nothing is started per connection.
    void EchoServer() {
        int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // Copying at most one byte less than the array keeps the final zero from the initialiser,
        // so the path stays terminated. The same path must be built in BM_UnixEcho.
        std::strncpy(a.sun_path, echoPath.c_str(), sizeof a.sun_path - 1);
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 128) != 0) std::abort();
        // Sixteen threads match the largest caller count, so at 16 callers each connection can
        // have its own thread. They are detached and loop for the life of the process, and the
        // listener stays open with them.
        for (int i = 0; i < 16; ++i) std::thread(&Setup::EchoLoop, listener).detach();
        ready.store(true);
    }
    static void EchoLoop(int listener) {
        char buffer[100];
        for (;;) {
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::size_t got = 0;
            // A stream socket may deliver the 100 bytes in pieces, so reads accumulate until the
            // buffer is full. A closed peer or an error ends the loop early, and only the bytes
            // received are sent back.
            while (got < sizeof buffer) {
                ssize_t n = recv(fd, buffer + got, sizeof buffer - got, 0);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            send(fd, buffer, got, MSG_NOSIGNAL);
            close(fd);
        }
    }
    // A second endpoint served straight from the frame layout by the same kind of fixed thread set, so the
    // client's own scaling shows apart from ServiceHost's thread per command.
    void PooledHost(const std::string& path) {
        int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 128) != 0) std::abort();
        for (int i = 0; i < 16; ++i) std::thread(&Setup::PooledLoop, listener).detach();
    }
    // Handles one frame per accepted connection: an Open frame turns the connection into a
    // session, and any other frame type is read as a command and answered with its own message. An
    // unreadable frame just closes the connection.
    static void PooledLoop(int listener) {
        using namespace NativeRpc;
        for (;;) {
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string body;
            if (ReadFrame(fd, body) != FrameRead::Ok) {
                close(fd);
                continue;
            }
            FrameReader in(body);
            if (in.Is(FrameType::Open)) {
                WriteAll(fd, *FrameWriter(FrameType::Opened).I32(0).U64(42).String(u"").Finish());
                // The session waits for its next frame on its own thread, because waiting here
                // would take one of the 16 pool threads away from the commands. The descriptor is
                // captured by value and belongs to that thread, which closes it; the loop must
                // not.
                std::thread([fd] {  // the session: answers its close
                    std::string b;
                    if (ReadFrame(fd, b) == FrameRead::Ok)
                        WriteAll(fd, *FrameWriter(FrameType::Closed).I32(0).Finish());
                    close(fd);
                })
                    .detach();
                continue;
            }
            // Fields are read by position, so these three are consumed and dropped only to reach
            // the message behind them.
            in.U64();
            in.String();
            in.U32();
            std::u16string message = in.String();
            WriteAll(fd, *FrameWriter(FrameType::Result).I32(0).U8(1).String(message).Finish());
            close(fd);
        }
    }

    std::atomic<bool> ready{false};
    std::shared_ptr<RpcClient> pooledClient;
};

// The static's initialisation is thread-safe: with several benchmark threads one builds the setup
// and the others wait. It is never deleted, so hosts and clients outlive the benchmarks.
Setup& Shared() {
    static Setup* setup = new Setup;
    while (!setup->ready.load()) std::this_thread::yield();
    return *setup;
}

// Socket creation, connect and close are inside the timed loop, so the baseline pays for a fresh
// connection on each iteration.
void BM_UnixEcho(benchmark::State& state) {
    auto& s = Shared();
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, s.echoPath.c_str(), sizeof a.sun_path - 1);
    char back[100];
    for (auto _ : state) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) state.SkipWithError("connect");
        send(fd, kMessage.data(), kMessage.size(), MSG_NOSIGNAL);
        std::size_t got = 0;
        while (got < sizeof back) {
            ssize_t n = recv(fd, back + got, sizeof back - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        close(fd);
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(state.iterations());
}
// UseRealTime bases the rate on wall time and adds "/real_time" to the name; Threads adds
// "/threads:4" and so on. Summary looks the rates up by exactly these names.
BENCHMARK(BM_UnixEcho)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

// All benchmark threads share one client, while each has its own reply, so the run also shows how
// the client copes with concurrent callers.
void BM_RpcRoundTrip(benchmark::State& state) {
    auto& s = Shared();
    std::optional<std::string> reply;
    for (auto _ : state) {
        if (s.client->ExecuteCommand("BenchService", 1, kMessage, reply) != 0) state.SkipWithError("command failed");
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RpcRoundTrip)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

void BM_RpcRoundTripPooledHost(benchmark::State& state) {
    auto& s = Shared();
    std::optional<std::string> reply;
    for (auto _ : state) {
        if (s.pooledClient->ExecuteCommand("BenchService", 1, kMessage, reply) != 0)
            state.SkipWithError("command failed");
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RpcRoundTripPooledHost)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

// Prints the ratios after the run.
class SummaryReporter : public Velmo::Bench::RateReporter {
public:
    void Summary(std::ostream& out) const {
        auto rate = [&](const char* name, int threads) {
            return Rate(std::string(name) + "/real_time/threads:" + std::to_string(threads));
        };
        for (const char* name : {"BM_RpcRoundTrip", "BM_RpcRoundTripPooledHost"}) {
            for (int t : {1, 4, 16}) {
                // Time is the inverse of rate, so the echo's rate goes on top: 40,000 echoes/s
                // against 20,000 commands/s prints 2x.
                double echo = rate("BM_UnixEcho", t), rpc = rate(name, t);
                if (echo > 0 && rpc > 0)
                    out << name << ", callers " << t << ": a round trip takes " << echo / rpc << "x the bare echo\n";
            }
        }
        for (const char* name : {"BM_UnixEcho", "BM_RpcRoundTrip", "BM_RpcRoundTripPooledHost"}) {
            // Here rates are compared directly: 20,000/s at one caller and 100,000/s at sixteen
            // prints 5x, where perfect scaling would be 16x.
            double one = rate(name, 1), sixteen = rate(name, 16);
            if (one > 0 && sixteen > 0)
                out << name << ": throughput at 16 callers is " << sixteen / one << "x that at 1\n";
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever is left is an error and ends
    // the program before any server starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The rates exist only once the run has gone through this reporter, so the summary has to
    // follow it.
    reporter.Summary(std::cout);
    benchmark::Shutdown();
    return 0;
}
