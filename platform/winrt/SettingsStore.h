#pragma once
// The SQLite file behind the local settings.
//
// Every call goes to the file: a read always sees what any process has committed, and every write is its
// own transaction, committed (WAL mode, synchronous=FULL) before the call returns. A busy timeout lets
// writers of several processes wait for each other instead of failing. Keys are case-insensitive: each row
// is keyed by the key's simple Unicode case folding and keeps the spelling the key was first written with.
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winrt/PropertyValue.h"

struct sqlite3;

namespace Velmo::Platform::WinRT {

class SettingsStoreError : public std::runtime_error {
public:
    explicit SettingsStoreError(const std::string& message, int sqliteCode = 0)
        : std::runtime_error(message), sqliteCode_(sqliteCode) {}
    int SqliteCode() const { return sqliteCode_; }  // extended SQLite result code, 0 when none

private:
    int sqliteCode_;
};

class SettingsStore {
public:
    // Opens the file, creating it and its table when missing. Throws SettingsStoreError.
    explicit SettingsStore(const std::filesystem::path& file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    void Insert(std::string_view key, const PropertyValue& value);
    std::optional<PropertyValue> TryLookup(std::string_view key);
    bool HasKey(std::string_view key);
    bool Remove(std::string_view key);  // true when the key existed
    void Clear();
    std::vector<std::string> Keys();  // as first written, ordered by folded key
    std::size_t Size();

    // The form under which a key is stored: its simple Unicode case folding ("A" and "a" are one key).
    static std::string FoldKey(std::string_view key);

    static constexpr int BusyTimeoutMs = 60000;

private:
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace Velmo::Platform::WinRT
