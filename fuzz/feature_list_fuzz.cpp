// Any feature list text (the policy folder's file, the companion's answer, the packaged file): its records,
// written back, or a clear failure.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "featureswitch/FeatureSwitchModels.h"
#include "platform/json/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = ::Velmo::Platform::TryParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) return 0;
    try {
        if (auto list = QX::AppFramework::FeatureSwitch::FeatureSwitchModels::ReadFeatureList(*json))
            (void)::Velmo::Platform::DumpJs(list->ToJson());
    } catch (const std::exception&) {}
    return 0;
}
