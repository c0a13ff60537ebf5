/*
 * Answers each fetch with the network state of that moment, as an object with one flag.
 */
#include "framework/netinfo/NetInfo.h"

#include "platform/winrt/NetworkInterface.h"

namespace QX::AppFramework::NetInfo {

void NetInfo::Register(Common::ModuleBuilder<NetInfo>& m) {
    m.Promise("fetch", &NetInfo::Fetch, "NetInfo.fetch error");
}

void NetInfo::Fetch(React::ReactPromise<React::JSValue> promise) {
    React::JSValue state = React::JSValue::object();
    // Nothing is cached. If the interfaces cannot be listed, the exception leaves this method and
    // becomes a rejection with the registered prefix.
    state["isConnected"] = ::Velmo::Platform::WinRT::NetworkInterface::GetIsNetworkAvailable();
    promise.Resolve(state);
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<NetInfo>("QX.AppFramework.NetInfo.ReactPackageProvider");
}

}  // namespace QX::AppFramework::NetInfo
