/*
 * Keeps one shared client per endpoint and runs service commands through the process-wide native
 * RPC library. GetClientForEndpoint finds or makes the client under the map's mutex,
 * OpenConnection fills the handle cells under the client's own mutex, and ExecuteCommand copies
 * the context out and calls the library with no lock held. A command that ends with a status for a
 * lost session closes the connection, so the caller has to open again before the next command.
 * Library failures come back as raw status numbers, not as exceptions.
 */
#include "platform/vendorrpc/RpcClientNative.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <vector>

#include "platform/json/Json.h"
#include "platform/nativerpc/CommandCallbackPool.h"
#include "platform/nativerpc/NativeRpcLibrary.h"
#include "platform/nativerpc/RpcStatus.h"
#include "platform/winrt/Package.h"

namespace Velmo::Platform::VendorRpc {

namespace {

std::atomic<bool>& InstalledFlag() {
    static std::atomic<bool> installed{true};
    return installed;
}

// The component's clients by endpoint, never destroyed: a library thread may still run at exit.
struct Clients {
    std::mutex mutex;
    std::map<std::u16string, std::shared_ptr<RpcClient_Native::RpcClient>> byEndpoint;
};
Clients& TheClients() {
    static auto* clients = new Clients;
    return *clients;
}

// The caller's identity towards the service: the package family name, empty without package identity.
std::u16string ClientId() {
    try {
        return Utf8ToUtf16(WinRT::Package::Current().Id().FamilyName());
    } catch (const WinRT::NoPackageIdentityError&) {
        return {};
    }
}

}  // namespace

bool Component::Installed() { return InstalledFlag().load(); }
void Component::SetInstalledForTesting(bool installed) { InstalledFlag().store(installed); }

namespace RpcClient_Native {

std::shared_ptr<RpcClient> RpcClient::GetClientForEndpoint(const std::u16string& endpoint) {
    if (!Component::Installed()) throw ClassNotRegisteredError();
    auto& clients = TheClients();
    std::lock_guard lock(clients.mutex);
    // The index inserts a null pointer for a new endpoint and the next line fills it under the
    // same lock, so two threads asking at once get the same client.
    auto& client = clients.byEndpoint[endpoint];
    if (!client) client = std::make_shared<RpcClient>(endpoint);
    return client;
}

RpcClient::RpcClient(std::u16string endpoint) : endpoint_(std::move(endpoint)) {}

// The never-destroyed map keeps a reference to each client it hands out, so this runs only for
// clients constructed directly.
RpcClient::~RpcClient() {
    std::lock_guard lock(mutex_);
    if (open_) NativeRpc::NativeRpcLibrary::Default()->CloseRpcConnection(&binding_, &context_);
}

std::int32_t RpcClient::OpenConnection(std::int64_t serverInfoSize, std::u16string& serverInfo) {
    if (serverInfoSize < 0 || serverInfoSize > std::numeric_limits<std::int32_t>::max())
        return NativeRpc::RpcStatus::InvalidParameter;
    std::lock_guard lock(mutex_);
    if (!open_) {
        // The extra unit is room for the terminator: a request of 500 is cut to 128 and gets a
        // buffer of 129, a request of 0 gets a buffer of 1.
        auto size = static_cast<std::int32_t>(std::min<std::int64_t>(serverInfoSize, 128));
        std::vector<char16_t> info(static_cast<std::size_t>(size) + 1, u'\0');
        std::u16string clientId = ClientId();
        std::int32_t status = NativeRpc::NativeRpcLibrary::Default()->OpenRpcConnection(
            endpoint_.c_str(), clientId.c_str(), size, info.data(), &binding_, &context_);
        // A failed open leaves open_ false and the caller's text untouched, so the next call tries
        // again.
        if (status != 0) return status;
        // Guarantees that the assignment below stops inside the buffer even if all of it was
        // filled.
        info.back() = u'\0';
        serverInfo_ = info.data();
        open_ = true;
    }
    serverInfo = serverInfo_;
    return 0;
}

std::int32_t RpcClient::ExecuteCommand(const std::u16string& serviceProvider, std::uint32_t command,
                                       const std::u16string& message, const ProgressCallback& progress,
                                       std::optional<std::u16string>& resultMessage) {
    // Cleared first, so a failing command cannot leave the reply of an earlier one in the caller's
    // variable.
    resultMessage.reset();
    void* context;
    {
        std::lock_guard lock(mutex_);
        context = open_ ? context_ : nullptr;  // the library answers a zero handle with 6
    }
    auto library = NativeRpc::NativeRpcLibrary::Default();
    std::optional<NativeRpc::CommandCallbackPool::Lease> lease;
    if (progress)
        lease.emplace(NativeRpc::CommandCallbackPool::Acquire([&progress](const char16_t* text) {
            try {
                progress(text ? std::optional<std::u16string>(text) : std::nullopt);
            } catch (...) {
                // The delegate's failure is its own; it never reaches the library.
            }
        }));
    char16_t* reply = nullptr;
    std::int32_t status = library->RpcExecuteCommand(context, serviceProvider.c_str(), command, message.c_str(),
                                                     lease ? lease->Function() : nullptr, &reply);
    lease.reset();  // every progress text came before the call returned
    if (status == NativeRpc::RpcStatus::InvalidHandle || status == NativeRpc::RpcStatus::CallFailed ||
        status == NativeRpc::RpcStatus::ServerUnavailable) {
        // The session is gone (the service stopped, restarted or dropped it): the next open opens afresh.
        std::lock_guard lock(mutex_);
        // Another thread may have closed this session and opened a new one while the command ran.
        // A different context_ then shows that the failure belongs to the old session, and the new
        // one stays open.
        if (open_ && context_ == context) {
            library->CloseRpcConnection(&binding_, &context_);
            open_ = false;
        }
    }
    if (status == 0 && reply) {
        // The copy can throw when memory runs out, and the reply must go back through
        // RpcUserFreeMem on that path too.
        try {
            resultMessage = std::u16string(reply);
        } catch (...) {
            library->RpcUserFreeMem(reply);
            throw;
        }
        library->RpcUserFreeMem(reply);
    }
    return status;
}

}  // namespace RpcClient_Native
}  // namespace Velmo::Platform::VendorRpc
