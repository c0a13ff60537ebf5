#pragma once
// The SQLite file behind the local settings.
//
// A read always sees what any process has committed, and every write is its own transaction (or part of one
// InTransaction makes), committed (WAL mode, synchronous=FULL) before the call returns. Statements are
// prepared once per connection. Values read are kept only while no connection of any process has committed
// since: every commit rewrites the header of the write-ahead log's index ("<file>-shm"), which the store
// compares, without a system call, before trusting what it kept. A call that meets a file locked by another
// process waits for it up to BusyTimeout, measured on the process clock, then fails.
// Keys are case-insensitive: each row is keyed by the key's simple Unicode case folding and keeps the
// spelling the key was first written with.
//
// A file found damaged when it is opened (not a database, corrupt, or holding a settings table of another
// layout) is moved aside to "<name>.damaged-<UTC time>" and a new one is made; a locked file is never
// taken for a damaged one. Every failure names the file.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Clock.h"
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
    // Opens the file, creating it and its table when missing (or replacing a damaged one). Throws
    // SettingsStoreError.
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

    // Runs `body` as one transaction: the writes this thread makes through the store meanwhile are
    // committed together, with one sync, or not at all when `body` throws. Other threads' calls wait
    // until it ends.
    void InTransaction(const std::function<void()>& body);

    const std::filesystem::path& File() const { return file_; }
    // Where a damaged file found at opening was moved, when one was.
    const std::optional<std::filesystem::path>& DamagedCopy() const { return damagedCopy_; }

    // The form under which a key is stored: its simple Unicode case folding ("A" and "a" are one key).
    static std::string FoldKey(std::string_view key);

    static constexpr Duration BusyTimeout = std::chrono::seconds(60);
    static constexpr std::size_t kMaxKept = 1024;

private:
    struct Connection;
    class CommitWatch;
    void Open();
    std::optional<PropertyValue> Read(const std::string& fold);
    void Forget();  // after a write: what was kept is stale

    std::filesystem::path file_;
    std::optional<std::filesystem::path> damagedCopy_;
    std::recursive_mutex mutex_;
    std::unique_ptr<Connection> db_;
    int transactionDepth_ = 0;
    // Values read, by folded key (absent keys too), and the index header they were read under.
    std::unique_ptr<CommitWatch> watch_;
    std::unordered_map<std::string, std::optional<PropertyValue>> kept_;
    std::optional<std::string> keptAt_;
};

}  // namespace Velmo::Platform::WinRT
