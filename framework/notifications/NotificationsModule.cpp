/*
 * Registers one constant and one promise method that joins two optional texts, as a pattern for
 * further modules.
 */
#include "framework/notifications/NotificationsModule.h"

namespace QX::AppFramework::Notifications {

void NotificationsModule::Register(Common::ModuleBuilder<NotificationsModule>& m) {
    m.Constants([](React::ConstantWriter& w) { w.Write("ExampleReactConstant", ExampleReactConstant); });
    m.Promise("exampleReactMethod", &NotificationsModule::ExampleReactMethod,
              "NotificationsModule.ExampleReactMethod error");
}

void NotificationsModule::ExampleReactMethod(std::optional<std::string> helloVar, std::optional<std::string> worldVar,
                                             React::ReactPromise<std::string> promise) {
    // Missing texts do not reject: "Hello" without a second text gives "Hello", and with both
    // missing the promise resolves with an empty text. No separator is inserted.
    promise.Resolve(helloVar.value_or("") + worldVar.value_or(""));
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<NotificationsModule>("QX.AppFramework.Notifications.ReactPackageProvider");
}

}  // namespace QX::AppFramework::Notifications
