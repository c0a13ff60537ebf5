#pragma once
// Test support: a package identity and a fresh application-data folder for one test, as a new process of
// an installed package would see them. Restores the process's own state (and forgets the first-run
// decision) when it ends.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/Package.h"
#include "platform/winrt/SystemInformation.h"

namespace Velmo::Platform::WinRT::Testing {

class PackageTestScope {
public:
    explicit PackageTestScope(PackageVersion version = {1, 2, 3, 0}, std::string name = "QX.Velmo.Test")
        : name_(std::move(name)) {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-app-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        root_ = pattern;
        std::filesystem::create_directories(root_ / "Package");
        std::filesystem::create_directories(root_ / "Data");
        if (const char* old = getenv("VELMO_DATA_DIR")) oldDataDir_ = old;
        setenv("VELMO_DATA_DIR", (root_ / "Data").c_str(), 1);
        SetVersion(version);
        NewProcess();
    }
    ~PackageTestScope() {
        Package::SetCurrentForTesting(std::nullopt);
        Package::ResetForTesting();
        ApplicationData::ResetForTesting();
        SystemInformation::ResetForTesting();
        if (oldDataDir_) {
            setenv("VELMO_DATA_DIR", oldDataDir_->c_str(), 1);
        } else {
            unsetenv("VELMO_DATA_DIR");
        }
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    PackageTestScope(const PackageTestScope&) = delete;
    PackageTestScope& operator=(const PackageTestScope&) = delete;

    void SetVersion(PackageVersion version) {
        Package::SetCurrentForTesting(
            Package(PackageId(name_, "CN=QX Test", version, ProcessorArchitecture::X64), PackageFolder()));
    }
    // What a new process would see: the settings file opened anew and the first-run flag decided again.
    void NewProcess() {
        ApplicationData::ResetForTesting();
        SystemInformation::ResetForTesting();
    }

    std::filesystem::path PackageFolder() const { return root_ / "Package"; }
    std::filesystem::path DataFolder() const { return root_ / "Data"; }
    std::filesystem::path LocalFolder() const { return root_ / "Data" / "LocalState"; }

private:
    std::string name_;
    std::filesystem::path root_;
    std::optional<std::string> oldDataDir_;
};

}  // namespace Velmo::Platform::WinRT::Testing
