#include "bridge/sdks/dorn/BatteryEvent.h"

#include "bridge/sdks/dorn/DornEventText.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Events {

void BatteryEvent::WmiNotificationHandler(const std::string& szData) {
    try {
        auto data = Detail::EventDataOf(szData, nEventId);
        if (!data) return;
        Raise(Detail::EventValue<std::int32_t>(*data));
    } catch (...) {  // a value that does not convert, a handler that throws: this event ends here
    }
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Events
