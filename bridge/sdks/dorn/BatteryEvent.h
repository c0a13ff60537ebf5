#pragma once
// The battery event (24): its payload is the event's "eventData" as a signed 32-bit integer.
#include <cstdint>
#include <string>

#include "bridge/sdks/dorn/EventBase.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Events {

class BatteryEvent : public EventBase<std::int32_t> {
public:
    static constexpr std::int32_t BatteryEventId = 24;

    BatteryEvent() : EventBase(BatteryEventId) {}
    ~BatteryEvent() override { Detach(); }

    // Text that is not a JSON object with this event's "eventId" and an integer "eventData" raises nothing.
    void WmiNotificationHandler(const std::string& szData) override;
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Events
