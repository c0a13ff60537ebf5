#pragma once
// A settings container of the application data and its map of typed values.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winrt/PropertyValue.h"
#include "platform/winrt/SettingsStore.h"

namespace Velmo::Platform::WinRT {

// The values of a container. Keys are case-insensitive ("A" and "a" are one key); every call reads or
// writes the settings file, so other processes' writes are seen at once. Throws SettingsStoreError.
class ApplicationDataContainerSettings {
public:
    explicit ApplicationDataContainerSettings(std::shared_ptr<SettingsStore> store) : store_(std::move(store)) {}

    // Stores value under key, replacing any earlier value (the key keeps the spelling it was first written with).
    void Insert(std::string_view key, const PropertyValue& value) { store_->Insert(key, value); }
    // The value under key, or std::nullopt when the key is absent.
    std::optional<PropertyValue> TryLookup(std::string_view key) const { return store_->TryLookup(key); }
    bool HasKey(std::string_view key) const { return store_->HasKey(key); }
    // Removes key; true when it was there.
    bool Remove(std::string_view key) { return store_->Remove(key); }
    void Clear() { store_->Clear(); }
    std::vector<std::string> Keys() const { return store_->Keys(); }
    std::size_t Size() const { return store_->Size(); }
    // The writes `body` makes on this thread are committed together, with one sync, or not at all.
    void InTransaction(const std::function<void()>& body) { store_->InTransaction(body); }

private:
    std::shared_ptr<SettingsStore> store_;
};

class ApplicationDataContainer {
public:
    explicit ApplicationDataContainer(std::shared_ptr<SettingsStore> store) : store_(std::move(store)) {}
    ApplicationDataContainerSettings Values() const { return ApplicationDataContainerSettings(store_); }

private:
    std::shared_ptr<SettingsStore> store_;
};

}  // namespace Velmo::Platform::WinRT
