#pragma once
// The client of the "SMBiosService" module: the raw SMBIOS table, the raw structures of one type, and one
// field (a string, byte, word, double word or quad word) of every structure of one type, in instance order.
//
// Each operation is a row: Op(args...) gives a std::future (the open runs on the calling thread) and
// Op.Run(args...) is the synchronous core for work already on the pool. The runner's failures are
// HsaClientExceptions (a service status as code). The six instance reads re-raise a failure of their own
// reading of "result" (no object, no or a non-numeric "instance", a count above 65,535, a missing
// instance where the read needs one, a value outside its width, text that is not Base64) as an
// HsaClientException with the failure's message and the default code. The raw read's decoding failure
// reaches the caller as a JsonRecordError.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/ConvertedCommand.h"
#include "bridge/RpcClient.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/smbios/SmbiosEnums.h"
#include "bridge/sdks/smbios/SmbiosJsonObjects.h"

namespace Qx::Bridge::Client::SDKs::SmbiosSDK {

inline constexpr ServiceDeclaration SMBiosService{
    .ServiceName = "SMBiosService",
    .Endpoint = RpcClient::SysInfoEndpoint,
    .EventSource = &EventSourceOf<Logging::SystemInformationEventSource>,
    .ErrorMessages = &Enums::SmbiosServiceErrors::ErrorMessages,
};

namespace Detail {

Bytes DecodeRawTable(std::optional<std::string>&& result, const JsonObjects::ReadRawDataMessage&);

// One instance's member (null when the result lacks it) as an entry of the list.
Bytes StructureOf(const Json* member);
std::optional<std::string> StringOf(const Json* member);
std::uint8_t ByteOf(const Json* member);
std::uint16_t WordOf(const Json* member);
std::uint32_t DWordOf(const Json* member);
std::uint64_t QWordOf(const Json* member);

// The members "1" to "instance" of the result, each converted. A count above MaxInstanceCount (more
// structures of one type than an SMBIOS table can hold) fails.
inline constexpr std::int32_t MaxInstanceCount = 65535;
const Json& InstanceMember(const Json& result, std::int32_t i);
std::int32_t InstanceCount(const Json& result);

template <class Request, class Entry, Entry (*ConvertOne)(const Json*)>
std::vector<Entry> ReadInstances(Json&& result, const Request&) {
    std::int32_t count = InstanceCount(result);
    std::vector<Entry> entries;
    if (count > 0) entries.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 1; i <= count; ++i) {
        const Json& member = InstanceMember(result, i);
        entries.push_back(ConvertOne(member.is_null() ? nullptr : &member));
    }
    return entries;
}

}  // namespace Detail

class SMBiosHelper {
    using Cmd = Enums::SmbiosCommands;
    template <class Entry, Entry (*ConvertOne)(const Json*), class Request = JsonObjects::ReadTypeRequests>
    using Instances =
        ConvertedCommand<SMBiosService, Json, Request, &Detail::ReadInstances<Request, Entry, ConvertOne>>;

public:
    static constexpr std::string_view SmbiosServiceName = SMBiosService.ServiceName;
    static constexpr std::string_view RpcClientEndPointName = SMBiosService.Endpoint;

    // () -> the whole raw table
    static constexpr ConvertedCommand<SMBiosService, std::optional<std::string>, JsonObjects::ReadRawDataMessage,
                                      &Detail::DecodeRawTable>
        ReadRawData{Cmd::ReadRawData};
    // (ntype) -> each structure's raw bytes
    static constexpr Instances<Bytes, &Detail::StructureOf, JsonObjects::ReadTypeRequest> ReadType{Cmd::ReadType,
                                                                                                   "ReadType"};
    // (type, index) -> each instance's string; absent where the result lacks the instance
    static constexpr Instances<std::optional<std::string>, &Detail::StringOf> ReadString{Cmd::ReadString, "ReadString"};
    // (type, index) -> each instance's field of its width
    static constexpr Instances<std::uint8_t, &Detail::ByteOf> ReadByte{Cmd::ReadByte, "ReadByte"};
    static constexpr Instances<std::uint16_t, &Detail::WordOf> ReadWord{Cmd::ReadWord, "ReadWord"};
    static constexpr Instances<std::uint32_t, &Detail::DWordOf> ReadDWord{Cmd::ReadDWord, "ReadDWord"};
    static constexpr Instances<std::uint64_t, &Detail::QWordOf> ReadQWord{Cmd::ReadQWord, "ReadQWord"};

    // Closes the endpoint's connection, shared by every SDK on it; the next command opens it again.
    static void CloseRPCConnection() { ServiceSdk<SMBiosService>::CloseRPCConnection(); }
};

}  // namespace Qx::Bridge::Client::SDKs::SmbiosSDK
