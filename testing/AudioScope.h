#pragma once
// Gives the test a fresh simulated audio system built from the given "audio" section of a machine profile
// (nullopt: a machine without one) for the scope's life; afterwards the next use reads the real profile again.
#include <optional>
#include <ostream>

#include "platform/audio/SimulatedAudio.h"

namespace Velmo::Platform::Audio {
// Readable write records in test failures.
inline void PrintTo(const WriteRecord& w, std::ostream* os) {
    *os << "{" << w.object << ", " << w.member << ", " << w.value.dump() << "}";
}
}  // namespace Velmo::Platform::Audio

namespace Velmo::Testing {

class AudioScope {
public:
    explicit AudioScope(const std::optional<Platform::Json>& section) {
        Platform::Audio::SimulatedAudio::ResetForTesting(section);
    }
    ~AudioScope() { Platform::Audio::SimulatedAudio::UnloadForTesting(); }
    AudioScope(const AudioScope&) = delete;
    AudioScope& operator=(const AudioScope&) = delete;
};

}  // namespace Velmo::Testing
