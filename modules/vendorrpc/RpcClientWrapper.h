#pragma once
// The vendor RPC module's thin layer over the vendor RPC component's client: IRpcClientWrapper is the
// seam, RpcClientWrapper the component itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/react/JSValue.h"
#include "platform/vendorrpc/RpcClientNative.h"

namespace QX::AppFramework::VendorRpc {

namespace React = ::Velmo::Platform::React;
using ComponentClient = std::shared_ptr<::Velmo::Platform::VendorRpc::RpcClient_Native::RpcClient>;
// Receives each progress or event text of a running command as a JSON string.
using ProgressCallback = std::function<void(const React::JSValue& value)>;

class IRpcClientWrapper {
public:
    virtual ~IRpcClientWrapper() = default;
    virtual ComponentClient GetClientForEndpoint(const std::string& endpoint) = 0;
    // The open's status; serverInfo receives the server information.
    virtual std::int32_t OpenConnection(const ComponentClient& client, std::int64_t serverInfoSize,
                                        std::string& serverInfo) = 0;
    // The command's status; resultMessage receives the reply, nothing when the component returned none.
    virtual std::int32_t ExecuteCommand(const ComponentClient& client, const std::string& serviceProvider,
                                        std::uint32_t command, const std::string& message,
                                        const ProgressCallback& callback,
                                        std::optional<std::string>& resultMessage) = 0;
};

// The component's calls, texts converted between UTF-8 and the component's UTF-16. Activation fails with
// the component's ClassNotRegisteredError when it is not installed. Each progress text reaches the
// callback as a JSON string ("" for an absent text); a failure of that conversion or of the callback
// drops the one text, writes one line to the diagnostic console and never reaches the component.
class RpcClientWrapper final : public IRpcClientWrapper {
public:
    ComponentClient GetClientForEndpoint(const std::string& endpoint) override;
    std::int32_t OpenConnection(const ComponentClient& client, std::int64_t serverInfoSize,
                                std::string& serverInfo) override;
    std::int32_t ExecuteCommand(const ComponentClient& client, const std::string& serviceProvider,
                                std::uint32_t command, const std::string& message, const ProgressCallback& callback,
                                std::optional<std::string>& resultMessage) override;
};

}  // namespace QX::AppFramework::VendorRpc
