#pragma once
// Helpers shared by the audio module's files (internal to audio/).
#include <exception>
#include <string>
#include <string_view>

#include "platform/audio/RtkAudioCore.h"
#include "platform/core/DiagnosticConsole.h"

namespace QX::AudioControl::Detail {

inline std::string OrEmpty(const std::optional<std::string>& t) { return t.value_or(std::string()); }

inline void ConsoleLine(std::string_view line) { ::Velmo::Platform::DiagnosticConsole::WriteLine(line); }

// Runs fn; its failure becomes the console line "<label> error: <message>" and goes no further.
template <class Fn>
void Guarded(std::string_view label, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ConsoleLine(std::string(label) + " error: " + e.what());
    } catch (...) {
        ConsoleLine(std::string(label) + " error");
    }
}

}  // namespace QX::AudioControl::Detail
