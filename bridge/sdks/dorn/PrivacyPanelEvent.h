#pragma once
// The privacy-panel event (20): its payload is the "PrivacyPaneEventOutput" document of the event word
// (byte 0 the state, byte 1 the visibility, byte 2 the control, 0xFF meaning the panel was invoked):
//   ...<PrivacyPaneEventOutput xmlns="schemas-qx-com.dorn"><Output xmlns=""><Data><State>On</State>
//   <Visibility>1</Visibility><Control>Invoke</Control></Data></Output></PrivacyPaneEventOutput>
#include <cstdint>
#include <string>

#include "bridge/sdks/dorn/EventBase.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Events {

class PrivacyPanelEvent : public EventBase<std::string> {
public:
    static constexpr std::int32_t PrivacyPanelEventId = 20;

    PrivacyPanelEvent() : EventBase(PrivacyPanelEventId) {}
    ~PrivacyPanelEvent() override { Detach(); }

    void WmiNotificationHandler(const std::string& szData) override;
    // The document of the word's three low bytes; false with szEventData unchanged on failure.
    bool ConvertEventDataToXml(std::uint64_t ulEventData, std::string& szEventData);
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Events
