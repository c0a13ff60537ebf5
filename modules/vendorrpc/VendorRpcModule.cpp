/*
 * Offers one promise method to JavaScript and runs its blocking work on the thread pool. A call
 * copies its arguments, the proxy and the event sender into a task; the task obtains a result
 * object from the proxy and settles the promise. The proxy is taken as it stands at the time of
 * the call, so Initializer must have run first unless one was given at construction.
 */
#include "modules/vendorrpc/VendorRpcModule.h"

#include <stdexcept>

#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"

namespace QX::AppFramework::VendorRpc {

using namespace Common;

namespace {
// Shared by the registration and the task's catch, so a bad argument and a failed command reject
// under the same prefix.
constexpr std::string_view Prefix = "VendorRpcModule.ExecuteCommand error";
}

void VendorRpcModule::Register(ModuleBuilder<VendorRpcModule>& m) {
    m.Promise("executeCommand", &VendorRpcModule::ExecuteCommand, std::string(Prefix));
    m.Event("progressCallback", &VendorRpcModule::ProgressCallback);
    m.Initializer(&VendorRpcModule::Initializer);
}

void VendorRpcModule::Initializer(const React::ReactContext& context) {
    if (!_vendorRpcProxy) _vendorRpcProxy = std::make_shared<VendorRpcWrapper>(std::make_shared<RpcClientWrapper>());
    context_ = context;
}

void VendorRpcModule::ExecuteCommand(std::optional<std::string> endpoint, std::optional<std::string> serviceProvider,
                                     std::uint32_t command, std::optional<std::string> message,
                                     React::ReactPromise<React::JSValue> promise) {
    ::Velmo::Platform::ThreadPool::Default().Submit(
        [proxy = _vendorRpcProxy, progress = ProgressCallback, endpoint = std::move(endpoint),
         serviceProvider = std::move(serviceProvider), command, message = std::move(message), promise] {
            try {
                // Without a proxy the promise is rejected like any other failure.
                if (!proxy) throw std::logic_error(::Velmo::Platform::Text::NullReferenceText());
                // Absent texts become "", so the proxy does not have to tell absent from empty.
                React::JSValue result =
                    proxy->ExecuteCommand(endpoint.value_or(std::string()), serviceProvider.value_or(std::string()),
                                          command, message.value_or(std::string()), progress);
                // JavaScript gets {} instead of null and can read fields from the answer without a
                // check.
                if (result.is_null()) result = React::JSValue::object();
                promise.Resolve(std::move(result));
            } catch (...) {
                // Catches everything: an exception leaving the task would leave the promise
                // unsettled.
                ReactModuleTools::Reject(Prefix, std::current_exception(), promise);
            }
        });
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<VendorRpcModule>("QX.AppFramework.VendorRpc.ReactPackageProvider");
}

}  // namespace QX::AppFramework::VendorRpc
