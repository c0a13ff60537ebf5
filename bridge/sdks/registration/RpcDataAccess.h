#pragma once
// The registration SDK's seam to the service: one command's reply text, and closing the connection.
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/RpcClient.h"
#include "bridge/sdks/registration/RegistrationEnums.h"

namespace Qx::Bridge::Client::SDKs::RegistrationSDK::DataAccess {

class IDataAccess {
public:
    virtual ~IDataAccess() = default;
    // The reply text of a successful command. Opening the connection happens before the call returns, so a
    // failed open gives a future that has already failed; the command runs on the thread pool.
    virtual std::future<std::string> RunCommandAsync(Enums::RegistrationCommands command,
                                                     std::string requestMessage) = 0;
    virtual void ForceClose() = 0;
    // The synchronous core of RunCommandAsync, for work already on the pool. Throws what it would fail with.
    virtual std::string RunCommand(Enums::RegistrationCommands command, const std::string& requestMessage) = 0;
};

// Over the process-wide client of "QXNetworkRpcEndpoint". Failures are HsaClientExceptions that carry only
// a message: "Problem while opening connection with custom capability. Code: N" for a failed open, this
// SDK's text for a status of its table, and the general text of any other status (with the status as
// code). Nothing is logged.
class RpcDataAccess final : public IDataAccess {
public:
    static constexpr std::string_view registrationServiceName = "RegistrationService";
    static constexpr std::string_view rpcClientEndPointName = RpcClient::NetworkEndpoint;

    std::future<std::string> RunCommandAsync(Enums::RegistrationCommands command, std::string requestMessage) override;
    void ForceClose() override;
    std::string RunCommand(Enums::RegistrationCommands command, const std::string& requestMessage) override;

private:
    static const std::shared_ptr<RpcClient>& client();
};

}  // namespace Qx::Bridge::Client::SDKs::RegistrationSDK::DataAccess
