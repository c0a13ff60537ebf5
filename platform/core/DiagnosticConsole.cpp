#include "platform/core/DiagnosticConsole.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace Velmo::Platform::DiagnosticConsole {

namespace {
constinit std::atomic<TraceWriter> traceWriter{nullptr};
}  // namespace

void WriteLine(std::string_view line) noexcept {
    try {
        std::string text(line);
        for (auto& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        if (TraceWriter writer = traceWriter.load(std::memory_order_acquire)) {
            text.pop_back();
            writer(text);
        }
    } catch (...) {
        // Out of memory or a failing trace: the console is the last resort and has no one to tell.
    }
}

void AttachTrace(TraceWriter writer) noexcept { traceWriter.store(writer, std::memory_order_release); }

}  // namespace Velmo::Platform::DiagnosticConsole
