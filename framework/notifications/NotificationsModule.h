#pragma once
// "NotificationsModule": the template of a module, with one example method and one example constant.
#include <memory>
#include <optional>
#include <string>

#include "framework/common/ModuleBuilder.h"

namespace QX::AppFramework::Notifications {

namespace React = ::Velmo::Platform::React;

class NotificationsModule {
public:
    static constexpr std::string_view ModuleName = "NotificationsModule";
    static constexpr const char* ExampleReactConstant = "HelloWorld";

    static void Register(Common::ModuleBuilder<NotificationsModule>& m);

    // helloVar directly followed by worldVar; a missing text counts as empty.
    void ExampleReactMethod(std::optional<std::string> helloVar, std::optional<std::string> worldVar,
                            React::ReactPromise<std::string> promise);
};

// The package provider of "NotificationsModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::Notifications
