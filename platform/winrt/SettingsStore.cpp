#include "platform/winrt/SettingsStore.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <bit>
#include <chrono>
#include <cstdint>

namespace Velmo::Platform::WinRT {
namespace {

[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
    throw SettingsStoreError("The local settings could not be " + std::string(what) + ": " +
                                 (db ? sqlite3_errmsg(db) : "out of memory") + ".",
                             db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
}

// One prepared statement, finalized on every path so no read transaction outlives its call.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql, std::string_view what) : db_(db), what_(what) {
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
            Fail(db_, what_);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, std::string_view text) {
        if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            Fail(db_, what_);
    }
    void Bind(int index, std::int64_t value) {
        if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail(db_, what_);
    }
    // True while a row is there; false when done.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail(db_, what_);
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }

private:
    sqlite3* db_;
    std::string_view what_;
    sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql, std::string_view what) {
    Statement s(db, sql, what);
    while (s.Step()) {}
}

// The setup steps may meet another process that is creating the same file; they are retried for as long
// as the busy timeout would wait.
template <class F>
void RetryWhileBusy(F&& step) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SettingsStore::BusyTimeoutMs);
    for (;;) {
        try {
            step();
            return;
        } catch (const SettingsStoreError& e) {
            int rc = e.SqliteCode() & 0xFF;
            if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline) throw;
            sqlite3_sleep(5);
        }
    }
}

// Stored columns: type (PropertyType), value (typed by kind), offset (minutes, date-times only).
// Doubles are kept by their bits, so NaN, infinities and -0 come back exactly.
void BindValue(Statement& s, const PropertyValue& value) {
    s.Bind(3, static_cast<std::int64_t>(value.Type()));
    std::int64_t offset = 0;
    switch (value.Type()) {
        case PropertyType::String:
            s.Bind(4, value.GetString());
            break;
        case PropertyType::Boolean:
            s.Bind(4, std::int64_t{value.GetBoolean() ? 1 : 0});
            break;
        case PropertyType::Int32:
            s.Bind(4, std::int64_t{value.GetInt32()});
            break;
        case PropertyType::Int64:
            s.Bind(4, value.GetInt64());
            break;
        case PropertyType::Double:
            s.Bind(4, std::bit_cast<std::int64_t>(value.GetDouble()));
            break;
        case PropertyType::DateTime: {
            const auto& dt = value.GetDateTime();
            s.Bind(4, std::chrono::duration_cast<std::chrono::nanoseconds>(dt.UtcTime.time_since_epoch()).count());
            offset = dt.Offset.count();
            break;
        }
    }
    s.Bind(5, offset);
}

PropertyValue ReadValue(const Statement& s) {
    switch (static_cast<PropertyType>(s.Int(0))) {
        case PropertyType::String:
            return PropertyValue::CreateString(s.Text(1));
        case PropertyType::Boolean:
            return PropertyValue::CreateBoolean(s.Int(1) != 0);
        case PropertyType::Int32:
            return PropertyValue::CreateInt32(static_cast<std::int32_t>(s.Int(1)));
        case PropertyType::Int64:
            return PropertyValue::CreateInt64(s.Int(1));
        case PropertyType::Double:
            return PropertyValue::CreateDouble(std::bit_cast<double>(s.Int(1)));
        case PropertyType::DateTime: {
            std::chrono::system_clock::time_point t(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(s.Int(1))));
            return PropertyValue::CreateDateTime(DateTimeOffset{t, std::chrono::minutes(s.Int(2))});
        }
    }
    throw SettingsStoreError("The local settings hold a value of an unknown kind.");
}

}  // namespace

std::string SettingsStore::FoldKey(std::string_view key) {
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(key.data(), static_cast<int32_t>(key.size())));
    icu::UnicodeString folded;
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        folded.append(u_foldCase(c, U_FOLD_CASE_DEFAULT));
        i += U16_LENGTH(c);
    }
    std::string out;
    folded.toUTF8String(out);
    return out;
}

SettingsStore::SettingsStore(const std::filesystem::path& file) {
    int rc =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw SettingsStoreError("The local settings could not be opened at " + file.string() + ": " + message + ".");
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, BusyTimeoutMs);
        RetryWhileBusy([&] {
            Statement s(db_, "PRAGMA journal_mode=WAL", "opened");
            if (!s.Step() || s.Text(0) != "wal")
                throw SettingsStoreError("The local settings could not be switched to write-ahead logging.");
        });
        RetryWhileBusy([&] { Exec(db_, "PRAGMA synchronous=FULL", "opened"); });
        RetryWhileBusy([&] {
            Exec(db_,
                 "CREATE TABLE IF NOT EXISTS settings("
                 "fold TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL, value, "
                 "offset INTEGER NOT NULL DEFAULT 0)",
                 "opened");
        });
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SettingsStore::~SettingsStore() { sqlite3_close(db_); }

void SettingsStore::Insert(std::string_view key, const PropertyValue& value) {
    std::lock_guard lock(mutex_);
    Statement s(
        db_,
        "INSERT INTO settings(fold, name, type, value, offset) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(fold) DO UPDATE SET type = excluded.type, value = excluded.value, offset = excluded.offset",
        "written");
    s.Bind(1, FoldKey(key));
    s.Bind(2, key);
    BindValue(s, value);
    s.Step();
}

std::optional<PropertyValue> SettingsStore::TryLookup(std::string_view key) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT type, value, offset FROM settings WHERE fold = ?1", "read");
    s.Bind(1, FoldKey(key));
    if (!s.Step()) return std::nullopt;
    return ReadValue(s);
}

bool SettingsStore::HasKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT 1 FROM settings WHERE fold = ?1", "read");
    s.Bind(1, FoldKey(key));
    return s.Step();
}

bool SettingsStore::Remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "DELETE FROM settings WHERE fold = ?1", "written");
    s.Bind(1, FoldKey(key));
    s.Step();
    return sqlite3_changes(db_) > 0;
}

void SettingsStore::Clear() {
    std::lock_guard lock(mutex_);
    Exec(db_, "DELETE FROM settings", "written");
}

std::vector<std::string> SettingsStore::Keys() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT name FROM settings ORDER BY fold", "read");
    std::vector<std::string> keys;
    while (s.Step()) keys.push_back(s.Text(0));
    return keys;
}

std::size_t SettingsStore::Size() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT count(*) FROM settings", "read");
    s.Step();
    return static_cast<std::size_t>(s.Int(0));
}

}  // namespace Velmo::Platform::WinRT
