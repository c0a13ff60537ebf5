#pragma once
// A copy of a feature list in the local folder, trusted only while its bytes match the SHA-256 checksum
// kept in the local settings. Nothing in the feature-switch build uses it. Its operations run in order on
// the settings queue.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "featureswitch/Async.h"
#include "featureswitch/FeatureSwitchModels.h"
#include "featureswitch/FeatureSwitchWrappers.h"

namespace QX::AppFramework::FeatureSwitch {

class FeatureSwitchCache {
public:
    static constexpr const char* featureSwitchKeyName = "featureSwitchModule/checksum-enabled-feature-list";

    explicit FeatureSwitchCache(std::filesystem::path localFeaturePath);
    FeatureSwitchCache(std::filesystem::path localFeaturePath, std::shared_ptr<Wrappers::IAppSettingHelper> settings);

    // Writes the list's JSON text (replacing the file in one step) and stores its checksum.
    Async<void> WriteAsync(const FeatureSwitchModels::FeatureMap& features);
    // The cached text while its checksum matches the stored one; nothing otherwise (no file included).
    Async<OptionalText> ReadFromCacheAsync();
    // ParseMainFeatureList of the cached text.
    Async<std::optional<FeatureSwitchModels::FeatureMap>> ReadAsync();
    // Deletes the cache file.
    Async<void> ClearAsync();

    // SHA-256 of the bytes in lower-case hexadecimal.
    static std::string Checksum(std::string_view bytes);

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::shared_ptr<Wrappers::IAppSettingHelper> AppSettings;
};

}  // namespace QX::AppFramework::FeatureSwitch
