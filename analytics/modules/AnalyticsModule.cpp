/*
 * Turns four promise calls from JavaScript into calls on a shared IAnalyticsLibrary and settles
 * each promise with a boolean. Collecting does the most work here: it builds a new AppEvent from a
 * loosely typed JavaScript value, and the library decides whether to take it. The module keeps no
 * event or session itself, so the library's answer is what the caller sees.
 */
#include "analytics/modules/AnalyticsModule.h"

#include <array>

#include "analytics/library/AnalyticsSession.h"
#include "platform/react/JSValueReader.h"

namespace QX::AppFramework::Analytics {

using namespace Common;

AnalyticsModule::AnalyticsModule() : AnalyticsModule(std::make_shared<AnalyticsLibrary>()) {}

AnalyticsModule::AnalyticsModule(std::shared_ptr<IAnalyticsLibrary> library)
    : analyticsLibraryInstance_(std::move(library)) {}

void AnalyticsModule::Register(ModuleBuilder<AnalyticsModule>& m) {
    m.Promise("setAnalyticsSession", &AnalyticsModule::SetAnalyticsSession,
              "QX.AppFramework.Analytics AnalyticsModule.SetAnalyticsSession error");
    m.Promise("destroyAnalyticsSession", &AnalyticsModule::DestroyAnalyticsSession,
              "QX.AppFramework.Analytics AnalyticsModule.DestroyAnalyticsSession error");
    m.Promise("sendEvents", &AnalyticsModule::SendEvents, "QX.AppFramework.Analytics AnalyticsModule.SendEvents error");
    m.Promise("collectEvent", &AnalyticsModule::CollectEvent,
              "QX.AppFramework.Analytics AnalyticsModule.CollectEvent error");
}

void AnalyticsModule::SetAnalyticsSession(std::optional<std::string> appName, std::optional<std::string> userID,
                                          std::optional<std::string> appVersion, React::ReactPromise<bool> promise) {
    // JavaScript passes the user ID before the version, while the library takes the version first.
    // Both are optional strings, so swapping them would still compile.
    promise.Resolve(analyticsLibraryInstance_->SetAnalyticsSession(appName, appVersion, userID));
}

void AnalyticsModule::DestroyAnalyticsSession(React::ReactPromise<bool> promise) {
    analyticsLibraryInstance_->DestroyAnalyticsSession();
    // Resolves true even when there was no session to destroy.
    promise.Resolve(true);
}

void AnalyticsModule::SendEvents(React::ReactPromise<bool> promise) {
    promise.Resolve(analyticsLibraryInstance_->SendEvents());
}

void AnalyticsModule::CollectEvent(React::JSValue eventClassData, React::ReactPromise<bool> promise) {
    AppEvent event;
    // The ID is made here and is missing from the table below, so an "EventID" sent by JavaScript
    // is ignored.
    event.EventID = ::QX::Analytics::Session::NewGuid();
    struct Source {
        const char* name;
        std::optional<std::string> AppEvent::*member;
    };
    // The array size must match the rows: with fewer rows the remaining entries would have a null
    // name, which the loop would pass on.
    static constexpr std::array<Source, 11> kMembers{{
        {"EventCategory", &AppEvent::EventCategory},
        {"EventType", &AppEvent::EventType},
        {"EventName", &AppEvent::EventName},
        {"EventParm1", &AppEvent::EventParm1},
        {"EventParm2", &AppEvent::EventParm2},
        {"EventParm3", &AppEvent::EventParm3},
        {"EventParm4", &AppEvent::EventParm4},
        {"EventParm5", &AppEvent::EventParm5},
        {"EventParm6", &AppEvent::EventParm6},
        {"EventParm7", &AppEvent::EventParm7},
        {"EventParm8", &AppEvent::EventParm8},
    }};
    // Each listed member is overwritten, including the two that AppEvent starts as empty text. For
    // {"EventName": "opened"} the name becomes "opened" and the other ten members become "null".
    for (const auto& source : kMembers) {
        // A missing member reads as null, so as "null".
        std::string text = React::AsString(React::MemberOf(eventClassData, source.name));
        // An empty text leaves the member absent.
        event.*source.member = text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
    }
    promise.Resolve(analyticsLibraryInstance_->CollectEvent(event));
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<AnalyticsModule>("QX.AppFramework.Analytics.ReactPackageProvider");
}

}  // namespace QX::AppFramework::Analytics
