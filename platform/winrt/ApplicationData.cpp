/*
 * Works out where the running package keeps its data and hands out the settings container and
 * folders below that root. Current() makes one shared instance under a process-wide mutex, with
 * its root taken from DefaultRoot. Each folder request creates the directory if it is missing,
 * while the settings store is opened once per instance and shared by the containers it hands out.
 */
#include "platform/winrt/ApplicationData.h"

#include <cstdlib>

#include "platform/winrt/Environment.h"

namespace Velmo::Platform::WinRT {
namespace {

struct CurrentState {
    std::mutex mutex;
    std::shared_ptr<ApplicationData> data;
};

// Created once and never destroyed, so it outlives every caller at exit.
CurrentState& State() {
    static CurrentState* state = new CurrentState;
    return *state;
}

std::filesystem::path DataHome() { return Environment::XdgBaseFolder("XDG_DATA_HOME", ".local/share"); }

}  // namespace

ApplicationData::ApplicationData(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path ApplicationData::DefaultRoot(const PackageId& id) {
    // An empty VELMO_DATA_DIR counts as unset. A non-empty one is taken as it stands, without a
    // family name appended, so two packages run with the same value share one root.
    if (const char* dir = std::getenv("VELMO_DATA_DIR"); dir && *dir) return dir;
    return DataHome() / "velmo" / "Packages" / id.FamilyName();
}

std::shared_ptr<ApplicationData> ApplicationData::Current() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.data) s.data = std::make_shared<ApplicationData>(DefaultRoot(Package::Current().Id()));
    return s.data;
}

SerialQueue& ApplicationData::SettingsQueue() {
    static SerialQueue* queue = new SerialQueue();  // never destroyed: work may be queued during exit
    return *queue;
}

void ApplicationData::ResetForTesting() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.data.reset();
}

ApplicationDataContainer ApplicationData::LocalSettings() {
    std::lock_guard lock(mutex_);
    // store_ is set only once the store has been constructed, so a call that throws leaves it null
    // and the next call tries again.
    if (!store_) {
        std::filesystem::create_directories(root_);
        store_ = std::make_shared<SettingsStore>(root_ / SettingsFileName);
    }
    return ApplicationDataContainer(store_);
}

StorageFolder ApplicationData::Folder(const char* name) const {
    auto path = root_ / name;
    std::filesystem::create_directories(path);
    return StorageFolder(path);
}

StorageFolder ApplicationData::LocalFolder() const { return Folder("LocalState"); }
StorageFolder ApplicationData::LocalCacheFolder() const { return Folder("LocalCache"); }
StorageFolder ApplicationData::TemporaryFolder() const { return Folder("TempState"); }

}  // namespace Velmo::Platform::WinRT
