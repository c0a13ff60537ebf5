/*
 * Extracts one event's data from the service's text. Text that is malformed or belongs to another
 * event gives nothing, while a matching event that lacks its data throws.
 */
#include "bridge/sdks/dorn/DornEventText.h"

#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Detail {

std::optional<::Velmo::Platform::Json> EventDataOf(std::string_view text, std::int32_t eventId) {
    auto event = ::Velmo::Platform::TryParseJson(text);
    if (!event || !event->is_object() || event->empty()) return std::nullopt;
    auto id = event->find("eventId");
    if (id == event->end() || id->is_null()) return std::nullopt;
    auto idText = Utils::ConvertResultValue(*id, Utils::ResultKind::Text);
    // Compared before the data is looked up, so another event without data gives nothing instead
    // of throwing.
    if (idText.get_ref<const std::string&>() != ::Velmo::Platform::Text::Int(eventId)) return std::nullopt;
    auto data = event->find("eventData");
    if (data == event->end() || data->is_null()) throw std::invalid_argument("The event has no data.");
    return *data;
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Detail
