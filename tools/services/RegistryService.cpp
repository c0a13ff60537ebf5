/*
 * Simulates a Windows registry in memory: a tree of keys under five roots, filled from a JSON
 * profile and then changed by write and delete commands. Handle parses a message, takes the one
 * lock over the tree and passes the request to a command method, which has Locate turn the key
 * path into a node or an error status. The profile may put a status in place of a key or a value;
 * walking to such a key or reading such a value answers with it. Changes live only as long as the
 * object, which its installed handlers keep alive.
 */
#include "tools/services/RegistryService.h"

#include <limits>

#include "bridge/RpcClient.h"
#include "bridge/sdks/registry/WindowsRegistryEnums.h"

namespace Velmo::Tools::Services {

namespace {

using Errors = Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums::WindowsRegistryServiceErrors;
using Commands = Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums::WindowsRegistryServiceCommands;

// The position in kRoots is also the index into roots_, which the constructor fills in the same
// order. The full name is the one used in paths, so "HKLM\A" and "HKEY_LOCAL_MACHINE\A" lead to
// the same path and the same key.
struct RootName {
    const char* full;
    const char* shortName;
};
constexpr RootName kRoots[] = {
    {"HKEY_LOCAL_MACHINE", "HKLM"}, {"HKEY_CURRENT_USER", "HKCU"},   {"HKEY_CLASSES_ROOT", "HKCR"},
    {"HKEY_USERS", "HKU"},          {"HKEY_CURRENT_CONFIG", "HKCC"},
};

// The numbers are those of the Windows registry API and travel as "dataType" in profiles, requests
// and replies, so they must not be renumbered.
enum DataType : std::int32_t {
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// The index of a root key named by its full or short name.
std::optional<std::size_t> RootIndex(std::string_view name) {
    for (std::size_t r = 0; r < std::size(kRoots); ++r)
        if (SameName(kRoots[r].full, name) || SameName(kRoots[r].shortName, name)) return r;
    return std::nullopt;
}

// Empty parts are dropped, so "HKLM\\A\" with a doubled and a trailing backslash gives just "HKLM"
// and "A". A path that is empty or only backslashes gives no parts, which callers must check
// before they use parts[0].
std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The write value in the form the service keeps for the type; nothing when it does not fit the type.
std::optional<Json> StoredData(std::int32_t type, const Json& value) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
        case REG_LINK:
            if (value.is_string()) return value;
            return std::nullopt;
        case REG_DWORD:
        case REG_DWORD_BIG_ENDIAN:
            // The unsigned reading comes first; a negative number is then taken as signed and
            // wrapped to the same 32 bits, so -1 is kept as 4294967295. REG_QWORD does the same
            // with 64 bits.
            if (auto u = ::Velmo::Platform::ReadInteger<std::uint32_t>(value)) return *u;
            if (auto s = ::Velmo::Platform::ReadInteger<std::int32_t>(value)) return static_cast<std::uint32_t>(*s);
            return std::nullopt;
        case REG_QWORD:
            if (auto u = ::Velmo::Platform::ReadInteger<std::uint64_t>(value)) return *u;
            if (auto s = ::Velmo::Platform::ReadInteger<std::int64_t>(value)) return static_cast<std::uint64_t>(*s);
            return std::nullopt;
        case REG_BINARY:
            // Binary data is kept as Base64 text. A string must already decode as such and is
            // stored unchanged; an array of byte values is encoded, so [1, 2, 3] becomes "AQID".
            // One element outside 0 to 255 rejects the whole array.
            if (value.is_string() && ::Velmo::Platform::Base64Decode(value.get_ref<const std::string&>())) return value;
            if (value.is_array()) {
                std::string bytes;
                for (const Json& b : value) {
                    auto byte = ::Velmo::Platform::ReadInteger<std::uint8_t>(b);
                    if (!byte) return std::nullopt;
                    bytes.push_back(static_cast<char>(*byte));
                }
                return ::Velmo::Platform::Base64Encode(bytes);
            }
            return std::nullopt;
        case REG_MULTI_SZ:
            // A single text becomes a list of one, so the stored form is an array whichever way it
            // was written.
            if (value.is_string()) return Json::array({value});
            if (value.is_array()) {
                for (const Json& s : value)
                    if (!s.is_string()) return std::nullopt;
                return value;
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Has to list the same types as StoredData: WriteValue answers a type unknown here with
// InvalidRequestedValueDataType, but one that only StoredData lacks with InternalError.
bool IsDataType(std::int32_t type) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
        case REG_BINARY:
        case REG_DWORD:
        case REG_DWORD_BIG_ENDIAN:
        case REG_LINK:
        case REG_MULTI_SZ:
        case REG_QWORD:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Subkeys are held by pointer, so a Key* stays valid while its parent's list grows. Values are
// held directly, so a pointer from Value lasts only until that list is next added to or erased
// from.
struct RegistryService::Key {
    std::string name;
    // When set, Locate stops here with this status, both for the key itself and for paths below
    // it.
    std::optional<std::int32_t> status;
    std::vector<std::unique_ptr<Key>> subKeys;
    std::vector<std::pair<std::string, Json>> values;  // entry {"dataType","valueData"} or {"$status"}

    Key* Find(std::string_view n) {
        for (auto& k : subKeys)
            if (SameName(k->name, n)) return k.get();
        return nullptr;
    }
    // Finds or creates, so a path given twice leads to one key rather than two of the same name.
    Key& Child(std::string_view n) {
        if (Key* k = Find(n)) return *k;
        subKeys.push_back(std::make_unique<Key>());
        subKeys.back()->name = std::string(n);
        return *subKeys.back();
    }
    std::pair<std::string, Json>* Value(std::string_view n) {
        for (auto& v : values)
            if (SameName(v.first, n)) return &v;
        return nullptr;
    }
};

// The path is filled in before the denied check and the walk, so it is usable even when Locate
// returns a status or finds no key.
struct RegistryService::Located {
    Key* key = nullptr;     // the key, when it exists (or was created)
    Key* parent = nullptr;  // its parent key; null for a root
    std::string path;       // the root's full name and the parts as asked for
};

RegistryService::RegistryService(const Json& data) {
    for (const auto& root : kRoots) {
        roots_.push_back(std::make_unique<Key>());
        roots_.back()->name = root.full;
    }
    if (!data.is_object()) BadProfile(Module, "is not an object");
    if (auto env = data.find("environment"); env != data.end()) {
        if (!env->is_object()) BadProfile(Module, "\"environment\" is not an object of texts");
        for (const auto& [name, value] : env->items()) {
            if (!value.is_string()) BadProfile(Module, "\"environment\" is not an object of texts");
            environment_.emplace_back(name, value.get<std::string>());
        }
    }
    // Read before "keys", while the tree holds only bare roots, so no key status can interfere
    // with Locate. A path below an already denied one returns KeyPathNotAllowedError, which is
    // accepted because the path has been filled in by then; only an invalid root is refused.
    if (auto denied = data.find("notAllowed"); denied != data.end()) {
        if (!denied->is_array()) BadProfile(Module, "\"notAllowed\" is not an array of key paths");
        for (const Json& path : *denied) {
            Located at;
            if (!path.is_string() ||
                Locate(Json{{"keyPath", path}}, at, false).value_or(0) == Errors::InvalidRootKeyError)
                BadProfile(Module, "\"notAllowed\" is not an array of key paths");
            // Stored with the root's full name and folded, the same form Locate builds for a
            // request, so a plain text comparison is enough there.
            notAllowed_.push_back(FoldCase(at.path));
        }
    }
    if (auto keys = data.find("keys"); keys != data.end()) {
        if (!keys->is_object()) BadProfile(Module, "\"keys\" is not an object of keys");
        for (const auto& [path, values] : keys->items()) {
            auto parts = SplitKeyPath(path);
            auto root = parts.empty() ? std::nullopt : RootIndex(parts[0]);
            if (!root) BadProfile(Module, "names a key under no root: " + path);
            Key* key = roots_[*root].get();
            // Walks with Child instead of Locate: missing parents are created, and the profile may
            // fill keys that requests are denied.
            for (std::size_t i = 1; i < parts.size(); ++i) key = &key->Child(parts[i]);
            if (auto status = ProfileStatus(values)) {
                key->status = status;
                continue;
            }
            if (!values.is_object()) BadProfile(Module, "key " + path + " is not an object of values");
            for (const auto& [name, entry] : values.items()) {
                bool ok = ProfileStatus(entry).has_value() ||
                          (entry.is_object() && entry.contains("dataType") && entry.at("dataType").is_number_integer());
                if (!ok) BadProfile(Module, "value " + name + " of key " + path + " has no \"dataType\"");
                key->values.emplace_back(name, entry);
            }
        }
    }
}

RegistryService::~RegistryService() = default;

// Returns a status to answer with, or nothing when the walk succeeded. Success does not mean the
// key exists: without create, a missing part leaves out.key null and callers must test it.
// Problems are reported in a fixed order: missing path, unknown root, denied path, then a status
// met on the way down.
std::optional<std::int32_t> RegistryService::Locate(const Json& request, Located& out, bool create) {
    auto keyPath = TextMember(request, "keyPath");
    if (!keyPath) return Errors::KeyPathNullError;
    auto parts = SplitKeyPath(*keyPath);
    auto root = parts.empty() ? std::nullopt : RootIndex(parts[0]);
    if (!root) return Errors::InvalidRootKeyError;
    Key* key = roots_[*root].get();
    out.path = key->name;
    for (std::size_t i = 1; i < parts.size(); ++i) out.path += "\\" + parts[i];
    // A denied key covers itself and its subtree. The added backslash keeps the match to whole
    // parts, so denying "HKLM\A" also blocks "HKLM\A\B" but not "HKLM\AB".
    std::string folded = FoldCase(out.path);
    for (const auto& denied : notAllowed_)
        if (folded == denied || folded.rfind(denied + "\\", 0) == 0) return Errors::KeyPathNotAllowedError;
    for (std::size_t i = 1; key && i < parts.size(); ++i) {
        // Tested before going down, so a status on a parent hides its children. New keys carry no
        // status and have nothing below them, so a walk that ends in a status has created nothing.
        if (key->status) return key->status;
        out.parent = key;
        key = create ? &key->Child(parts[i]) : key->Find(parts[i]);
    }
    if (key && key->status) return key->status;
    out.key = key;
    return std::nullopt;
}

// Replaces %name% with the value from the profile's "environment". Inserted values are not scanned
// again, and a lone '%' is copied as it is.
std::string RegistryService::Expand(std::string_view text) const {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find('%', i);
        // Without this test for npos, open + 1 would wrap to 0 and the search would restart at the
        // beginning of the text.
        std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        std::string_view name = text.substr(open + 1, close - open - 1);
        const std::string* value = nullptr;
        for (const auto& [n, v] : environment_)
            if (!name.empty() && SameName(n, name)) value = &v;
        if (value) {
            out.append(*value);
            i = close + 1;
        } else {  // an unknown name stays as it is; its closing '%' may open the next one
            // With TEMP set to "C:\T", "100%x%TEMP%" first yields "100%x"; the scan resumes at the
            // second '%', finds TEMP and ends with "100%xC:\T".
            out.append(text.substr(open, close - open));
            i = close;
        }
    }
    return out;
}

// Needs an entry with a "dataType", so callers rule out a status entry first. Missing "valueData"
// is returned as null, and only REG_EXPAND_SZ texts are expanded.
Json RegistryService::ValueEntry(const Json& entry, bool expand) const {
    Json out = Json::object();
    std::int32_t type = entry.at("dataType").get<std::int32_t>();
    out["dataType"] = type;
    Json data = entry.value("valueData", Json());
    if (expand && type == REG_EXPAND_SZ && data.is_string()) data = Expand(data.get_ref<const std::string&>());
    out["valueData"] = std::move(data);
    return out;
}

ServiceReply RegistryService::CheckKeyExists(const Json& request) {
    Located at;
    if (auto status = Locate(request, at, false)) return StatusReply(*status);
    return ResultReply(at.key != nullptr);
}

// Creates the missing keys along the whole path; an existing key is left as it is and also answers
// true.
ServiceReply RegistryService::WriteKey(const Json& request) {
    Located at;
    if (auto status = Locate(request, at, true)) return StatusReply(*status);
    return ResultReply(true);
}

ServiceReply RegistryService::ReadValue(const Json& request) {
    Located at;
    if (auto status = Locate(request, at, false)) return StatusReply(*status);
    if (!at.key) return StatusReply(Errors::KeyPathNotFoundError);
    auto name = TextMember(request, "regKeyValueName");
    if (!name) return StatusReply(Errors::RegValueNameNullError);
    // A missing value is no error: the reply is then an empty object, unlike a missing key. A
    // found value is listed under the name as requested, not as stored.
    Json result = Json::object();
    if (auto* value = at.key->Value(*name)) {
        if (auto status = ProfileStatus(value->second)) return StatusReply(*status);
        result[*name] = ValueEntry(value->second, request.value("expandString", false));
    }
    return ResultReply(result);
}

ServiceReply RegistryService::ReadValues(const Json& request) {
    Located at;
    if (auto status = Locate(request, at, false)) return StatusReply(*status);
    if (!at.key) return StatusReply(Errors::KeyPathNotFoundError);
    Json result = Json::object();
    for (const auto& [name, entry] : at.key->values) {
        // One value with a status fails the whole read; the values gathered so far are dropped.
        if (auto status = ProfileStatus(entry)) return StatusReply(*status);
        result[name] = ValueEntry(entry, request.value("expandString", false));
    }
    return ResultReply(result);
}

// The order of the checks decides which error a request with several faults gets: data type, key
// path, value name, data, and only then whether the key exists. The key is not created here;
// WriteKey has to come first.
ServiceReply RegistryService::WriteValue(const Json& request) {
    auto type = IntMember(request, "requestedDataType");
    if (!type || !IsDataType(*type)) return StatusReply(Errors::InvalidRequestedValueDataType);
    Located at;
    if (auto status = Locate(request, at, false)) return StatusReply(*status);
    auto name = TextMember(request, "regKeyValueName");
    if (!name) return StatusReply(Errors::RegValueNameNullError);
    auto data = request.find("writeDataValue");
    if (data == request.end() || data->is_null()) return StatusReply(Errors::WriteDataValueNullError);
    if (!at.key) return StatusReply(Errors::KeyPathNotFoundError);
    auto stored = StoredData(*type, *data);
    if (!stored) return StatusReply(Errors::InternalError);
    Json entry{{"dataType", *type}, {"valueData", std::move(*stored)}};
    // Overwriting keeps the stored spelling of the name and also replaces a status entry from the
    // profile, so the value can be read afterwards.
    if (auto* value = at.key->Value(*name))
        value->second = std::move(entry);
    else
        at.key->values.emplace_back(*name, std::move(entry));
    return ResultReply(true);
}

ServiceReply RegistryService::DeleteKey(const Json& request) {
    Located at;
    if (auto status = Locate(request, at, false)) return StatusReply(*status);
    if (!at.key) return StatusReply(Errors::KeyPathNotFoundError);
    if (!at.parent) return StatusReply(Errors::KeyPathNotAllowedError);  // a root stays
    auto& siblings = at.parent->subKeys;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (it->get() == at.key) {
            // Frees the key with its whole subtree, so at.key dangles from here on; the erase also
            // invalidates the iterator, hence the break.
            siblings.erase(it);
            break;
        }
    return ResultReply(true);
}

ServiceReply RegistryService::DeleteValue(const Json& request) {
    Located at;
    if (auto status = Locate(request, at, false)) return StatusReply(*status);
    if (!at.key) return StatusReply(Errors::KeyPathNotFoundError);
    auto name = TextMember(request, "regKeyValueName");
    if (!name) return StatusReply(Errors::RegValueNameNullError);
    auto* value = at.key->Value(*name);
    // A missing value is a successful reply with false, while a missing key is an error.
    if (!value) return ResultReply(false);
    // Value returns a pointer, so its distance from the start of the array gives the position to
    // erase.
    at.key->values.erase(at.key->values.begin() + (value - at.key->values.data()));
    return ResultReply(true);
}

ServiceReply RegistryService::ReadSubKeys(const Json& request) {
    Located at;
    if (auto status = Locate(request, at, false)) return StatusReply(*status);
    if (!at.key) return StatusReply(Errors::KeyPathNotFoundError);
    Json result = Json::object();
    // Maps each direct subkey's name to its full path. The front part keeps the request's spelling
    // below the root, so asking for "HKLM\software" lists paths starting with
    // "HKEY_LOCAL_MACHINE\software\".
    for (const auto& sub : at.key->subKeys) result[sub->name] = at.path + "\\" + sub->name;
    return ResultReply(result);
}

ServiceReply RegistryService::Handle(std::uint32_t command, const std::string& message) {
    auto request = ParseRequest(message);
    if (!request) return StatusReply(Errors::InternalError);
    // Held until the reply is built, because the methods use raw pointers into the tree that a
    // delete running at the same time would invalidate. The command methods do no locking
    // themselves.
    std::lock_guard lock(mutex_);
    switch (static_cast<Commands>(command)) {
        case Commands::CheckRegistryPathExists:
            return CheckKeyExists(*request);
        case Commands::WriteRegistryKey:
            return WriteKey(*request);
        case Commands::ReadRegistryValue:
            return ReadValue(*request);
        case Commands::ReadRegistryValues:
            return ReadValues(*request);
        case Commands::WriteRegistryValue:
            return WriteValue(*request);
        case Commands::DeleteRegistryKey:
            return DeleteKey(*request);
        case Commands::DeleteRegistryValue:
            return DeleteValue(*request);
        case Commands::ReadRegistrySubKeys:
            return ReadSubKeys(*request);
    }
    return StatusReply(Errors::FunctionNotFoundError);
}

// A new command needs an entry in this list as well as a case in Handle. The object must already
// be owned by a shared_ptr, or shared_from_this throws.
void RegistryService::Install(NativeRpc::ServiceHost& host) {
    for (Commands command : {Commands::CheckRegistryPathExists, Commands::WriteRegistryKey, Commands::ReadRegistryValue,
                             Commands::ReadRegistryValues, Commands::WriteRegistryValue, Commands::DeleteRegistryKey,
                             Commands::DeleteRegistryValue, Commands::ReadRegistrySubKeys}) {
        auto id = static_cast<std::uint32_t>(command);
        host.On(std::string(Module), id,
                [self = shared_from_this(), id](const std::string& message, const NativeRpc::ProgressSink&) {
                    return self->Handle(id, message);
                });
    }
}

namespace {
// The profile is read in the constructor, so a malformed one fails here, before a handler is
// registered. The local pointer ends with this statement and leaves the handlers as owners.
void InstallRegistry(const ServiceContext& context) {
    std::make_shared<RegistryService>(context.Data)->Install(context.Host);
}
}  // namespace

VELMO_SIMULATED_SERVICE("WindowsRegistryService", Qx::Bridge::Client::RpcClient::SysInfoEndpoint, &InstallRegistry);

}  // namespace Velmo::Tools::Services
