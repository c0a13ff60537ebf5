#pragma once
// What the programmable-key library sends over the RPC wire (README.md beside this file): one service
// module, one command id per call, and a JSON object per request whose members carry the call's texts.
#include <cstdint>
#include <string_view>

namespace Velmo::Platform::NativeRpc::HotKey {

// The endpoint the programmable-key service listens on.
inline constexpr std::string_view Endpoint = "HotkeyRpcEndpoint";
// The service module every command names.
inline constexpr std::string_view ServiceModule = "HotKeyService";

enum class HotKeyCommand : std::uint32_t {
    ReadPKConfig = 1,        // {"UserId":text}                      -> the configuration text
    SavePKConfig = 2,        // {"UserId":text,"ConfigData":text}    -> status only
    ReadPKState = 3,         // {}                                   -> the keys' state text
    ReadSysInfo = 4,         // {}                                   -> the system information text
    ReadUserAppInfo = 5,     // {}                                   -> the user-application text
    SetUserAppIconPath = 6,  // {"FolderPath":text}                  -> status only
};

inline constexpr std::string_view UserIdMember = "UserId";
inline constexpr std::string_view ConfigDataMember = "ConfigData";
inline constexpr std::string_view FolderPathMember = "FolderPath";

}  // namespace Velmo::Platform::NativeRpc::HotKey
