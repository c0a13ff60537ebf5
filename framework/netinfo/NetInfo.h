#pragma once
// "NetInfo": whether some network is available, judged from the machine's network interfaces.
#include <memory>

#include "framework/common/ModuleBuilder.h"

namespace QX::AppFramework::NetInfo {

namespace React = ::Velmo::Platform::React;

class NetInfo {
public:
    static constexpr std::string_view ModuleName = "NetInfo";
    static void Register(Common::ModuleBuilder<NetInfo>& m);

    // {"isConnected": true} when an interface is up that is neither a loopback nor a tunnel.
    void Fetch(React::ReactPromise<React::JSValue> promise);
};

// The package provider of "NetInfo".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::NetInfo
