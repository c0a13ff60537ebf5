/*
 * Stores passwords in an SQLite table, each sealed with AES-256-GCM under a key kept in a separate
 * file. Add loads or makes the key, seals the password under a fresh nonce and writes nonce and
 * sealed bytes to the row for that resource and user name. Retrieve reads the row and opens it
 * with the same key and names, so a row altered or moved to other names is refused. Remove works
 * on the table alone. Each operation opens its own Store and loads the key again if it needs it,
 * so no key or connection is held between calls.
 */
#include "platform/winrt/PasswordVault.h"

#include <fcntl.h>
#include <nettle/gcm.h>
#include <nettle/memops.h>
#include <sqlite3.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/core/ConfinedFolder.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/Environment.h"
#include "platform/winrt/Package.h"
#include "platform/winrt/PlatformErrors.h"

namespace Velmo::Platform::WinRT {
namespace {

constexpr std::size_t KeySize = 32;
constexpr std::size_t NonceSize = GCM_IV_SIZE;  // 96 bits
constexpr std::size_t TagSize = GCM_DIGEST_SIZE;

using Key = std::array<std::uint8_t, KeySize>;

// Forgets a secret's bytes when it goes out of scope.
template <class T>
struct Wiped {
    T value{};
    // explicit_bzero is not optimized away even though the value is about to end. It clears only
    // the object's own bytes, so T must hold its secret inline, as an array or cipher context
    // does; a std::string would keep its heap buffer and have its internals overwritten before its
    // destructor runs.
    ~Wiped() { explicit_bzero(&value, sizeof value); }
};

void RandomBytes(std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        // getrandom may be interrupted by a signal or deliver fewer bytes than asked, so the loop
        // continues from where it got to.
        ssize_t n = ::getrandom(out, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), "No random bytes for the credential locker");
        out += n;
        size -= static_cast<std::size_t>(n);
    }
}

// A file of ours that nobody else may read or replace.
void CheckPrivate(int fd) {
    struct stat st {};
    // Works on the open descriptor, not the path, so the file checked is the very one that is used
    // afterwards. The mask covers all group and other bits: 0600 gives 0 and passes, 0640 gives
    // 040 and is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw AccessDeniedError();
}

// A folder made 0700 when it is missing (its parents with the usual mode).
void MakePrivateFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder.parent_path());
    // EEXIST is a normal outcome, both on later runs and when another process makes the folder
    // first.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category(), "The credential locker's folder cannot be made");
}

// Owns one descriptor and closes it on every way out, exceptions included. Copying is disabled
// because two owners would close the same number twice; a negative value stands for a failed open
// and is not closed.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Returns false only when the file does not exist. Every other problem throws, so LoadKey does not
// go on to make a new key while an unreadable or damaged one is present.
bool ReadKey(const std::filesystem::path& file, Key& key) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return false;
        throw AccessDeniedError();  // a link, or a file we may not read
    }
    CheckPrivate(fd.get());
    std::size_t got = 0;
    while (got < KeySize) {
        ssize_t n = ::read(fd.get(), key.data() + got, KeySize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    char extra;
    // The extra read must hit the end of the file, so a file of 33 bytes is refused just like one
    // of 31.
    if (got != KeySize || ::read(fd.get(), &extra, 1) != 0)
        throw std::runtime_error("The credential locker's key is damaged.");
    return true;
}

// The key, made on first use. Two processes making it at once agree on the one that was put in place first.
void LoadKey(const std::filesystem::path& file, Key& key) {
    if (ReadKey(file, key)) return;
    MakePrivateFolder(file.parent_path());
    Wiped<Key> fresh;
    RandomBytes(fresh.value.data(), KeySize);
    if (ConfinedFolder(file.parent_path())
            .CreateFile(file.filename().string(),
                        std::string_view(reinterpret_cast<const char*>(fresh.value.data()), KeySize), 0600)) {
        key = fresh.value;
        return;
    }
    // Nothing was created, so the key already on disk is taken and the fresh one is dropped.
    // Sealing with the dropped key would produce credentials that no later call could open.
    if (!ReadKey(file, key)) throw std::runtime_error("The credential locker's key cannot be made.");
}

// The resource and user name, unambiguously: the resource's length, the resource, the user name.
std::string AssociatedData(std::string_view resource, std::string_view userName) {
    std::string ad;
    const auto n = static_cast<std::uint32_t>(resource.size());
    // Four length bytes, highest first. Without them ("ab", "c") and ("a", "bc") would both give
    // "abc"; with them the first starts 00 00 00 02 and the second 00 00 00 01.
    for (int shift = 24; shift >= 0; shift -= 8) ad += static_cast<char>((n >> shift) & 0xFF);
    ad += resource;
    ad += userName;
    return ad;
}

// Returns the ciphertext with the tag behind it, so an 8-character password gives 8 + TagSize
// bytes. GCM needs the steps in this order: key, nonce, associated data, encryption, tag. A nonce
// must not be used twice with one key, which is the caller's duty.
std::string Seal(const Key& key, const std::array<std::uint8_t, NonceSize>& nonce, std::string_view ad,
                 std::string_view password) {
    Wiped<gcm_aes256_ctx> ctx;
    gcm_aes256_set_key(&ctx.value, key.data());
    gcm_aes256_set_iv(&ctx.value, NonceSize, nonce.data());
    gcm_aes256_update(&ctx.value, ad.size(), reinterpret_cast<const std::uint8_t*>(ad.data()));
    std::string sealed(password.size() + TagSize, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(sealed.data());
    gcm_aes256_encrypt(&ctx.value, password.size(), out, reinterpret_cast<const std::uint8_t*>(password.data()));
    gcm_aes256_digest(&ctx.value, TagSize, out + password.size());
    return sealed;
}

std::string Open(const Key& key, std::string_view nonce, std::string_view ad, std::string_view sealed) {
    // The sealed text must hold at least a tag, or the subtraction below would wrap around to a
    // huge size.
    if (nonce.size() != NonceSize || sealed.size() < TagSize)
        throw std::runtime_error("A stored credential is damaged.");
    Wiped<gcm_aes256_ctx> ctx;
    gcm_aes256_set_key(&ctx.value, key.data());
    gcm_aes256_set_iv(&ctx.value, NonceSize, reinterpret_cast<const std::uint8_t*>(nonce.data()));
    gcm_aes256_update(&ctx.value, ad.size(), reinterpret_cast<const std::uint8_t*>(ad.data()));
    const std::size_t size = sealed.size() - TagSize;
    std::string password(size, '\0');
    gcm_aes256_decrypt(&ctx.value, size, reinterpret_cast<std::uint8_t*>(password.data()),
                       reinterpret_cast<const std::uint8_t*>(sealed.data()));
    std::uint8_t tag[TagSize];
    gcm_aes256_digest(&ctx.value, TagSize, tag);
    // The password is decrypted before the tag can be compared, so on a mismatch the unverified
    // text is wiped and not returned. The comparison takes the same time wherever the bytes
    // differ. A wrong key, nonce, resource or user name fails here just as changed bytes do.
    if (!memeql_sec(tag, sealed.data() + size, TagSize)) {
        explicit_bzero(password.data(), password.size());
        throw std::runtime_error("A stored credential is damaged.");
    }
    return password;
}

// One connection to the vault for one operation.
class Store {
public:
    explicit Store(const std::filesystem::path& file) {
        MakePrivateFolder(file.parent_path());
        {
            // Made private before SQLite sees it; SQLite gives its journal the file's mode.
            Fd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd.get() < 0) throw AccessDeniedError();
            CheckPrivate(fd.get());
        }
        // No create flag is needed, because the file exists by now and SQLite treats an empty file
        // as an empty database.
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
            Fail();
        // Another process may hold the database lock; SQLite retries for up to 5 seconds before it
        // reports the database as busy.
        sqlite3_busy_timeout(db_, 5000);
        Exec("PRAGMA synchronous=FULL");
        Exec(
            "CREATE TABLE IF NOT EXISTS credentials (resource TEXT NOT NULL, userName TEXT NOT NULL, "
            "nonce BLOB NOT NULL, sealed BLOB NOT NULL, PRIMARY KEY (resource, userName))");
    }
    // Statements must be finalized first. They are declared after their Store or live as
    // temporaries, so they are destroyed before it.
    ~Store() { sqlite3_close_v2(db_); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // One prepared statement that keeps a reference to its Store and must not outlive it. The bind
    // calls return the statement for chaining and fill the placeholders strictly from left to
    // right.
    class Statement {
    public:
        Statement(Store& store, const char* sql) : store_(store) {
            if (sqlite3_prepare_v2(store.db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) store.Fail();
        }
        ~Statement() { sqlite3_finalize(stmt_); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        Statement& Bind(std::string_view text) {
            // SQLite numbers parameters from 1, hence the increment before use. SQLITE_TRANSIENT
            // makes SQLite copy the bytes, so the caller's buffer may go away before Step.
            Check(sqlite3_bind_text(stmt_, ++next_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
            return *this;
        }
        Statement& BindBlob(std::string_view bytes) {
            Check(sqlite3_bind_blob(stmt_, ++next_, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
            return *this;
        }
        // True while a row is there.
        bool Step() {
            int rc = sqlite3_step(stmt_);
            if (rc == SQLITE_ROW) return true;
            if (rc != SQLITE_DONE) store_.Fail();
            return false;
        }
        std::string Blob(int column) const {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
            // SQLite returns a null pointer for a zero-length blob, and a std::string must not be
            // built from null.
            return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
        }

    private:
        void Check(int rc) {
            if (rc != SQLITE_OK) store_.Fail();
        }
        Store& store_;
        sqlite3_stmt* stmt_ = nullptr;
        int next_ = 0;
    };

    int Changes() const { return sqlite3_changes(db_); }

private:
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
    }
    [[noreturn]] void Fail() const {
        throw std::runtime_error(std::string("The credential locker cannot be used: ") +
                                 (db_ ? sqlite3_errmsg(db_) : "out of memory") + ".");
    }

    sqlite3* db_ = nullptr;
};

void RequireText(std::string_view text) {
    if (text.empty()) throw InvalidParameterError();
}

}  // namespace

PasswordCredential::PasswordCredential(std::string resource, std::string userName, std::string password)
    : resource_(std::move(resource)), userName_(std::move(userName)), password_(std::move(password)) {
    // The checks read the members because the parameters have already been moved from. An empty
    // text throws, so no credential object exists with a part missing.
    RequireText(resource_);
    RequireText(userName_);
    RequireText(password_);
}

PasswordVault::PasswordVault(std::filesystem::path vaultFile, std::filesystem::path keyFile)
    : vaultFile_(std::move(vaultFile)), keyFile_(std::move(keyFile)) {}

std::filesystem::path PasswordVault::DefaultKeyFolder() {
    if (const char* dir = std::getenv("VELMO_KEY_DIR"); dir && *dir) return dir;
    return Environment::XdgBaseFolder("XDG_CONFIG_HOME", ".config") / "velmo" / "keys";
}

std::filesystem::path PasswordVault::VaultFile() const {
    // An empty path given to the constructor selects the default, which is worked out at each call
    // and so follows a changed application-data folder.
    if (!vaultFile_.empty()) return vaultFile_;
    return ApplicationData::Current()->Root() / "Credentials" / "vault.db";
}

std::filesystem::path PasswordVault::KeyFile() const {
    if (!keyFile_.empty()) return keyFile_;
    // The family name keeps the keys of different packages apart in the shared folder. It also
    // means the default needs a package identity and throws NoPackageIdentityError without one.
    return DefaultKeyFolder() / (Package::Current().Id().FamilyName() + ".vaultkey");
}

void PasswordVault::Add(const PasswordCredential& credential) {
    Wiped<Key> key;
    LoadKey(KeyFile(), key.value);
    std::array<std::uint8_t, NonceSize> nonce{};
    // Drawn anew for every call, also when an existing credential is replaced, so one key does not
    // seal two passwords under the same nonce.
    RandomBytes(nonce.data(), nonce.size());
    const std::string sealed =
        Seal(key.value, nonce, AssociatedData(credential.Resource(), credential.UserName()), credential.Password());
    Store store(VaultFile());
    // Adding a credential for a known resource and user name replaces the old one. Nonce and
    // sealed bytes change in the same statement, since either one is useless with the other's old
    // value. The insert happens in Step, and the temporary statement is finalized at the
    // semicolon.
    Store::Statement(store,
                     "INSERT INTO credentials (resource, userName, nonce, sealed) VALUES (?, ?, ?, ?) "
                     "ON CONFLICT (resource, userName) DO UPDATE SET nonce = excluded.nonce, sealed = excluded.sealed")
        .Bind(credential.Resource())
        .Bind(credential.UserName())
        .BindBlob(std::string_view(reinterpret_cast<const char*>(nonce.data()), nonce.size()))
        .BindBlob(sealed)
        .Step();
}

PasswordCredential PasswordVault::Retrieve(std::string_view resource, std::string_view userName) const {
    RequireText(resource);
    RequireText(userName);
    Wiped<Key> key;
    // Runs before the lookup, so even a search in an empty vault makes the key file if there is
    // none.
    LoadKey(KeyFile(), key.value);
    Store store(VaultFile());
    Store::Statement select(store, "SELECT nonce, sealed FROM credentials WHERE resource = ? AND userName = ?");
    if (!select.Bind(resource).Bind(userName).Step()) throw ElementNotFoundError();
    // The associated data is rebuilt from the names asked for and must match what Add used byte
    // for byte, or the tag check fails.
    std::string password = Open(key.value, select.Blob(0), AssociatedData(resource, userName), select.Blob(1));
    PasswordCredential credential(std::string(resource), std::string(userName), std::move(password));
    return credential;
}

void PasswordVault::Remove(const PasswordCredential& credential) {
    // No key is loaded, so a credential can be removed even when the key is lost or damaged. The
    // password in the argument plays no part; only the two names select the row.
    Store store(VaultFile());
    Store::Statement(store, "DELETE FROM credentials WHERE resource = ? AND userName = ?")
        .Bind(credential.Resource())
        .Bind(credential.UserName())
        .Step();
    // Deleting nothing is not an SQL error, so the count of changed rows is what tells a missing
    // credential from a removed one.
    if (store.Changes() == 0) throw ElementNotFoundError();
}

}  // namespace Velmo::Platform::WinRT
