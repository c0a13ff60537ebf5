#pragma once
// The vendor RPC module's proxy: one command to any endpoint, as the result object the JavaScript gets.
#include <cstdint>
#include <memory>
#include <string>

#include "modules/vendorrpc/RpcClientWrapper.h"

namespace QX::AppFramework::VendorRpc {

class IVendorRpc {
public:
    virtual ~IVendorRpc() = default;
    // {"errorCode"} when the open failed, else {"errorCode", "response"}. Blocks until the command ends.
    virtual React::JSValue ExecuteCommand(const std::string& endpoint, const std::string& serviceProvider,
                                          std::uint32_t command, const std::string& message,
                                          ProgressCallback callback) = 0;
};

// Opens the endpoint's component client before every command (the open status when it fails, and then
// nothing is sent) and never closes it; the server information is not used.
class VendorRpcWrapper final : public IVendorRpc {
public:
    static constexpr std::int64_t ServerInfoSize = 128;

    explicit VendorRpcWrapper(std::shared_ptr<IRpcClientWrapper> rpcClient) : rpcClient_(std::move(rpcClient)) {}
    React::JSValue ExecuteCommand(const std::string& endpoint, const std::string& serviceProvider,
                                  std::uint32_t command, const std::string& message,
                                  ProgressCallback callback) override;

private:
    std::shared_ptr<IRpcClientWrapper> rpcClient_;
};

}  // namespace QX::AppFramework::VendorRpc
