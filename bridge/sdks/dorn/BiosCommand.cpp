/*
 * Turns one BIOS command into a plain bool. The input is encoded first, the command then runs
 * through the WMI helper, its return code is checked, and the Base64 data reaches the decoder only
 * after a 0. The helpers in the unnamed namespace throw on a malformed reply, and the two noexcept
 * entry points turn an exception into false.
 */
#include "bridge/sdks/dorn/BiosCommand.h"

#include <stdexcept>
#include <string>

#include "bridge/JsonUtils.h"
#include "bridge/sdks/wmi/WMIHelper.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper::Detail {

namespace {

using ::Velmo::Platform::Json;
using WMISDK::WMIHelper;

// The reply object {"returnCode", "returnData"} of one command; throws on any failure of the bridge.
Json Execute(const BiosCommandParameters& p, std::optional<Bytes> input) {
    return WMIHelper::ExecuteBiosWmiCommandAsync
        .Run(static_cast<std::int32_t>(p.Cmd), static_cast<std::int32_t>(p.Type),
             static_cast<std::int32_t>(p.InputSize), std::move(input), static_cast<std::int32_t>(p.ReturnSize))
        .Value;
}

const Json& Member(const Json& reply, const char* name) {
    if (!reply.is_object()) throw std::runtime_error("The BIOS command has no reply.");
    auto it = reply.find(name);
    if (it == reply.end() || it->is_null()) throw std::runtime_error("The BIOS command's reply lacks a member.");
    return *it;
}

std::int32_t ReturnCodeOf(const Json& reply) {
    return Utils::ConvertResultValue(Member(reply, "returnCode"), Utils::ResultKind::Int32).get<std::int32_t>();
}

Bytes ReturnDataOf(const Json& reply) {
    const Json& data = Member(reply, "returnData");
    // A value that is no string takes the same path as undecodable text, so both end in the one
    // exception below.
    auto bytes = data.is_string() ? ::Velmo::Platform::Base64Decode(data.get_ref<const std::string&>()) : std::nullopt;
    if (!bytes) throw std::runtime_error("The BIOS command's return data is not Base64.");
    return Bytes(bytes->begin(), bytes->end());
}

}  // namespace

bool RunBiosCommand(const BiosCommandParameters& parameters, const std::function<bool(Bytes&)>& encode,
                    const std::function<bool(const Bytes&)>& decode) noexcept {
    try {
        std::optional<Bytes> input;
        if (encode) {
            input.emplace(static_cast<std::size_t>(parameters.InputSize), std::uint8_t{0});
            if (!encode(*input)) return false;
        }
        Json reply = Execute(parameters, std::move(input));
        // Checked before "returnData" is looked up, so a refused command or a write may come back
        // without data.
        if (ReturnCodeOf(reply) != 0) return false;
        if (!decode) return true;
        return decode(ReturnDataOf(reply));
    } catch (...) {
        return false;
    }
}

bool CompletesBiosCommand(const BiosCommandParameters& parameters) noexcept {
    try {
        // The reply is dropped unread: a return code of 5 still counts as carried out, and just an
        // exception gives false.
        Execute(parameters, std::nullopt);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper::Detail
