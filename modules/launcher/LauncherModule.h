#pragma once
// "LauncherModule": has the application-helper service start a program, or download one and start it,
// through the launcher SDK. The SDK reports a refused or failed call inside its result, so the module
// resolves the numbers the result holds (zeros when the call produced none) rather than rejecting.
#include <memory>
#include <optional>
#include <string>

#include "framework/common/ModuleBuilder.h"

namespace QX::AF::ES::Launcher {

namespace React = ::Velmo::Platform::React;
using Text = std::optional<std::string>;

// Names the app service that travels with a launch request.
struct AppServiceInfoParam {
    Text PackageFamilyName;
    Text AppServiceName;
    friend bool operator==(const AppServiceInfoParam&, const AppServiceInfoParam&) = default;
};

// The writer of the argument record: {"PackageFamilyName", "AppServiceName"} (null for an absent name), or
// null for an absent record.
React::JSValue WriteAppServiceInfoParam(const std::optional<AppServiceInfoParam>& param);

class LauncherModule {
public:
    static constexpr std::string_view ModuleName = "LauncherModule";
    static void Register(AppFramework::Common::ModuleBuilder<LauncherModule>& m);
};

// The package provider of "LauncherModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AF::ES::Launcher

// The reader of the argument record: the members named exactly "PackageFamilyName" and "AppServiceName"
// when they are texts; any other member, and a value that is not an object, leaves them absent. A missing
// or null argument reads as an absent record (std::optional), which the methods take as both names absent.
template <>
struct Velmo::Platform::React::ArgReader<QX::AF::ES::Launcher::AppServiceInfoParam> {
    static QX::AF::ES::Launcher::AppServiceInfoParam Read(const JSValue& v, std::size_t);
};
