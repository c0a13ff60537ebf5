#pragma once
// "The diagnostic console": what the system writes to its console goes to standard error, one line each,
// and to the trace as an event of the provider "Velmo-DiagnosticConsole" (so VELMO_TRACE_FILE and test
// sessions see it). Standard output is never written: it carries only bridge lines.
#include <string_view>

namespace Velmo::Platform::Etw {

class DiagnosticConsole {
public:
    static constexpr std::string_view ProviderName = "Velmo-DiagnosticConsole";
    static void WriteLine(std::string_view line);
};

}  // namespace Velmo::Platform::Etw
