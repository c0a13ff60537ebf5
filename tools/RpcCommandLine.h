#pragma once
// velmo-rpc ENDPOINT MODULE COMMAND MESSAGE: runs one command through RpcClient and prints one JSON line
// per progress text, {"progress":"..."}, then one closing line {"status":N,"text":...,"reply":...}.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Json.h"

namespace Velmo::Tools {

// Exit statuses: 0 exactly when the command's status is 0.
inline constexpr int RpcExitSuccess = 0;
inline constexpr int RpcExitFailedStatus = 1;  // also: no client could be made (no package identity)
inline constexpr int RpcExitUsage = 2;

// A command id in decimal or 0x-hexadecimal that fits 32 bits.
std::optional<std::uint32_t> ParseCommandId(std::string_view text);
// The status's text from the client or service-host table; null when neither has one (service-module
// and system statuses, 0, and the host's not-ready status, whose entry has no text).
::Velmo::Platform::Json StatusText(std::int32_t status);

// args: ENDPOINT MODULE COMMAND MESSAGE (without the program name). The message is sent as it stands.
int RunRpcCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace Velmo::Tools
