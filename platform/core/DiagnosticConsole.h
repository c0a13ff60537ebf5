#pragma once
// The diagnostic console: what the system writes to "the console", and what velmo itself reports there
// (its own lines start "velmo: "). Every line goes to standard error, never standard output, and to the
// trace as a "Line" event of the "Velmo-Platform-DiagnosticConsole" provider once the event tracing of
// platform/etw is linked into the program (it attaches itself at start-up).
#include <string_view>

namespace Velmo::Platform::DiagnosticConsole {

// Writes `line` and a line break to standard error in one write, so lines of several threads never mix;
// a line break inside `line` becomes a space, so one call is always one line. Never throws.
void WriteLine(std::string_view line) noexcept;

// The trace's half of the console: called with each line (without its line break). Attaching replaces the
// previous writer; nullptr detaches.
using TraceWriter = void (*)(std::string_view line);
void AttachTrace(TraceWriter writer) noexcept;

}  // namespace Velmo::Platform::DiagnosticConsole
