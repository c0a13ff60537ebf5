/*
 * Turns a notification's text into the event's XML payload. The handler extracts the data for
 * nEventId, passes its 64-bit value to ConvertEventDataToXml and raises the resulting string.
 * Nothing is raised when there is no data or the conversion returns false.
 */
#include "bridge/sdks/dorn/PrivacyPanelEvent.h"

#include "bridge/sdks/dorn/DornEventText.h"
#include "bridge/sdks/dorn/DornSdkHelper.h"
#include "bridge/sdks/dorn/DornXml.h"
#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Events {

using Helper::DornSdkHelper;
using Helper::OutputDocument;

void PrivacyPanelEvent::WmiNotificationHandler(const std::string& szData) {
    try {
        auto data = Detail::EventDataOf(szData, nEventId);
        if (!data) return;
        std::string xml;
        if (!ConvertEventDataToXml(Detail::EventValue<std::uint64_t>(*data), xml)) return;
        Raise(std::move(xml));
    } catch (...) {  // a value that does not convert, a handler that throws: this event ends here
    }
}

bool PrivacyPanelEvent::ConvertEventDataToXml(std::uint64_t ulEventData, std::string& szEventData) {
    try {
        // The word 0xFF0101 splits into state 1, visibility 1 and control 0xFF, so Control reads
        // "Invoke"; bits above the third byte are ignored.
        const auto state = static_cast<std::int32_t>(ulEventData & 0xFF);
        const auto visibility = (ulEventData >> 8) & 0xFF;
        const auto control = (ulEventData >> 16) & 0xFF;
        OutputDocument document("PrivacyPaneEventOutput");
        OutputDocument::AddText(document.Data(), "State", DornSdkHelper::ConvertPrivacyPanelStateToString(state));
        OutputDocument::AddText(document.Data(), "Visibility", ::Velmo::Platform::Text::UInt(visibility));
        OutputDocument::AddText(document.Data(), "Control", control == 0xFF ? "Invoke" : "None");
        // Assigned last, so a throw while the elements are added leaves the caller's string as it
        // was.
        szEventData = document.Text();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Events
