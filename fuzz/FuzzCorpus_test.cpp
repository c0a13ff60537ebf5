// Every input of each fuzz target's corpus (its seeds and every input that once crashed) run through the
// target's entry function, so every build and every sanitizer run checks them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

// Declares a target's entry under a name of its own. The targets all define
// LLVMFuzzerTestOneInput, which could not be linked more than once into one program;
// VELMO_FUZZ_ENTRY(rpc_frame_fuzz) therefore declares VelmoFuzz_rpc_frame_fuzz, and the build has
// to supply that name.
#define VELMO_FUZZ_ENTRY(target) extern "C" int VelmoFuzz_##target(const std::uint8_t* data, std::size_t size);
VELMO_FUZZ_ENTRY(bridge_line_fuzz)
VELMO_FUZZ_ENTRY(result_reader_fuzz)
VELMO_FUZZ_ENTRY(value_set_fuzz)
VELMO_FUZZ_ENTRY(toast_xml_fuzz)
VELMO_FUZZ_ENTRY(rpc_frame_fuzz)
VELMO_FUZZ_ENTRY(machine_profile_fuzz)
VELMO_FUZZ_ENTRY(view_request_fuzz)
VELMO_FUZZ_ENTRY(analytics_reply_fuzz)
VELMO_FUZZ_ENTRY(feature_list_fuzz)
VELMO_FUZZ_ENTRY(consent_theme_fuzz)
VELMO_FUZZ_ENTRY(adaptive_card_fuzz)

namespace {

// The name serves both as the corpus folder and as the suffix of the test's name.
struct Target {
    const char* name;
    int (*entry)(const std::uint8_t*, std::size_t);
};

// GoogleTest finds this by argument type, so it must stay in the namespace of Target; otherwise a
// failure would print the struct's raw bytes.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EveryInputRunsThroughTheEntry) {
    const auto folder = std::filesystem::path(VELMO_FUZZ_CORPUS) / GetParam().name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    // Counted because an empty folder would otherwise pass without running anything.
    int inputs = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(file.path(), std::ios::binary);
        // Binary mode and the stream-buffer iterator keep every byte, white space and line ends
        // included. An empty file becomes a run with size 0.
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(file.path().string());
        EXPECT_EQ(GetParam().entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++inputs;
    }
    EXPECT_GT(inputs, 0) << "no seed corpus for " << GetParam().name;
}

// A new target needs three things: a declaration above, a line here and a corpus folder of the
// same name. The last argument names each test after its target; such names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus,
                         ::testing::Values(Target{"bridge_line_fuzz", VelmoFuzz_bridge_line_fuzz},
                                           Target{"result_reader_fuzz", VelmoFuzz_result_reader_fuzz},
                                           Target{"value_set_fuzz", VelmoFuzz_value_set_fuzz},
                                           Target{"toast_xml_fuzz", VelmoFuzz_toast_xml_fuzz},
                                           Target{"rpc_frame_fuzz", VelmoFuzz_rpc_frame_fuzz},
                                           Target{"machine_profile_fuzz", VelmoFuzz_machine_profile_fuzz},
                                           Target{"view_request_fuzz", VelmoFuzz_view_request_fuzz},
                                           Target{"analytics_reply_fuzz", VelmoFuzz_analytics_reply_fuzz},
                                           Target{"feature_list_fuzz", VelmoFuzz_feature_list_fuzz},
                                           Target{"consent_theme_fuzz", VelmoFuzz_consent_theme_fuzz},
                                           Target{"adaptive_card_fuzz", VelmoFuzz_adaptive_card_fuzz}),
                         [](const auto& target) { return std::string(target.param.name); });

}  // namespace
