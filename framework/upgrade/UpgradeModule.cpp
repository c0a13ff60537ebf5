/*
 * Reports pending Store updates as an array of JSON records and offers the package family name as
 * a constant. The name is read once, when the module is constructed; the Store is asked anew on
 * each call. Initializer has to run before the first call unless a Store context was given to the
 * constructor.
 */
#include "framework/upgrade/UpgradeModule.h"

#include <stdexcept>

#include "platform/winrt/Package.h"

namespace QX::AppFramework::AppUpgrade {

namespace {
// A process without package identity offers the empty name rather than failing the whole instance.
std::string CurrentFamilyName() {
    try {
        return WinRT::Package::Current().Id().FamilyName();
    } catch (const WinRT::NoPackageIdentityError&) {
        return "";
    }
}
}  // namespace

std::vector<WinRT::StorePackageUpdate> UpgradeWrapper::GetAppAndOptionalStorePackageUpdates() {
    std::shared_ptr<WinRT::StoreContext> store;
    {
        // The lock covers only fetching the context. The query itself runs on a local copy of the
        // pointer, so a slow Store answer doesn't hold up another caller.
        std::lock_guard lock(mutex_);
        if (!context) context = WinRT::StoreContext::GetDefault();
        store = context;
    }
    return store->GetAppAndOptionalStorePackageUpdates();
}

UpgradeModule::UpgradeModule() : PFN(CurrentFamilyName()) {}

UpgradeModule::UpgradeModule(std::shared_ptr<IUpgradeStoreContext> upgradeProxy)
    : _upgradeProxy(std::move(upgradeProxy)), PFN(CurrentFamilyName()) {}

void UpgradeModule::Register(Common::ModuleBuilder<UpgradeModule>& m) {
    m.Initializer(&UpgradeModule::Initializer);
    auto module = m.ModulePtr();
    m.Constants([module](React::ConstantWriter& w) { w.Write("PFN", module->PFN); });
    m.Promise("getStoreUpgradeCount", &UpgradeModule::GetStoreUpgradeCount,
              "QX.AppFramework.AppUpgrade UpgradeModule.GetStoreUpgradeCount error");
}

void UpgradeModule::Initializer(const React::ReactContext&) {
    if (!_upgradeProxy) _upgradeProxy = std::make_shared<UpgradeWrapper>();
}

React::JSValue UpgradeModule::GetStoreUpgradeCount() {
    if (!_upgradeProxy) throw std::logic_error("The upgrade module has not been initialized.");
    // Starts as an array, so that no pending updates gives [] and not null.
    React::JSValue result = React::JSValue::array();
    for (const auto& update : _upgradeProxy->GetAppAndOptionalStorePackageUpdates()) {
        React::JSValue record = React::JSValue::object();
        // An update without a family name is still listed, with an empty id, so the array's length
        // stays the number of updates.
        record["id"] = update.PackageFamilyName.value_or("");
        record["mandatory"] = update.Mandatory;
        result.push_back(std::move(record));
    }
    return result;
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<UpgradeModule>("QX.AppFramework.AppUpgrade.ReactPackageProvider");
}

}  // namespace QX::AppFramework::AppUpgrade
