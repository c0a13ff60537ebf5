/*
 * Runs a single service command from four text arguments and reports it as JSON lines. The
 * arguments are checked first, then a client is made, opened, used and closed in that order. A
 * usage error or a client that cannot be made is told on err, while failures from opening or
 * executing go to out as a closing line, with text looked up by status.
 */
#include "tools/RpcCommandLine.h"

#include <charconv>
#include <mutex>

#include "bridge/ClientErrors.h"
#include "bridge/RpcClient.h"

namespace Velmo::Tools {

using Qx::Bridge::Client::RpcClient;
using ::Velmo::Platform::DumpJs;
using ::Velmo::Platform::Json;
namespace Error = Qx::Bridge::Client::Error;

std::optional<std::uint32_t> ParseCommandId(std::string_view text) {
    int base = 10;
    // A bare "0x" fails the size test and stays in base 10, where parsing stops at the x and the
    // end check refuses it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Overflow, as in 4294967296, shows in ec; trailing text shows in end, as in "1e2", where
    // parsing stops after the 1.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Json StatusText(std::int32_t status) {
    for (const auto* table : {&Error::ClientErrors::Errors(), &Error::ServiceHostErrors::Errors()}) {
        auto it = table->find(status);
        // An entry without text does not end the search; the next table is still asked.
        if (it != table->end() && it->second) return *it->second;
    }
    return nullptr;
}

namespace {

void PrintClosing(std::ostream& out, std::int32_t status, const std::optional<std::string>& reply) {
    Json line = Json::object();
    line["status"] = status;
    line["text"] = StatusText(status);
    // The reply is wrapped as a string, not parsed, so JSON inside it comes out escaped.
    line["reply"] = reply ? Json(::Velmo::Platform::SanitizeUtf8(*reply)) : Json(nullptr);
    out << DumpJs(line) << std::endl;
}

}  // namespace

int RunRpcCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    constexpr const char* usage = "usage: velmo-rpc ENDPOINT MODULE COMMAND MESSAGE   (COMMAND decimal or 0x-hex)";
    if (args.size() != 4) {
        err << usage << std::endl;
        return RpcExitUsage;
    }
    auto command = ParseCommandId(args[2]);
    // An empty module is let through here; the client refuses it with a status of its own.
    if (args[0].empty() || !command) {
        err << usage << std::endl;
        return RpcExitUsage;
    }

    std::shared_ptr<RpcClient> client;
    try {
        client = RpcClient::GetClientForEndpoint(args[0]);
    } catch (const std::exception& e) {
        err << "velmo-rpc: " << e.what() << " (VELMO_PACKAGE_DIR names the folder of its AppxManifest.xml)"
            << std::endl;
        return RpcExitFailedStatus;
    }

    std::int32_t status = client->OpenConnection();
    if (status != 0) {
        PrintClosing(out, status, std::nullopt);
        return RpcExitFailedStatus;
    }
    std::mutex outMutex;
    std::optional<std::string> reply;
    status = client->ExecuteCommand(
        args[1], *command, args[3],
        [&](const std::string& text) {
            Json line = Json::object();
            line["progress"] = text;
            std::lock_guard lock(outMutex);
            out << DumpJs(line) << std::endl;
        },
        reply);
    // A failed command also comes through here, so the connection is closed before its status is
    // printed.
    client->CloseConnection();
    PrintClosing(out, status, reply);
    return status == 0 ? RpcExitSuccess : RpcExitFailedStatus;
}

}  // namespace Velmo::Tools
