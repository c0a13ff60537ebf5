#pragma once
// "VendorRpcModule": one command to any local RPC endpoint of a vendor service, through the vendor RPC
// component, answering its raw status and reply; the component's progress texts of a running command are
// the event "progressCallback". The whole command runs on the thread pool; its answer goes to the
// JavaScript thread's queue behind the progress events the command raised, so they arrive before it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/common/ModuleBuilder.h"
#include "modules/vendorrpc/VendorRpcWrapper.h"

namespace QX::AppFramework::VendorRpc {

class VendorRpcModule {
public:
    static constexpr std::string_view ModuleName = "VendorRpcModule";

    // The provider's: the initializers set the proxy and the event sender.
    VendorRpcModule() = default;
    // With a substitute proxy, which the initializer keeps.
    explicit VendorRpcModule(std::shared_ptr<IVendorRpc> proxy) : _vendorRpcProxy(std::move(proxy)) {}

    static void Register(Common::ModuleBuilder<VendorRpcModule>& m);
    // Sets the proxy to a VendorRpcWrapper over the component (unless one was given) and keeps the context,
    // whose JavaScript thread the answers are settled on.
    void Initializer(const React::ReactContext& context);

    void ExecuteCommand(std::optional<std::string> endpoint, std::optional<std::string> serviceProvider,
                        std::uint32_t command, std::optional<std::string> message,
                        React::ReactPromise<React::JSValue> promise);

    // Sends "progressCallback" with its value, once the instance has initialized the module.
    Common::EventSlot<React::JSValue> ProgressCallback;

private:
    std::shared_ptr<IVendorRpc> _vendorRpcProxy;
    React::ReactContext context_;
};

// The package provider of "VendorRpcModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::VendorRpc
