#include "modules/global/GlobalWrapper.h"

#include <chrono>
#include <future>

#include "bridge/RpcClient.h"
#include "bridge/sdks/registration/RegistrationHelper.h"

namespace QX::AF::ES::Global {

using Qx::Bridge::Client::RpcClient;
using Qx::Bridge::Client::SDKs::RegistrationSDK::RegistrationHelper;

namespace {

bool HoldsVersion(const RpcClient& client) {
    auto info = client.RpcServerInfo();
    return info && info->ServerVersion.has_value();
}

// Whether a started operation has failed already; one still on its way has not.
template <class T>
bool FailedAlready(std::future<T>& started) {
    if (started.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    try {
        started.get();
        return false;
    } catch (...) {
        return true;
    }
}

// Disposes of the helper when the check ends, however it ends.
struct Disposal {
    RegistrationHelper& helper;
    ~Disposal() { helper.Dispose(); }
};

}  // namespace

CorvelInstallState GetCorvel(bool refreshCache, CorvelGlobalHelper& helper) {
    return helper.GetCorvelInstallStateSync(refreshCache);
}

bool ServerVersionExists() { return HoldsVersion(*RpcClient::GetClientForEndpoint(RpcClient::SysInfoEndpoint)); }

bool LauncherHelperExists() {
    auto client = RpcClient::GetClientForEndpoint(RpcClient::AppHelperEndpoint);
    return client->OpenConnection() == 0 && HoldsVersion(*client);
}

bool GetMcafeeConsent() {
    RegistrationHelper helper;
    Disposal disposal{helper};
    // The read is dropped unfinished: its future neither waits for it nor keeps the helper in use.
    auto read = helper.GetMcAfeeConsentFromOobeFile();
    return !FailedAlready(read);
}

CorvelInstallState GlobalWrapper::GetCorvel(bool refreshCache, CorvelGlobalHelper& helper) {
    return Global::GetCorvel(refreshCache, helper);
}
bool GlobalWrapper::GetMcafeeConsent() { return Global::GetMcafeeConsent(); }
bool GlobalWrapper::ServerVersionExists() { return Global::ServerVersionExists(); }
bool GlobalWrapper::LauncherHelperExists() { return Global::LauncherHelperExists(); }

}  // namespace QX::AF::ES::Global
