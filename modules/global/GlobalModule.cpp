/*
 * Offers two checks as promises: the install state as a number, and one flag that is true only
 * when three reachability checks all hold. Both go through a replaceable proxy. When the
 * constructor was given none, the initializer must have run before either method is called, or the
 * call throws.
 */
#include "modules/global/GlobalModule.h"

#include <stdexcept>

#include "bridge/sdks/corvelglobal/DataAccess.h"
#include "platform/core/Text.h"

namespace QX::AF::ES::Global {

using namespace AppFramework::Common;
using Qx::Bridge::SDKs::CorvelGlobalSdk::Access::DataAccess;

GlobalModule::GlobalModule() : GlobalModule(nullptr) {}

GlobalModule::GlobalModule(std::shared_ptr<IGlobalModule> proxy)
    : _globalProxy(std::move(proxy)),
      corvelGlobalHelper(std::make_shared<CorvelGlobalHelper>(std::make_shared<DataAccess>())) {}

void GlobalModule::Register(ModuleBuilder<GlobalModule>& m) {
    m.Constants(&ReactModuleTools::RegisterEnum<CorvelInstallState>);
    m.Promise("getCorvelInstallState", &GlobalModule::GetCorvelInstallState,
              "GlobalModule.GetCorvelInstallState error");
    m.Promise("isEnabled", &GlobalModule::IsEnabled, "GlobalModule.isEnabled error");
    m.Initializer(&GlobalModule::Initializer);
}

void GlobalModule::Initializer(const React::ReactContext&) {
    if (!_globalProxy) _globalProxy = std::make_shared<GlobalWrapper>();
}

IGlobalModule& GlobalModule::Proxy() const {
    if (!_globalProxy) throw std::logic_error(::Velmo::Platform::Text::NullReferenceText());
    return *_globalProxy;
}

std::int32_t GlobalModule::GetCorvelInstallState(bool refreshCache) {
    // The value is a set of flags, so several can be present at once: 1, 2 and 4 together give 7.
    return static_cast<std::int32_t>(Proxy().GetCorvel(refreshCache, *corvelGlobalHelper));
}

void GlobalModule::IsEnabled(React::ReactPromise<React::JSValue> promise) {
    auto& proxy = Proxy();
    // The results are stored before they are combined, because && on the calls themselves would
    // skip the later checks after a false one.
    bool serverVersion = proxy.ServerVersionExists();
    bool consent = proxy.GetMcafeeConsent();
    bool launcher = proxy.LauncherHelperExists();
    promise.Resolve(serverVersion && consent && launcher);
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<GlobalModule>("QX.AF.ES.Global.ReactPackageProvider");
}

}  // namespace QX::AF::ES::Global
