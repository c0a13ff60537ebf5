#pragma once
// Helpers shared by the audio module's files (internal to audio/).
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "platform/audio/RtkAudioCore.h"

namespace QX::AudioControl::Detail {

inline std::string OrEmpty(const std::optional<std::string>& t) { return t.value_or(std::string()); }

// A line of the diagnostic console (standard error).
inline void ConsoleLine(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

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
