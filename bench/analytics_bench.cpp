// One exchange of the analytics emitter (open, CONNECT, a 100-event COLLECT, close) through RpcDataEmitter
// beside the same four native calls made directly on the client library's table, against the simulated
// agent, alternating in one benchmark whose "ratio" counter is the emitter's time over the native calls'.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "analytics/library/AnalyticsSession.h"
#include "analytics/library/DataClassSerializers.h"
#include "analytics/library/DataEmitters.h"
#include "analytics/library/MessageFormatHelper.h"
#include "analytics/modules/AppEvent.h"
#include "bench/BenchSupport.h"
#include "bench/InterleavedRatio.h"
#include "bridge/NativeMethods.h"
#include "bridge/RpcClient.h"
#include "platform/json/Json.h"
#include "platform/nativerpc/ServiceHost.h"
#include "tools/services/AnalyticsAgent.h"

namespace {

namespace NativeRpc = ::Velmo::Platform::NativeRpc;
using QX::Analytics::AnalyticsResult;
using QX::Analytics::MessageFormatHelper;
using QX::Analytics::RpcDataEmitter;
using QX::AppFramework::Analytics::AppEvent;
using Qx::Bridge::Client::RpcClient;
using ::Velmo::Platform::Utf8ToUtf16;

constexpr const char* kApp = "Kaviro";

// A private endpoint folder, a package identity, the agent with AppEvent registered, and the batch.
struct Setup {
    std::string folder;
    NativeRpc::ServiceHost host;
    std::string batch;
    std::u16string connect16, collect16, endpoint16, clientId16;

    Setup() {
        folder = Velmo::Bench::UsePrivateRpcFolder();
        host.AddEndpoint(std::string(RpcClient::AnalyticsEndpoint), "{\"Version\":\"1.0.0.0\"}");
        Velmo::Tools::SimulatedAnalyticsAgent::Install(host);
        host.Start();
        RpcDataEmitter emitter;
        if (emitter.SendRegistration(kApp, {QX::Analytics::DataClassTypeJsonSerializer::ToJson(AppEvent::Type())}) !=
            AnalyticsResult::Success)
            std::abort();

        QX::Analytics::Session::AnalyticsSession session(std::make_unique<QX::Analytics::ConsoleDataEmitter>());
        session.InitAppSession(kApp, "1.2.3.0", "", "User");
        batch = "{\"events\":[{" + session.GetAppSession() + ",\"data\":[";
        for (int i = 0; i < 100; ++i) {
            AppEvent event;
            event.EventID = QX::Analytics::Session::NewGuid();
            event.EventCategory = "navigation";
            event.EventType = "click";
            event.EventName = "home-tile-" + std::to_string(i);
            event.EventParm1 = "source=dashboard";
            event.EventParm7 = std::string(120, 'p');
            batch += (i ? "," : "") + QX::Analytics::Session::AnalyticsSession::GetEventData(event);
        }
        batch += "]}]}";

        connect16 = Utf8ToUtf16(MessageFormatHelper::FormatConnectAppMessage(kApp));
        collect16 = Utf8ToUtf16(MessageFormatHelper::FormatSendEventsMessage(kApp, batch));
        endpoint16 = Utf8ToUtf16(RpcClient::AnalyticsEndpoint);
        clientId16 = Utf8ToUtf16(RpcClient::GetClientForEndpoint(RpcClient::AnalyticsEndpoint)->ClientId());
    }
};

Setup& TheSetup() {
    static Setup* setup = new Setup;
    return *setup;
}

// The four native calls of one exchange, made directly on the library's table; seconds taken.
double NativeCalls(Setup& s, const Qx::Bridge::Client::NativeMethods& native) {
    auto start = std::chrono::steady_clock::now();
    void* binding = nullptr;
    void* context = nullptr;
    char16_t info[129] = {};
    if (native.OpenRpcConnection(s.endpoint16.c_str(), s.clientId16.c_str(), 128, info, &binding, &context) != 0)
        std::abort();
    for (const std::u16string* message : {&s.connect16, &s.collect16}) {
        char16_t* reply = nullptr;
        if (native.RpcExecuteCommand(context, u"TA", 0, message->c_str(), nullptr, &reply) != 0) std::abort();
        benchmark::DoNotOptimize(reply);
        native.RpcUserFreeMem(reply);
    }
    native.CloseRpcConnection(&binding, &context);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One exchange through the emitter; seconds taken.
double EmitterExchange(Setup& s, RpcDataEmitter& emitter) {
    auto start = std::chrono::steady_clock::now();
    if (emitter.SendEvents(kApp, s.batch) != AnalyticsResult::Success) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both, interleaved, so machine noise falls on each alike; "ratio" is the emitter's time over the native
// calls' (the goal is within 1.5x).
void BM_EmitterExchangeRatio(benchmark::State& state) {
    auto& s = TheSetup();
    auto native = Qx::Bridge::Client::NativeMethods::Default();
    RpcDataEmitter emitter;
    Velmo::Bench::InterleavedRatio(
        state, "native", [&] { return NativeCalls(s, native); }, "emitter",
        [&] { return EmitterExchange(s, emitter); });
}
BENCHMARK(BM_EmitterExchangeRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
