#pragma once
// Reading one BIOS event text of the service: {"eventId": 24, "eventData": 3, ...}.
#include <cstdint>
#include <optional>
#include <string_view>

#include "bridge/JsonUtils.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Detail {

// The "eventData" of an event text whose "eventId", read as text (so 24 and "24" agree), is the event's
// identifier in decimal; nothing for text that is not a JSON object with members, or another event. Throws
// for the event without "eventData" or with an "eventId" that has no text form.
std::optional<::Velmo::Platform::Json> EventDataOf(std::string_view text, std::int32_t eventId);

// The event data by the platform's invariant conversion; throws when it does not convert.
template <class T>
T EventValue(const ::Velmo::Platform::Json& data) {
    return Utils::ConvertResultValue(data, Utils::ResultTraits<T>::Kind).template get<T>();
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Detail
