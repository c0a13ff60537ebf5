/*
 * Keeps a feature list as a JSON file and its SHA-256 in the settings, and hands the text back
 * only when the two agree. Writing, reading and clearing each queue a task on the shared settings
 * queue, so a read queued after a write sees both of its halves. The tasks capture copies of the
 * path and the settings pointer, not the cache object, which may therefore be gone when they run.
 */
#include "featureswitch/FeatureSwitchCache.h"

#include <nettle/sha2.h>

#include <cstdint>

#include "featureswitch/FeatureSwitchManager.h"
#include "platform/core/ConfinedFolder.h"
#include "platform/winrt/ApplicationData.h"

namespace QX::AppFramework::FeatureSwitch {

namespace {

::Velmo::Platform::SerialQueue& Queue() { return ::Velmo::Platform::WinRT::ApplicationData::SettingsQueue(); }

// The cache file's folder, and its name there.
::Velmo::Platform::ConfinedFolder FolderOf(const std::filesystem::path& file) {
    return ::Velmo::Platform::ConfinedFolder(file.parent_path());
}
std::string NameOf(const std::filesystem::path& file) { return file.filename().string(); }

}  // namespace

FeatureSwitchCache::FeatureSwitchCache(std::filesystem::path localFeaturePath)
    : FeatureSwitchCache(std::move(localFeaturePath), std::make_shared<Wrappers::AppSettingWrapper>()) {}

FeatureSwitchCache::FeatureSwitchCache(std::filesystem::path localFeaturePath,
                                       std::shared_ptr<Wrappers::IAppSettingHelper> settings)
    : path_(std::move(localFeaturePath)), AppSettings(std::move(settings)) {}

// Each byte gives two digits, high half first: 0xBA becomes "ba", and the 32-byte digest becomes
// 64 characters.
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
    // The list is turned into text here, before queueing, so later changes to the caller's map do
    // not reach the file.
    return Async<void>::RunOn(Queue(), [path = path_, settings = AppSettings, text = features.ToJson().dump()] {
        std::filesystem::create_directories(path.parent_path());
        FolderOf(path).WriteFile(NameOf(path), text);
        // Stored after the file is written. If the write throws, the old checksum stays; if this
        // step fails, new text does not match the old checksum and reads as no cache.
        settings->StoreAppSetting(featureSwitchKeyName, Checksum(text));
    });
}

Async<OptionalText> FeatureSwitchCache::ReadFromCacheAsync() {
    return Async<OptionalText>::RunOn(Queue(), [path = path_, settings = AppSettings]() -> OptionalText {
        auto folder = FolderOf(path);
        std::string text;
        try {
            if (!folder.IsFile(NameOf(path))) return std::nullopt;
            text = folder.ReadFile(NameOf(path));
        } catch (const ::Velmo::Platform::FileAccessError&) {
            return std::nullopt;  // a link or a special file in its place is no cache
        }
        auto stored = settings->RetrieveAppSetting(featureSwitchKeyName);
        if (!stored || *stored != Checksum(text)) return std::nullopt;
        // Cleaned up only after the comparison, because the checksum covers the raw bytes and a
        // replaced sequence would no longer match.
        return ::Velmo::Platform::SanitizeUtf8(text);
    });
}

Async<std::optional<FeatureSwitchModels::FeatureMap>> FeatureSwitchCache::ReadAsync() {
    // An absent text passes through the parser as an absent list, the same outcome as an empty or
    // malformed one.
    return ReadFromCacheAsync().Then(
        [](const Async<OptionalText>& text) { return FeatureSwitchManager::ParseMainFeatureList(text.Get()); });
}

Async<void> FeatureSwitchCache::ClearAsync() {
    // Removing a file that does not exist is no error. The checksum stays in the settings, where
    // it has no effect without a file.
    return Async<void>::RunOn(Queue(), [path = path_] { std::filesystem::remove(path); });
}

}  // namespace QX::AppFramework::FeatureSwitch
