#pragma once
// The application data of the running package: local settings and the local, cache and temporary folders.
//
// Root: VELMO_DATA_DIR, else $XDG_DATA_HOME/velmo/Packages/<package family name> (XDG_DATA_HOME defaults to
// ~/.local/share). Under it: LocalState, LocalCache, TempState (each created on first use) and the settings
// file settings.db (SQLite, see SettingsStore).
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/core/SerialQueue.h"
#include "platform/winrt/ApplicationDataContainer.h"
#include "platform/winrt/Package.h"
#include "platform/winrt/StorageFolder.h"

namespace Velmo::Platform::WinRT {

class ApplicationData {
public:
    // Application data kept under root; a new instance opens the files anew, as a new process would.
    explicit ApplicationData(std::filesystem::path root);

    // The running package's application data, made once. Needs package identity: throws NoPackageIdentityError.
    static std::shared_ptr<ApplicationData> Current();
    // VELMO_DATA_DIR, else $XDG_DATA_HOME/velmo/Packages/<family name of id>.
    static std::filesystem::path DefaultRoot(const PackageId& id);
    // Test hook: forget the instance made by Current(), so the next call reads identity and root again.
    static void ResetForTesting();

    // Where the application's settings work runs, in the order it is posted and off the caller's thread,
    // so that a settings file held locked by another process delays only the settings work queued here.
    // Never destroyed.
    static SerialQueue& SettingsQueue();

    const std::filesystem::path& Root() const { return root_; }

    // The settings file is opened on first use; throws SettingsStoreError when it cannot be.
    ApplicationDataContainer LocalSettings();
    // The folders are created when missing; throws std::filesystem::filesystem_error when they cannot be.
    StorageFolder LocalFolder() const;
    StorageFolder LocalCacheFolder() const;
    StorageFolder TemporaryFolder() const;

    static constexpr const char* SettingsFileName = "settings.db";

private:
    StorageFolder Folder(const char* name) const;

    std::filesystem::path root_;
    std::mutex mutex_;
    std::shared_ptr<SettingsStore> store_;
};

}  // namespace Velmo::Platform::WinRT
