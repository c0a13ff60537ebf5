/*
 * Forwards calls to the native RPC client and converts texts on the way, UTF-8 on the caller's
 * side and UTF-16 on the client's. The caller first obtains a client for an endpoint and then
 * hands it back for the open and for each command, as nothing is stored here between calls. While
 * a command runs, its progress comes back through a callback that is shielded so that no exception
 * crosses the native code.
 */
#include "modules/vendorrpc/RpcClientWrapper.h"

#include <exception>
#include <stdexcept>

#include "platform/core/DiagnosticConsole.h"
#include "platform/core/Text.h"
#include "platform/json/Json.h"

namespace QX::AppFramework::VendorRpc {

using ::Velmo::Platform::Utf16ToUtf8;
using ::Velmo::Platform::Utf8ToUtf16;
using ::Velmo::Platform::VendorRpc::RpcClient_Native::RpcClient;

namespace {

// Turns a null client into an exception before it is dereferenced, so a caller gets a reportable
// error instead of undefined behaviour.
RpcClient& Use(const ComponentClient& client) {
    if (!client) throw std::logic_error(::Velmo::Platform::Text::NullReferenceText());
    return *client;
}

void DropProgress(std::string_view why) {
    ::Velmo::Platform::DiagnosticConsole::WriteLine(std::string("VendorRpc progress text dropped: ") +
                                                    std::string(why));
}

}  // namespace

ComponentClient RpcClientWrapper::GetClientForEndpoint(const std::string& endpoint) {
    return RpcClient::GetClientForEndpoint(Utf8ToUtf16(endpoint));
}

std::int32_t RpcClientWrapper::OpenConnection(const ComponentClient& client, std::int64_t serverInfoSize,
                                              std::string& serverInfo) {
    std::u16string info = Utf8ToUtf16(serverInfo);
    std::int32_t status = Use(client).OpenConnection(serverInfoSize, info);
    // Done whatever the status is, so a failed open also overwrites the caller's text. It stays
    // untouched only when something above throws.
    serverInfo = Utf16ToUtf8(info);
    return status;
}

std::int32_t RpcClientWrapper::ExecuteCommand(const ComponentClient& client, const std::string& serviceProvider,
                                              std::uint32_t command, const std::string& message,
                                              const ProgressCallback& callback,
                                              std::optional<std::string>& resultMessage) {
    // Borrows the caller's callback and lives in this frame, so it is valid only until
    // ExecuteCommand returns.
    auto progress = [&callback](const std::optional<std::u16string>& text) {
        // Runs on the component's thread, under the native library: nothing may leave it.
        try {
            React::JSValue value = text ? Utf16ToUtf8(*text) : std::string();
            // Calling an empty std::function throws, which would log every text as dropped; a
            // caller without interest in progress passes an empty one.
            if (callback) callback(value);
        } catch (const std::exception& e) {
            DropProgress(e.what());
        } catch (...) {
            DropProgress("unknown error");
        }
    };
    std::optional<std::u16string> result;
    std::int32_t status =
        Use(client).ExecuteCommand(Utf8ToUtf16(serviceProvider), command, Utf8ToUtf16(message), progress, result);
    // Keeps "no reply" apart from an empty reply, and clears whatever the caller's variable held
    // before.
    resultMessage = result ? std::optional<std::string>(Utf16ToUtf8(*result)) : std::nullopt;
    return status;
}

}  // namespace QX::AppFramework::VendorRpc
