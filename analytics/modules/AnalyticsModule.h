#pragma once
// "AnalyticsModule": the JavaScript's analytics session. It starts the application's one session, hands
// it events (a category, a type, a name and up to eight parameters) and asks it to send them to the local
// analytics agent. Every method runs on the JavaScript thread and holds it for the agent's exchanges.
#include <memory>
#include <optional>
#include <string>

#include "analytics/modules/AnalyticsLibrary.h"
#include "framework/common/ModuleBuilder.h"

namespace QX::AppFramework::Analytics {

namespace React = ::Velmo::Platform::React;

class AnalyticsModule {
public:
    static constexpr std::string_view ModuleName = "AnalyticsModule";

    AnalyticsModule();
    explicit AnalyticsModule(std::shared_ptr<IAnalyticsLibrary> library);
    static void Register(Common::ModuleBuilder<AnalyticsModule>& m);

    void SetAnalyticsSession(std::optional<std::string> appName, std::optional<std::string> userID,
                             std::optional<std::string> appVersion, React::ReactPromise<bool> promise);
    void DestroyAnalyticsSession(React::ReactPromise<bool> promise);
    void SendEvents(React::ReactPromise<bool> promise);
    void CollectEvent(React::JSValue eventClassData, React::ReactPromise<bool> promise);

private:
    std::shared_ptr<IAnalyticsLibrary> analyticsLibraryInstance_;
};

// The package provider "QX.AppFramework.Analytics.ReactPackageProvider".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::Analytics
