#include "platform/winrt/SettingsStore.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/core/DiagnosticConsole.h"

namespace Velmo::Platform::WinRT {
namespace {

// A file that is not a sound settings file of ours: the store moves it aside and makes a new one.
class DamagedFile : public SettingsStoreError {
public:
    using SettingsStoreError::SettingsStoreError;
};

int Primary(int code) { return code & 0xFF; }

std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

}  // namespace

namespace {

// An open connection to the file, and how its failures are told.
struct Core {
    explicit Core(const std::filesystem::path& f) : file(f) {}

    [[noreturn]] void Fail(std::string_view what, int code = 0) const {
        if (code == 0) code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
        throw SettingsStoreError("The local settings file " + file.string() + " could not be " + std::string(what) +
                                     ": " + ErrorText(db) + ".",
                                 code);
    }

    // A file locked by another process: wait for it on the process clock, a little longer each time.
    static int OnBusy(void* self, int count) {
        auto& c = *static_cast<Core*>(self);
        auto now = Clock::Current().Now();
        if (count == 0) c.busySince = now;
        if (now - c.busySince >= SettingsStore::BusyTimeout) return 0;
        static constexpr int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25};
        sqlite3_sleep(kDelaysMs[std::min(count, 6)]);
        return 1;
    }

    std::filesystem::path file;
    sqlite3* db = nullptr;
    SteadyTime busySince{};
};

// One statement of a connection. Each use binds, steps and is reset on every path, so no read transaction
// outlives its call.
class Statement {
public:
    Statement(Core& c, const char* sql, unsigned flags = SQLITE_PREPARE_PERSISTENT) : c_(c) {
        if (sqlite3_prepare_v3(c.db, sql, -1, flags, &stmt_, nullptr) != SQLITE_OK) c.Fail("opened");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    class Use {
    public:
        Use(Statement& s, std::string_view what) : s_(s), what_(what) {}
        ~Use() {
            sqlite3_reset(s_.stmt_);
            sqlite3_clear_bindings(s_.stmt_);
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        Use& Bind(int index, std::string_view text) {
            if (sqlite3_bind_text(s_.stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
                SQLITE_OK)
                s_.c_.Fail(what_);
            return *this;
        }
        Use& Bind(int index, std::int64_t value) {
            if (sqlite3_bind_int64(s_.stmt_, index, value) != SQLITE_OK) s_.c_.Fail(what_);
            return *this;
        }
        // True while a row is there; false when done.
        bool Step() {
            int rc = sqlite3_step(s_.stmt_);
            if (rc == SQLITE_ROW) return true;
            if (rc == SQLITE_DONE) return false;
            s_.c_.Fail(what_, rc);
        }
        std::int64_t Int(int column) const { return sqlite3_column_int64(s_.stmt_, column); }
        std::string Text(int column) const {
            auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_.stmt_, column));
            return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_.stmt_, column))) : std::string();
        }

    private:
        Statement& s_;
        std::string_view what_;
    };

private:
    Core& c_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs a setup statement to its end; the first row's first column, when there is one.
std::string Exec(Core& c, const char* sql) {
    Statement s(c, sql, 0);
    Statement::Use use(s, "opened");
    std::string first;
    if (use.Step()) first = use.Text(0);
    while (use.Step()) {}
    return first;
}

struct Statements {
    explicit Statements(Core& c)
        : insert(c,
                 "INSERT INTO settings(fold, name, type, value, offset) VALUES(?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(fold) DO UPDATE SET type = excluded.type, value = excluded.value, "
                 "offset = excluded.offset"),
          lookup(c, "SELECT type, value, offset FROM settings WHERE fold = ?1"),
          remove(c, "DELETE FROM settings WHERE fold = ?1"),
          clear(c, "DELETE FROM settings"),
          keys(c, "SELECT name FROM settings ORDER BY fold"),
          count(c, "SELECT count(*) FROM settings"),
          begin(c, "BEGIN IMMEDIATE"),
          commit(c, "COMMIT"),
          rollback(c, "ROLLBACK") {}
    Statement insert, lookup, remove, clear, keys, count, begin, commit, rollback;
};

}  // namespace

// The header of the write-ahead log's index: two copies of 48 bytes at the start of "<file>-shm" (SQLite's
// documented WAL-index format). Every commit of any connection rewrites it (the second copy, then the
// first) before the commit returns; iChange counts the commits. Read through the connection's own mapping
// of the index (never a descriptor of ours: closing one would drop the process's locks on the file), it
// tells whether anything was committed since it was last looked at, without a system call.
class SettingsStore::CommitWatch {
public:
    // Nothing when the connection has no mapped index; values are then never kept.
    static std::unique_ptr<CommitWatch> Open(sqlite3* db) {
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
            !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
            return nullptr;
        volatile void* region = nullptr;
        if (file->pMethods->xShmMap(file, 0, kRegion, 0, &region) != SQLITE_OK || !region) return nullptr;
        // The mapping is shared with other processes; it is only ever read here, through atomic loads.
        return std::unique_ptr<CommitWatch>(
            new CommitWatch(const_cast<const std::uint32_t*>(static_cast<const volatile std::uint32_t*>(region))));
    }
    CommitWatch(const CommitWatch&) = delete;
    CommitWatch& operator=(const CommitWatch&) = delete;

    // The header, when both copies agree and it is one this code knows; nothing while a commit is writing it.
    // The first copy is read with acquiring loads, so the second is read after it, as SQLite's readers do.
    std::optional<std::string> Header() const {
        std::uint32_t first[kWords], second[kWords];
        for (std::size_t i = 0; i < kWords; ++i) first[i] = __atomic_load_n(&words_[i], __ATOMIC_ACQUIRE);
        for (std::size_t i = 0; i < kWords; ++i) second[i] = __atomic_load_n(&words_[kWords + i], __ATOMIC_RELAXED);
        if (std::memcmp(first, second, sizeof first) != 0) return std::nullopt;
        std::string header(reinterpret_cast<const char*>(first), sizeof first);
        if (first[0] != kVersion || header[12] == 0) return std::nullopt;  // iVersion, isInit
        return header;
    }

private:
    static constexpr std::size_t kWords = 48 / sizeof(std::uint32_t);  // one copy of the header
    static constexpr int kRegion = 32768;                              // the index's region size
    static constexpr std::uint32_t kVersion = 3007000;                 // the index format this reads
    explicit CommitWatch(const std::uint32_t* words) : words_(words) {}
    const std::uint32_t* words_;  // the connection's mapping, valid while it is open
};

struct SettingsStore::Connection {
    explicit Connection(const std::filesystem::path& file) : core(file) {}
    ~Connection() {
        statements.reset();  // finalized before the connection closes
        sqlite3_close(core.db);
    }
    Core core;
    std::unique_ptr<Statements> statements;
};

namespace {

// A setup step may meet another process that is creating the same file or holds it locked; it is retried
// for as long as the busy timeout would wait.
template <class F>
void RetryWhileBusy(F&& step) {
    auto deadline = Clock::Current().Now() + SettingsStore::BusyTimeout;
    for (;;) {
        try {
            step();
            return;
        } catch (const DamagedFile&) {
            throw;
        } catch (const SettingsStoreError& e) {
            int rc = Primary(e.SqliteCode());
            if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || Clock::Current().Now() >= deadline) throw;
            sqlite3_sleep(5);
        }
    }
}

bool IsDamage(int code) { return Primary(code) == SQLITE_NOTADB || Primary(code) == SQLITE_CORRUPT; }

// Stored columns: type (PropertyType), value (typed by kind), offset (minutes, date-times only).
// Doubles are kept by their bits, so NaN, infinities and -0 come back exactly.
void BindValue(Statement::Use& s, const PropertyValue& value) {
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

std::optional<PropertyValue> ReadValue(const Statement::Use& s) {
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
    return std::nullopt;
}

// "<file>.damaged-<UTC time>", with a number added when that name is taken already.
std::filesystem::path DamagedName(const std::filesystem::path& file) {
    std::time_t now = std::chrono::system_clock::to_time_t(Clock::Current().WallNow());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::filesystem::path base = file;
    base += std::string(".damaged-") + stamp;
    std::filesystem::path name = base;
    for (int n = 2; std::filesystem::exists(name); ++n) name = std::filesystem::path(base) += "-" + std::to_string(n);
    return name;
}

// Moves the file, with its write-ahead log and journal, to the damaged name; the shared-memory index is
// only a cache of the log and goes.
std::filesystem::path MoveAside(const std::filesystem::path& file, const std::string& reason) {
    auto aside = DamagedName(file);
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec)
        throw SettingsStoreError("The local settings file " + file.string() + " is damaged (" + reason +
                                 ") and could not be moved aside: " + ec.message() + ".");
    for (const char* suffix : {"-wal", "-journal"}) {
        auto companion = std::filesystem::path(file) += suffix;
        if (std::filesystem::exists(companion, ec))
            std::filesystem::rename(companion, std::filesystem::path(aside) += suffix, ec);
    }
    std::filesystem::remove(std::filesystem::path(file) += "-shm", ec);
    return aside;
}

}  // namespace

std::string SettingsStore::FoldKey(std::string_view key) {
    // Plain ASCII folds to lower case; anything else goes through ICU.
    bool ascii = true;
    for (char c : key) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        std::string out(key);
        for (auto& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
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

SettingsStore::SettingsStore(const std::filesystem::path& file) : file_(file) {
    std::string reason;
    try {
        Open();
        return;
    } catch (const DamagedFile& e) {
        reason = e.what();
    } catch (const SettingsStoreError& e) {
        if (!IsDamage(e.SqliteCode())) throw;
        reason = e.what();
    }
    damagedCopy_ = MoveAside(file_, reason);
    Open();
    DiagnosticConsole::WriteLine("velmo: " + reason + " It was moved to " + damagedCopy_->string() +
                                 " and a new settings file was made.");
}

void SettingsStore::Open() {
    auto connection = std::make_unique<Connection>(file_);
    Core* c = &connection->core;
    int rc = sqlite3_open_v2(file_.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) c->Fail("opened", rc);
    sqlite3_extended_result_codes(c->db, 1);
    sqlite3_busy_handler(c->db, &Core::OnBusy, c);
    // Nothing is written before the file is known to be sound, so a damaged one is moved aside as it was:
    // a file cut short or written over shows in the check, a settings table of another layout when the
    // statements that name its columns are prepared.
    RetryWhileBusy([&] {
        if (auto check = Exec(*c, "PRAGMA quick_check"); check != "ok")
            throw DamagedFile("The local settings file " + file_.string() + " is damaged: " + check + ".",
                              SQLITE_CORRUPT);
    });
    auto prepare = [&] {
        try {
            connection->statements = std::make_unique<Statements>(*c);
        } catch (const SettingsStoreError& e) {
            if (Primary(e.SqliteCode()) == SQLITE_ERROR)
                throw DamagedFile("The local settings file " + file_.string() +
                                      " holds a settings table of another layout: " + ErrorText(c->db) + ".",
                                  e.SqliteCode());
            throw;
        }
    };
    bool hasTable = false;
    RetryWhileBusy([&] {
        hasTable = !Exec(*c, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'settings'").empty();
    });
    if (hasTable) prepare();
    RetryWhileBusy([&] {
        if (Exec(*c, "PRAGMA journal_mode=WAL") != "wal")
            throw SettingsStoreError("The local settings file " + file_.string() +
                                     " could not be switched to write-ahead logging.");
    });
    RetryWhileBusy([&] { Exec(*c, "PRAGMA synchronous=FULL"); });
    if (!hasTable) {
        RetryWhileBusy([&] {
            Exec(*c,
                 "CREATE TABLE IF NOT EXISTS settings("
                 "fold TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL, value, "
                 "offset INTEGER NOT NULL DEFAULT 0)");
        });
        prepare();
    }
    watch_ = CommitWatch::Open(c->db);
    db_ = std::move(connection);
    Forget();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::Insert(std::string_view key, const PropertyValue& value) {
    std::lock_guard lock(mutex_);
    Forget();
    Statement::Use s(db_->statements->insert, "written");
    s.Bind(1, FoldKey(key)).Bind(2, key);
    BindValue(s, value);
    s.Step();
}

std::optional<PropertyValue> SettingsStore::Read(const std::string& fold) {
    // Inside a transaction the file itself answers: it holds the transaction's own writes.
    bool keep = watch_ && transactionDepth_ == 0;
    if (keep) {
        // The header is taken before the file is read, so a commit in between makes it differ next time.
        auto header = watch_->Header();
        if (header && header == keptAt_) {
            if (auto it = kept_.find(fold); it != kept_.end()) return it->second;
        } else {
            kept_.clear();
            keptAt_ = std::move(header);
        }
        keep = keptAt_.has_value();
    }
    Statement::Use s(db_->statements->lookup, "read");
    s.Bind(1, fold);
    std::optional<PropertyValue> value;
    if (s.Step()) {
        value = ReadValue(s);
        if (!value)
            throw SettingsStoreError("The local settings file " + file_.string() +
                                     " holds a value of an unknown kind.");
    }
    if (keep) {
        if (kept_.size() >= kMaxKept) kept_.clear();
        kept_.emplace(fold, value);
    }
    return value;
}

void SettingsStore::Forget() {
    kept_.clear();
    keptAt_.reset();
}

std::optional<PropertyValue> SettingsStore::TryLookup(std::string_view key) {
    std::lock_guard lock(mutex_);
    return Read(FoldKey(key));
}

bool SettingsStore::HasKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    return Read(FoldKey(key)).has_value();
}

bool SettingsStore::Remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    Forget();
    Statement::Use s(db_->statements->remove, "written");
    s.Bind(1, FoldKey(key));
    s.Step();
    return sqlite3_changes(db_->core.db) > 0;
}

void SettingsStore::Clear() {
    std::lock_guard lock(mutex_);
    Forget();
    Statement::Use s(db_->statements->clear, "written");
    s.Step();
}

std::vector<std::string> SettingsStore::Keys() {
    std::lock_guard lock(mutex_);
    Statement::Use s(db_->statements->keys, "read");
    std::vector<std::string> keys;
    while (s.Step()) keys.push_back(s.Text(0));
    return keys;
}

std::size_t SettingsStore::Size() {
    std::lock_guard lock(mutex_);
    Statement::Use s(db_->statements->count, "read");
    s.Step();
    return static_cast<std::size_t>(s.Int(0));
}

void SettingsStore::InTransaction(const std::function<void()>& body) {
    std::lock_guard lock(mutex_);
    Forget();
    if (transactionDepth_ > 0) return body();  // part of the transaction under way
    {
        Statement::Use begin(db_->statements->begin, "written");
        begin.Step();
    }
    ++transactionDepth_;
    try {
        body();
        --transactionDepth_;
        Statement::Use commit(db_->statements->commit, "written");
        commit.Step();
    } catch (...) {
        transactionDepth_ = 0;
        if (!sqlite3_get_autocommit(db_->core.db)) {
            Statement::Use rollback(db_->statements->rollback, "written");
            try {
                rollback.Step();
            } catch (...) {}
        }
        throw;
    }
}

}  // namespace Velmo::Platform::WinRT
