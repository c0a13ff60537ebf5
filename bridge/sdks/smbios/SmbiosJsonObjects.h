#pragma once
// Request records of the SMBIOS SDK; their constructors take the members without any test.
#include <cstdint>
#include <string_view>

#include "bridge/JsonRecord.h"

namespace Qx::Bridge::Client::SDKs::SmbiosSDK::JsonObjects {

// {"type"}: the structure type.
class ReadTypeRequest {
public:
    explicit ReadTypeRequest(std::int32_t type) : Type(type) {}
    Json ToJson() const { return JsonRecord().Add("type", Type); }
    std::int32_t Type;
};

// {"type", "index"}: the structure type and the field's offset within the structure.
class ReadTypeRequests {
public:
    ReadTypeRequests(std::int32_t type, std::int32_t index) : Type(type), Index(index) {}
    Json ToJson() const { return JsonRecord().Add("type", Type).Add("index", Index); }
    std::int32_t Type;
    std::int32_t Index;
};

// The raw-table read sends the five characters "dummy", not a JSON document.
struct ReadRawDataMessage {
    static constexpr std::string_view ToMessage() { return "dummy"; }
};

}  // namespace Qx::Bridge::Client::SDKs::SmbiosSDK::JsonObjects
