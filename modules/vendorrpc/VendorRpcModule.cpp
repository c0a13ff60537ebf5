#include "modules/vendorrpc/VendorRpcModule.h"

#include <stdexcept>

#include "platform/core/Text.h"

namespace QX::AppFramework::VendorRpc {

using namespace Common;

void VendorRpcModule::Register(ModuleBuilder<VendorRpcModule>& m) {
    m.Promise("executeCommand", &VendorRpcModule::ExecuteCommand, "VendorRpcModule.ExecuteCommand error");
    m.Event("progressCallback", &VendorRpcModule::ProgressCallback);
    m.Initializer(&VendorRpcModule::Initializer);
}

void VendorRpcModule::Initializer(const React::ReactContext&) {
    if (!_vendorRpcProxy) _vendorRpcProxy = std::make_shared<VendorRpcWrapper>(std::make_shared<RpcClientWrapper>());
}

React::JSValue VendorRpcModule::ExecuteCommand(std::optional<std::string> endpoint,
                                               std::optional<std::string> serviceProvider, std::uint32_t command,
                                               std::optional<std::string> message) {
    if (!_vendorRpcProxy) throw std::logic_error(::Velmo::Platform::Text::NullReferenceText());
    React::JSValue result =
        _vendorRpcProxy->ExecuteCommand(endpoint.value_or(std::string()), serviceProvider.value_or(std::string()),
                                        command, message.value_or(std::string()), ProgressCallback);
    return result.is_null() ? React::JSValue::object() : result;
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<VendorRpcModule>("QX.AppFramework.VendorRpc.ReactPackageProvider");
}

}  // namespace QX::AppFramework::VendorRpc
