#pragma once
// The credential locker: passwords by resource and user name, kept sealed, never in the clear.
//
// Storage: the SQLite file Credentials/vault.db under the package's data root (created 0600 in a 0700
// folder before SQLite opens it, so its journal shares the mode); one row per credential with the
// resource, the user name, a nonce and the password sealed with AES-256-GCM (a fresh 96-bit nonce for each
// write; the resource and user name are its associated data). The key is 32 random bytes in
// $VELMO_KEY_DIR/<package family name>.vaultkey (default folder $XDG_CONFIG_HOME/velmo/keys), 0600 in a 0700
// folder outside the data root, so a copy of the data folder holds no usable secret. A vault or key file
// that another user owns, or that others may read, is refused with AccessDeniedError.
#include <filesystem>
#include <string>
#include <string_view>

namespace Velmo::Platform::WinRT {

class PasswordCredential {
public:
    // InvalidParameterError when any text is empty.
    PasswordCredential(std::string resource, std::string userName, std::string password);

    const std::string& Resource() const { return resource_; }
    const std::string& UserName() const { return userName_; }
    const std::string& Password() const { return password_; }

private:
    std::string resource_;
    std::string userName_;
    std::string password_;
};

class PasswordVault {
public:
    // The running package's vault (its files are found on first use: needs package identity).
    PasswordVault() = default;
    // The vault in these files.
    PasswordVault(std::filesystem::path vaultFile, std::filesystem::path keyFile);

    // Stores the credential; a stored one of the same resource and user name gets the new password.
    void Add(const PasswordCredential& credential);
    // The credential of exactly this resource and user name; ElementNotFoundError when none is stored,
    // InvalidParameterError for an empty text.
    PasswordCredential Retrieve(std::string_view resource, std::string_view userName) const;
    // Removes it; ElementNotFoundError when none is stored.
    void Remove(const PasswordCredential& credential);

    // $VELMO_KEY_DIR, else $XDG_CONFIG_HOME/velmo/keys (XDG_CONFIG_HOME defaults to ~/.config).
    static std::filesystem::path DefaultKeyFolder();

private:
    std::filesystem::path VaultFile() const;
    std::filesystem::path KeyFile() const;

    std::filesystem::path vaultFile_;
    std::filesystem::path keyFile_;
};

}  // namespace Velmo::Platform::WinRT
