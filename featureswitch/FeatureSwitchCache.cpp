#include "featureswitch/FeatureSwitchCache.h"

#include <nettle/sha2.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "featureswitch/FeatureSwitchManager.h"
#include "platform/winrt/ApplicationData.h"

namespace QX::AppFramework::FeatureSwitch {

namespace {

::Velmo::Platform::SerialQueue& Queue() { return ::Velmo::Platform::WinRT::ApplicationData::SettingsQueue(); }

// Replaces the file with the bytes in one step: a temporary file beside it, then a rename.
void ReplaceFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    auto temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) throw std::runtime_error("The feature list cache cannot be written.");
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        std::filesystem::remove(temporary);
        throw std::system_error(ec, "The feature list cache cannot be written");
    }
}

}  // namespace

FeatureSwitchCache::FeatureSwitchCache(std::filesystem::path localFeaturePath)
    : FeatureSwitchCache(std::move(localFeaturePath), std::make_shared<Wrappers::AppSettingWrapper>()) {}

FeatureSwitchCache::FeatureSwitchCache(std::filesystem::path localFeaturePath,
                                       std::shared_ptr<Wrappers::IAppSettingHelper> settings)
    : path_(std::move(localFeaturePath)), AppSettings(std::move(settings)) {}

std::string FeatureSwitchCache::Checksum(std::string_view bytes) {
    sha256_ctx sha;
    sha256_init(&sha);
    sha256_update(&sha, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&sha, sizeof digest, digest);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * sizeof digest);
    for (std::uint8_t b : digest) {
        text.push_back(Hex[b >> 4]);
        text.push_back(Hex[b & 0xF]);
    }
    return text;
}

Async<void> FeatureSwitchCache::WriteAsync(const FeatureSwitchModels::FeatureMap& features) {
    return Async<void>::RunOn(Queue(), [path = path_, settings = AppSettings, text = features.ToJson().dump()] {
        ReplaceFile(path, text);
        settings->StoreAppSetting(featureSwitchKeyName, Checksum(text));
    });
}

Async<OptionalText> FeatureSwitchCache::ReadFromCacheAsync() {
    return Async<OptionalText>::RunOn(Queue(), [path = path_, settings = AppSettings]() -> OptionalText {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string text = bytes.str();
        auto stored = settings->RetrieveAppSetting(featureSwitchKeyName);
        if (!stored || *stored != Checksum(text)) return std::nullopt;
        return ::Velmo::Platform::SanitizeUtf8(text);
    });
}

Async<std::optional<FeatureSwitchModels::FeatureMap>> FeatureSwitchCache::ReadAsync() {
    return ReadFromCacheAsync().Then(
        [](const Async<OptionalText>& text) { return FeatureSwitchManager::ParseMainFeatureList(text.Get()); });
}

Async<void> FeatureSwitchCache::ClearAsync() {
    return Async<void>::RunOn(Queue(), [path = path_] { std::filesystem::remove(path); });
}

}  // namespace QX::AppFramework::FeatureSwitch
