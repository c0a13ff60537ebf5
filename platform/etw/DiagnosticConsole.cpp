/*
 * Writes each line to standard error and then, if its provider is enabled, as an event. The mutex
 * keeps a line and its newline together between threads; it is released before the event goes out,
 * so delivery does not hold up other writers.
 */
#include "platform/etw/DiagnosticConsole.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/etw/EventProvider.h"

namespace Velmo::Platform::Etw {

namespace {
const EventProvider& Trace() {
    static const EventProvider* p =
        new EventProvider(std::string(DiagnosticConsole::ProviderName), "6a0f2c1e-93b4-4b8e-9d57-2f1c0e7a4b31");
    return *p;
}
std::mutex& WriteMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}
}  // namespace

void DiagnosticConsole::WriteLine(std::string_view line) {
    {
        std::lock_guard lock(WriteMutex());
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    if (Trace().IsEnabled()) Trace().Write(1, Level::Informational, "ConsoleLine", Json({{"line", line}}));
}

}  // namespace Velmo::Platform::Etw
