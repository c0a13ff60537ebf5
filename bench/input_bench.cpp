// Growth of the work on large outside input: each benchmark measures an input and one 4 times its size,
// interleaved, and reports the ratio of their costs (linear growth is about 4).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/StdioBridge.h"
#include "bench/InterleavedRatio.h"
#include "platform/winrt/XmlDocument.h"

namespace {

template <class F>
double Seconds(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The input at its quarter size (k = 1) beside the whole (k = 4).
template <class Measure>
void Ratio(benchmark::State& state, Measure measure) {
    Velmo::Bench::InterleavedRatio(
        state, "quarter", [&] { return measure(1); }, "whole", [&] { return measure(4); });
}

// A toast with 30,000 (k = 1) and with 120,000 (k = 4) attributes on one element.
const std::string& ToastText(int k) {
    static const std::string* texts = [] {
        auto* t = new std::string[5];
        for (int n : {1, 4}) {
            std::string xml = "<toast";
            for (int i = 0; i < 30000 * n; ++i) xml += " a" + std::to_string(i) + "='v'";
            t[n] = xml + "/>";
        }
        return t;
    }();
    return texts[k];
}

// The baseline: the XML parser alone on the same texts (its growth shows what the memory hierarchy adds).
void BM_ToastParseOnly(benchmark::State& state) {
    Ratio(state, [](int k) {
        pugi::xml_document d;
        const auto& text = ToastText(k);
        return Seconds([&] { d.load_buffer(text.data(), text.size()); });
    });
}
BENCHMARK(BM_ToastParseOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ToastAttributes(benchmark::State& state) {
    Ratio(state, [](int k) {
        ::Velmo::Platform::WinRT::XmlDocument d;
        return Seconds([&] { d.LoadXml(ToastText(k)); });
    });
}
BENCHMARK(BM_ToastAttributes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One bridge line of `bytes` read through a pipe, then a short one.
double ReadLine(std::size_t bytes) {
    int fds[2];
    if (::pipe(fds) != 0) return 0;
    std::thread writer([&] {
        std::string block(1 << 20, ' ');
        for (std::size_t sent = 0; sent < bytes; sent += block.size())
            if (::write(fds[1], block.data(), std::min(block.size(), bytes - sent)) < 0) break;
        if (::write(fds[1], "\n{}\n", 4) < 0) {}
        ::close(fds[1]);
    });
    QX::Velmo::LineReader reader(fds[0]);
    double t = Seconds([&] { reader.Run([](std::string_view line) { benchmark::DoNotOptimize(line.size()); }); });
    writer.join();
    ::close(fds[0]);
    return t;
}

// Lines within the bound (16 and 64 MiB) are kept and handed over.
void BM_BridgeLineKept(benchmark::State& state) {
    Ratio(state, [](int k) { return ReadLine(static_cast<std::size_t>(k) * (16u << 20)); });
}
BENCHMARK(BM_BridgeLineKept)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Lines beyond it (100 and 400 MB) are refused and skipped.
void BM_BridgeLineRefused(benchmark::State& state) {
    Ratio(state, [](int k) { return ReadLine(static_cast<std::size_t>(k) * 100'000'000u); });
}
BENCHMARK(BM_BridgeLineRefused)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
