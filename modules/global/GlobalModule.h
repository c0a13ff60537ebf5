#pragma once
// "GlobalModule": the companion components installed on the machine (from its device list) and whether
// the maker's system services can be reached. The module calls the checks of GlobalWrapper.h through the
// proxy IGlobalModule, whose default its initializer sets, and keeps its own companion-presence helper,
// whose device-list cache lives as long as the module.
#include <memory>

#include "framework/common/ModuleBuilder.h"
#include "modules/global/GlobalWrapper.h"

template <>
struct QX::AppFramework::Common::EnumTraits<Qx::Bridge::SDKs::CorvelGlobalSdk::CorvelInstallState> {
    using E = Qx::Bridge::SDKs::CorvelGlobalSdk::CorvelInstallState;
    static constexpr std::string_view Name = "CorvelInstallState";
    static constexpr std::array<EnumMember<E>, 4> Members{
        {{E::None, "None"},
         {E::CorvelDriverInstalled, "CorvelDriverInstalled"},
         {E::CorvelServicesInstalled, "CorvelServicesInstalled"},
         {E::QxAnalyticsServiceInstalled, "QxAnalyticsServiceInstalled"}}};
};

namespace QX::AF::ES::Global {

namespace React = ::Velmo::Platform::React;

class GlobalModule {
public:
    static constexpr std::string_view ModuleName = "GlobalModule";

    // The provider's: the initializer sets the default proxy.
    GlobalModule();
    // With a substitute proxy, which the initializer keeps.
    explicit GlobalModule(std::shared_ptr<IGlobalModule> proxy);

    static void Register(AppFramework::Common::ModuleBuilder<GlobalModule>& m);
    void Initializer(const React::ReactContext& context);

    // On the thread pool: the install flags.
    std::int32_t GetCorvelInstallState(bool refreshCache);
    // On the JavaScript thread: the three reachability checks in order, always all three.
    void IsEnabled(React::ReactPromise<React::JSValue> promise);

private:
    IGlobalModule& Proxy() const;

    std::shared_ptr<IGlobalModule> _globalProxy;
    std::shared_ptr<CorvelGlobalHelper> corvelGlobalHelper;
};

// The package provider of "GlobalModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AF::ES::Global
