#pragma once
// Gives the test process a package identity and a fresh data root (VELMO_DATA_DIR) for the scope's life,
// and forgets both afterwards so no state leaks into the next test.
#include <optional>
#include <string>

#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/Package.h"
#include "testing/TestSupport.h"

namespace Velmo::Testing {

class PackageScope {
public:
    explicit PackageScope(Platform::WinRT::PackageVersion version = {1, 2, 3, 0}, std::string name = "QX.Velmo",
                          std::string publisher = "CN=Velmo Test Publisher")
        : dataDir_("VELMO_DATA_DIR", std::nullopt) {
        dataEnv_.emplace("VELMO_DATA_DIR", data_.Str());
        Platform::WinRT::Package::SetCurrentForTesting(Platform::WinRT::Package(
            Platform::WinRT::PackageId(std::move(name), std::move(publisher), version,
                                       Platform::WinRT::ProcessorArchitecture::X64),
            install_.Path()));
        Platform::WinRT::ApplicationData::ResetForTesting();
    }
    ~PackageScope() {
        Platform::WinRT::ApplicationData::ResetForTesting();
        Platform::WinRT::Package::ResetForTesting();
    }
    PackageScope(const PackageScope&) = delete;
    PackageScope& operator=(const PackageScope&) = delete;

    const TempDir& DataDir() const { return data_; }
    const TempDir& InstallDir() const { return install_; }

private:
    EnvVar dataDir_;  // restores the variable's earlier state last
    TempDir data_;
    TempDir install_;
    std::optional<EnvVar> dataEnv_;
};

}  // namespace Velmo::Testing
