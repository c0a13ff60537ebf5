/*
 * Turns a JSON profile into SMBIOS structures held in memory and answers read commands from them.
 * The constructor does all checking and layout, including the handles, and throws on a profile it
 * cannot serve; after that the object is only read. Handle picks the reader for a command, and the
 * readers for types and fields first resolve the type through TypeOf, which yields either its
 * structures or the status to refuse with. Refusals of requests are therefore status replies, not
 * exceptions. Install binds the command numbers to a shared instance, so the object must be owned
 * by a shared_ptr before it is called.
 */
#include "tools/services/SmbiosService.h"

#include <charconv>
#include <set>
#include <variant>

#include "bridge/RpcClient.h"
#include "bridge/sdks/smbios/SmbiosEnums.h"

namespace Velmo::Tools::Services {

namespace {

using Errors = Qx::Bridge::Client::SDKs::SmbiosSDK::Enums::SmbiosServiceErrors;
using Commands = Qx::Bridge::Client::SDKs::SmbiosSDK::Enums::SmbiosCommands;

std::string Base64(const std::string& bytes) { return ::Velmo::Platform::Base64Encode(bytes); }

// The little-endian field of the width at the offset, as the signed number of its width (a byte unsigned).
Json FieldValue(const std::string& formatted, std::size_t offset, std::size_t width) {
    // The cast to unsigned char comes first because a plain char may be signed, and a byte such as
    // 0xF0 would then fill all higher bits with ones. The caller must have checked that offset +
    // width lies within the string, since the indexing does not.
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < width; ++i)
        bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(formatted[offset + i])) << (8 * i);
    switch (width) {
        case 1:
            return static_cast<std::uint8_t>(bits);
        case 2:
            // Narrowing to the signed type gives the sign: the bytes 00 F0 make 0xF000, which
            // becomes -4096.
            return static_cast<std::int16_t>(bits);
        case 4:
            return static_cast<std::int32_t>(bits);
        default:
            return static_cast<std::int64_t>(bits);
    }
}

}  // namespace

// Each string is followed by a zero byte, and one more zero closes the set, so "QX" alone ends as
// Q, X, 0, 0.
std::string SmbiosService::Structure::Bytes() const {
    std::string bytes = formatted;
    for (const auto& s : strings) bytes.append(s).push_back('\0');
    // A structure without strings still needs two zero bytes at its end: six formatted bytes
    // become eight.
    if (strings.empty()) bytes.push_back('\0');
    bytes.push_back('\0');
    return bytes;
}

SmbiosService::SmbiosService(const Json& data) {
    if (!data.is_object()) BadProfile(Module, "is not an object");
    const Json structures = data.value("structures", Json::object());
    if (!structures.is_object()) BadProfile(Module, "\"structures\" is not an object of types");
    std::set<std::uint32_t> handles;
    // Structures whose handle bytes are still to be written, each with its given handle or none.
    // Writing waits until the whole profile has been read, because a later entry may claim a
    // handle.
    std::vector<std::pair<Structure*, std::optional<std::uint32_t>>> pending;
    for (const auto& [name, entries] : structures.items()) {
        std::int32_t type = -1;
        // The number must use up the whole name: "17x" parses as 17 but stops early and is
        // refused, and "300" parses fully but fails the range check.
        auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), type);
        if (ec != std::errc() || end != name.data() + name.size() || type < 0 || type > 255)
            BadProfile(Module, "names a structure type that is not 0 to 255: " + name);
        Type& t = types_[type];
        // A type given as a status has no structures, so it is refused in type and field reads and
        // adds nothing to the raw table.
        if (auto status = ProfileStatus(entries)) {
            t.status = status;
            continue;
        }
        if (!entries.is_array()) BadProfile(Module, "type " + name + " is not an array of structures");
        // The pending list keeps addresses of elements in this vector, and a reallocation would
        // leave them dangling, so room is made before the first element is added.
        t.instances.reserve(entries.size());
        for (const Json& entry : entries) {
            // A missing member, a value that is not a string and text that does not decode all end
            // as an empty optional, and share one error below.
            const Json* hex = ::Velmo::Platform::FindMember(entry, "data");
            auto bytes = hex && hex->is_string() ? ::Velmo::Platform::HexDecode(hex->get_ref<const std::string&>())
                                                 : std::optional<std::string>();
            // The length byte counts the four header bytes too, so 255 - 4 = 251 bytes is the most
            // that fits.
            if (!bytes || bytes->size() > 251)
                BadProfile(Module, "a structure of type " + name + " has no hexadecimal \"data\"");
            Structure s;
            // With 18 data bytes the length byte is 22, or 0x16. The two zeros hold the place of
            // the handle, which is filled in at the end of the constructor.
            s.formatted = std::string{static_cast<char>(type), static_cast<char>(4 + bytes->size()), 0, 0} + *bytes;
            for (const Json& text : entry.value("strings", Json::array())) {
                if (!text.is_string())
                    BadProfile(Module, "a structure of type " + name + " has strings that are not texts");
                s.strings.push_back(text.get<std::string>());
            }
            std::optional<std::uint32_t> handle;
            if (const Json* given = ::Velmo::Platform::FindMember(entry, "handle")) {
                handle = ::Velmo::Platform::ReadInteger<std::uint16_t>(*given);
                // The set spans all types, so two structures may not share a handle even if their
                // types differ.
                if (!handle || !handles.insert(*handle).second)
                    BadProfile(Module, "a structure of type " + name + " has a bad handle");
            }
            t.instances.push_back(std::move(s));
            pending.emplace_back(&t.instances.back(), handle);
        }
    }
    const Json strings = data.value("strings", Json::object());
    if (!strings.is_object()) BadProfile(Module, "\"strings\" is not an object of string reads");
    for (const auto& [read, texts] : strings.items()) {
        std::int32_t type = -1, index = -1;
        auto colon = read.find(':');
        bool ok = colon != std::string::npos;
        if (ok) {
            // The first number must end exactly at the colon and the second at the end of the
            // name, so "1:x" and "1" are both refused.
            auto [t, et] = std::from_chars(read.data(), read.data() + colon, type);
            auto [i, ei] = std::from_chars(read.data() + colon + 1, read.data() + read.size(), index);
            ok = et == std::errc() && ei == std::errc() && t == read.data() + colon && i == read.data() + read.size() &&
                 type >= 0 && type <= 255 && index >= 0;
        }
        if (!ok) BadProfile(Module, "names a string read that is not \"<type>:<index>\": " + read);
        if (!texts.is_array()) BadProfile(Module, "the string read " + read + " is not an array of texts");
        // Null is allowed beside texts: it stands for an instance that the reply leaves out.
        for (const Json& text : texts)
            if (!text.is_string() && !text.is_null())
                BadProfile(Module, "the string read " + read + " holds an entry that is not a text");
        scriptedStrings_[{type, index}] = texts;
    }
    // Free handles are given out only once all explicit ones are known. With 0 taken by the
    // profile, two structures without a handle get 1 and 2.
    std::uint32_t next = 0;
    for (auto& [s, handle] : pending) {
        if (!handle) {
            while (handles.count(next)) ++next;
            handles.insert(next);
            handle = next;
        }
        // The handle is stored low byte first, so 0x0102 is written as 02 01.
        s->formatted[2] = static_cast<char>(*handle & 0xFF);
        s->formatted[3] = static_cast<char>(*handle >> 8);
    }
}

// The order of the checks decides the error: a missing or out-of-range number is unknown, a valid
// number without structures is not supported, and only then does a scripted status apply.
std::variant<std::int32_t, const SmbiosService::Type*> SmbiosService::TypeOf(const Json& request) const {
    auto type = IntMember(request, "type");
    if (!type || *type < 0 || *type > 255) return Errors::RequestTypeUnknownError;
    auto it = types_.find(*type);
    // A type given as an empty array has an entry in the map but is treated like an absent one.
    if (it == types_.end() || (!it->second.status && it->second.instances.empty()))
        return Errors::RequestTypeNotSupportError;
    if (it->second.status) return *it->second.status;
    return &it->second;
}

ServiceReply SmbiosService::ReadRawData() const {
    std::string table;
    // The map is sorted, so structures appear by ascending type number, and within a type in
    // profile order.
    for (const auto& [type, t] : types_)
        for (const auto& s : t.instances) table += s.Bytes();
    // Must be tested before the end marker is added, since the table would never be empty
    // afterwards.
    if (table.empty()) return StatusReply(Errors::ReadRawDataError);
    table += std::string{'\x7F', 4, '\xFF', '\xFF', 0, 0};  // end of table
    return ResultReply(Base64(table));
}

ServiceReply SmbiosService::ReadType(const Json& request) const {
    auto type = TypeOf(request);
    if (auto* status = std::get_if<std::int32_t>(&type)) return StatusReply(*status);
    const auto& instances = std::get<const Type*>(type)->instances;
    Json result = Json::object();
    // "instance" is the count, and the structures themselves are numbered from "1".
    result["instance"] = instances.size();
    for (std::size_t i = 0; i < instances.size(); ++i) result[std::to_string(i + 1)] = Base64(instances[i].Bytes());
    return ResultReply(result);
}

ServiceReply SmbiosService::ReadField(const Json& request, std::uint32_t command) const {
    // Scripted answers are looked up before the type is resolved, so they also work for types the
    // profile does not hold and for offsets inside the header.
    if (static_cast<Commands>(command) == Commands::ReadString) {
        auto scriptedType = IntMember(request, "type");
        auto scriptedIndex = IntMember(request, "index");
        if (scriptedType && scriptedIndex)
            if (auto it = scriptedStrings_.find({*scriptedType, *scriptedIndex}); it != scriptedStrings_.end()) {
                Json result = Json::object();
                result["instance"] = it->second.size();
                // A null leaves a gap in the numbering: with a text, a null and a text, the count
                // is 3 and the members are "1" and "3".
                for (std::size_t i = 0; i < it->second.size(); ++i)
                    if (!it->second[i].is_null()) result[std::to_string(i + 1)] = it->second[i];
                return ResultReply(result);
            }
    }
    auto type = TypeOf(request);
    if (auto* status = std::get_if<std::int32_t>(&type)) return StatusReply(*status);
    auto index = IntMember(request, "index");
    if (!index || *index < 0) return StatusReply(Errors::RequestIndexNotSupportError);
    const bool readString = static_cast<Commands>(command) == Commands::ReadString;
    // The header (type, length, handle) holds no string number: a string read there is refused rather than
    // answered from a byte that means something else.
    if (readString && *index < 4) return StatusReply(Errors::RequestIndexNotSupportError);
    const auto& instances = std::get<const Type*>(type)->instances;
    auto offset = static_cast<std::size_t>(*index);
    Json result = Json::object();
    result["instance"] = instances.size();
    // Guards string reads: instances that are too short are skipped, and the request is refused
    // only if none was long enough.
    bool any = false;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const auto& s = instances[i];
        std::string member = std::to_string(i + 1);
        if (readString) {
            // An instance too short for the field has no member; its string number 0 is no string.
            if (offset >= s.formatted.size()) continue;
            auto number = static_cast<unsigned char>(s.formatted[offset]);
            // String numbers start at 1. A number of 0 or beyond the last string still produces a
            // member, with an empty text.
            result[member] = number >= 1 && number <= s.strings.size() ? s.strings[number - 1] : std::string();
            any = true;
            continue;
        }
        // Relies on the four numeric commands being consecutive: byte, word, double word and quad
        // word give shifts 0 to 3 and widths 1, 2, 4 and 8.
        std::size_t width = std::size_t{1} << (command - static_cast<std::uint32_t>(Commands::ReadByte));
        // Unlike a string read, a numeric read is refused as a whole if one instance is too short.
        // A quad word at offset 20 of a 22-byte structure would need 28 bytes.
        if (offset + width > s.formatted.size()) return StatusReply(Errors::RequestIndexNotSupportError);
        result[member] = FieldValue(s.formatted, offset, width);
        any = true;
    }
    if (!any) return StatusReply(Errors::RequestIndexNotSupportError);
    return ResultReply(result);
}

ServiceReply SmbiosService::Handle(std::uint32_t command, const std::string& message) const {
    // The raw read takes no arguments and is answered before parsing, so its message need not be
    // JSON.
    if (static_cast<Commands>(command) == Commands::ReadRawData) return ReadRawData();
    auto request = ParseRequest(message);
    if (!request) return StatusReply(Errors::InternalError);
    switch (static_cast<Commands>(command)) {
        case Commands::ReadType:
            return ReadType(*request);
        case Commands::ReadString:
        case Commands::ReadByte:
        case Commands::ReadWord:
        case Commands::ReadDWord:
        case Commands::ReadQWord:
            return ReadField(*request, command);
        default:
            return StatusReply(Errors::FunctionNotFoundError);
    }
}

void SmbiosService::Install(NativeRpc::ServiceHost& host) {
    // Each handler captures its own copy of the number and a shared pointer to the service, which
    // keeps the service alive as long as the handler exists.
    for (std::uint32_t id = 1; id <= 7; ++id)
        host.On(std::string(Module), id,
                [self = shared_from_this(), id](const std::string& message, const NativeRpc::ProgressSink&) {
                    return self->Handle(id, message);
                });
}

namespace {
// The local shared pointer ends with this statement; from then on the installed handlers own the
// service.
void InstallSmbios(const ServiceContext& context) {
    std::make_shared<SmbiosService>(context.Data)->Install(context.Host);
}
}  // namespace

VELMO_SIMULATED_SERVICE("SMBiosService", Qx::Bridge::Client::RpcClient::SysInfoEndpoint, &InstallSmbios);

}  // namespace Velmo::Tools::Services
