#pragma once
// "NetworkBoosterModule": the traffic-shaping engine of the application-helper service, through the
// network-booster SDK. The module calls the SDK through the proxy INetworkBoosterHelper, whose default
// (NetworkBoosterHelperWrapper) its initializer sets, and turns the SDK's records into JavaScript objects.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/sdks/networkbooster/JsonObjects.h"
#include "framework/common/ModuleBuilder.h"

namespace QX::AF::ES::NetworkBooster {

namespace React = ::Velmo::Platform::React;
namespace Records = Qx::Bridge::Client::SDKs::NetworkBoosterSDK::JsonObjects;

// The SDK operations the module uses. Each is the blocking core of the SDK's operation: the module runs
// them on the thread pool, except CloseRPCConnection and SetAutoHighPriorityProcesses, which it calls on
// the JavaScript thread. A failure is thrown.
class INetworkBoosterHelper {
public:
    virtual ~INetworkBoosterHelper() = default;
    virtual void CloseRPCConnection() = 0;
    virtual bool ChkReallocateMem() = 0;
    // An absent entry stands for a failure of the SDK's read.
    virtual std::vector<std::optional<Records::AdapterInfo>> GetAdapterInfo() = 0;
    virtual std::vector<Records::AppList> GetAppList(std::int32_t mode) = 0;
    virtual Records::TotalBandwidth GetBandwidthUsage() = 0;
    virtual Records::MultiForceInfo GetMultiForceInfo() = 0;
    virtual bool GetMultiForceState() = 0;
    virtual std::int32_t Initial() = 0;
    virtual bool SetAppBlock(Records::SetAppRequest request) = 0;
    virtual bool SetAppPriority(Records::SetAppRequest request) = 0;
    virtual bool SetAutoHighPriorityProcesses(const std::vector<std::string>& processes) = 0;
    virtual bool SetMultiForce(Records::SetMultiForceRequest request) = 0;
    virtual bool SetTopProcess(std::string foreground) = 0;
    virtual std::int32_t UnInitial() = 0;
};

// Each operation is the NetworkBoosterHelper operation of the same name, its result or failure unchanged.
class NetworkBoosterHelperWrapper final : public INetworkBoosterHelper {
public:
    void CloseRPCConnection() override;
    bool ChkReallocateMem() override;
    std::vector<std::optional<Records::AdapterInfo>> GetAdapterInfo() override;
    std::vector<Records::AppList> GetAppList(std::int32_t mode) override;
    Records::TotalBandwidth GetBandwidthUsage() override;
    Records::MultiForceInfo GetMultiForceInfo() override;
    bool GetMultiForceState() override;
    std::int32_t Initial() override;
    bool SetAppBlock(Records::SetAppRequest request) override;
    bool SetAppPriority(Records::SetAppRequest request) override;
    bool SetAutoHighPriorityProcesses(const std::vector<std::string>& processes) override;
    bool SetMultiForce(Records::SetMultiForceRequest request) override;
    bool SetTopProcess(std::string foreground) override;
    std::int32_t UnInitial() override;
};

class NetworkBoosterModule {
public:
    static constexpr std::string_view ModuleName = "NetworkBoosterModule";

    // The provider's: the initializer sets the default proxy.
    NetworkBoosterModule() = default;
    // With a substitute proxy, which the initializer keeps.
    explicit NetworkBoosterModule(std::shared_ptr<INetworkBoosterHelper> proxy) : _netBoosterProxy(std::move(proxy)) {}

    static void Register(AppFramework::Common::ModuleBuilder<NetworkBoosterModule>& m);
    void Initializer(const React::ReactContext& context);

    // On the JavaScript thread.
    void CloseRPCConnection(React::ReactPromise<React::JSValue> promise);
    void SetAutoHighPriorityProcesses(React::JSValue arrayString, React::ReactPromise<React::JSValue> promise);
    // On the thread pool.
    bool ChkReallocateMem();
    React::JSValue GetAdapterInfo();
    React::JSValue GetAppList(std::int32_t mode);
    React::JSValue GetBandwidthUsage();
    React::JSValue GetMultiForceInfo();
    bool GetMultiForceState();
    std::int32_t Initial();
    bool SetAppBlock(double appIndex, std::int32_t appValue);
    bool SetAppPriority(double appIndex, std::int32_t appValue);
    bool SetMultiForce(std::int32_t oNnOFF, std::int32_t adaIndexHigh, std::int32_t adaIndexMedium,
                       std::int32_t adaIndexLow);
    bool SetTopProcess(std::optional<std::string> foreground);
    std::int32_t UnInitial();

private:
    INetworkBoosterHelper& Proxy() const;

    std::shared_ptr<INetworkBoosterHelper> _netBoosterProxy;
};

// The application index as the engine's rule index: "setAppPriority" truncates toward zero, "setAppBlock"
// rounds half to even. An index outside the signed 64-bit range (or not a number) throws
// std::overflow_error.
std::int64_t TruncatedIndex(double index);
std::int64_t RoundedIndex(double index);

// The package provider of "NetworkBoosterModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AF::ES::NetworkBooster
