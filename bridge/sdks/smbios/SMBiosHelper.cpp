#include "bridge/sdks/smbios/SMBiosHelper.h"

#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::SmbiosSDK::Detail {

namespace {

using Utils::ConvertResultValue;
using Utils::ResultKind;

const Json& Present(const Json* member) {
    if (!member) throw JsonRecordError("An instance is missing from the result.");
    return *member;
}

Bytes Decode(const std::string& text, const char* what) {
    auto bytes = ::Velmo::Platform::Base64Decode(text);
    if (!bytes) throw JsonRecordError(std::string(what) + " is not Base64 text.");
    return Bytes(bytes->begin(), bytes->end());
}

// Reads the member at the signed width and keeps its bits as the unsigned value.
template <class Unsigned>
Unsigned BitsOf(const Json* member, ResultKind signedKind) {
    using Signed = std::make_signed_t<Unsigned>;
    return static_cast<Unsigned>(ConvertResultValue(Present(member), signedKind).get<Signed>());
}

}  // namespace

Bytes DecodeRawTable(std::optional<std::string>&& result, const JsonObjects::ReadRawDataMessage&) {
    if (!result) throw JsonRecordError("The result holds no raw SMBIOS table.");
    return Decode(*result, "The raw SMBIOS table");
}

Bytes StructureOf(const Json* member) {
    return Decode(ConvertResultValue(Present(member), ResultKind::Text).get<std::string>(), "An SMBIOS structure");
}

std::optional<std::string> StringOf(const Json* member) {
    if (!member) return std::nullopt;
    return ConvertResultValue(*member, ResultKind::Text).get<std::string>();
}

std::uint8_t ByteOf(const Json* member) {
    return ConvertResultValue(Present(member), ResultKind::UInt8).get<std::uint8_t>();
}
std::uint16_t WordOf(const Json* member) { return BitsOf<std::uint16_t>(member, ResultKind::Int16); }
std::uint32_t DWordOf(const Json* member) { return BitsOf<std::uint32_t>(member, ResultKind::Int32); }
std::uint64_t QWordOf(const Json* member) { return BitsOf<std::uint64_t>(member, ResultKind::Int64); }

std::int32_t InstanceCount(const Json& result) {
    if (!result.is_object()) throw JsonRecordError("The result is not a JSON object of instances.");
    auto it = result.find("instance");
    if (it == result.end() || it->is_null()) throw JsonRecordError("The result has no instance count.");
    auto count = ConvertResultValue(*it, ResultKind::Int32).get<std::int32_t>();
    // Instances the result leaves out are absent entries, but no SMBIOS table holds more structures of one
    // type than MaxInstanceCount: a larger count is refused, so a hostile reply cannot make a huge list.
    if (count > MaxInstanceCount) throw JsonRecordError("The instance count is larger than an SMBIOS table can hold.");
    return count;
}

const Json& InstanceMember(const Json& result, std::int32_t i) {
    static const Json null;
    auto it = result.find(std::to_string(i));
    return it == result.end() ? null : *it;
}

}  // namespace Qx::Bridge::Client::SDKs::SmbiosSDK::Detail
