#pragma once
// "UpgradeModule": which Store updates are pending for the application package and its optional packages,
// and the package family name as a constant.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/common/ModuleBuilder.h"
#include "platform/winrt/StoreContext.h"

namespace QX::AppFramework::AppUpgrade {

namespace React = ::Velmo::Platform::React;
namespace WinRT = ::Velmo::Platform::WinRT;

class IUpgradeStoreContext {
public:
    virtual ~IUpgradeStoreContext() = default;
    // The Store's pending updates, in its order. The blocking core of the platform's asynchronous
    // operation: callers run it on the pool.
    virtual std::vector<WinRT::StorePackageUpdate> GetAppAndOptionalStorePackageUpdates() = 0;
};

// Over the current user's Store context, fetched on first use and kept for the wrapper's life.
class UpgradeWrapper final : public IUpgradeStoreContext {
public:
    std::vector<WinRT::StorePackageUpdate> GetAppAndOptionalStorePackageUpdates() override;

private:
    std::mutex mutex_;
    std::shared_ptr<WinRT::StoreContext> context;
};

class UpgradeModule {
public:
    static constexpr std::string_view ModuleName = "UpgradeModule";
    UpgradeModule();
    explicit UpgradeModule(std::shared_ptr<IUpgradeStoreContext> upgradeProxy);

    static void Register(Common::ModuleBuilder<UpgradeModule>& m);
    // Puts the platform wrapper in place, unless a Store context was given to the constructor.
    void Initializer(const React::ReactContext& context);

    // [{"id": package family name, "mandatory": flag}, ...]
    React::JSValue GetStoreUpgradeCount();

    const std::string& PackageFamilyName() const { return PFN; }

private:
    std::shared_ptr<IUpgradeStoreContext> _upgradeProxy;
    std::string PFN;
};

// The package provider of "UpgradeModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::AppUpgrade
