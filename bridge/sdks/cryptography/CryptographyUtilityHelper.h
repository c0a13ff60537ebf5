#pragma once
// Decrypts a piece of information with a configuration the "CryptographyUtilityService" module of the
// application-helper service holds; the key material and the cipher are the service's. The helper checks
// the two inputs, sends one command over its data access and turns the status into the matching error.
//
// DecryptInformationAsync refuses its inputs and opens the connection before it returns (either failure
// gives a future that has already failed) and reads the reply where the command ends, so its future becomes
// ready then; DecryptInformation is the synchronous core for work already on the pool. Nothing is caught or
// logged.
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/DataAccess.h"
#include "bridge/HsaEventSource.h"
#include "bridge/RpcClient.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/cryptography/CryptographyUtilityEnums.h"

namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK {

namespace JsonObjects {
using Text = std::optional<std::string>;
struct DecryptInformationRequest {
    Text Information;
    Text ConfigurationId;
};
struct DecryptInformationResponse {
    Text Information;
};
}  // namespace JsonObjects

// The "CryptographyUtilityService" module of the application-helper service. A failed open raises the
// HsaClientException "Problem while opening connection with custom capability. Code: N"; a command's
// status comes back with its reply, for the helper to interpret. Nothing is logged.
inline constexpr ServiceDeclaration CryptographyUtilityService{
    .ServiceName = "CryptographyUtilityService",
    .Endpoint = RpcClient::AppHelperEndpoint,
    .EventSource = &EventSourceOf<Logging::ApplicationHelperEventSource>,
    .ErrorMessages = &Enums::CryptographyUtilityErrors::ErrorMessages,
    .Failures = {.Open = Reported::Raised,
                 .Status = Reported::InResult,
                 .OpenFailureText = CustomCapabilityOpenFailure},
};

namespace DataAccess {

// The command's status and reply as they come.
using IDataAccess = IDataAccessOf<Enums::CryptographyUtilityCommands, RpcClientResult>;

// Over the process-wide client of "QXAppHelperRpcEndpoint".
class RpcDataAccess final
    : public RpcDataAccessOf<CryptographyUtilityService, Enums::CryptographyUtilityCommands, RpcClientResult> {
public:
    static constexpr std::string_view registrationServiceName = CryptographyUtilityService.ServiceName;
    static constexpr std::string_view rpcClientEndPointName = CryptographyUtilityService.Endpoint;
};

}  // namespace DataAccess

class CryptographyUtilityHelper {
public:
    using Text = JsonObjects::Text;

    CryptographyUtilityHelper();
    explicit CryptographyUtilityHelper(std::shared_ptr<DataAccess::IDataAccess> dataAccess);

    // An absent input fails with ArgumentNullError naming "Information and configuration can't be null.",
    // a blank one with ArgumentError "Information and configuration can't be empty."; nothing is sent. Then:
    // service codes 4 and 5 fail with CryptoConfigurationException, 1 to 3 with HsaClientException (the
    // table's texts), 0 gives the reply's "information", and any other status fails with "unknown error".
    std::future<JsonObjects::DecryptInformationResponse> DecryptInformationAsync(Text cipherText, Text configurationId);
    JsonObjects::DecryptInformationResponse DecryptInformation(Text cipherText, Text configurationId);

    // Closes the shared application-helper connection for every SDK that uses it.
    void Dispose();

    // What a command's result means (step four of a decryption).
    static JsonObjects::DecryptInformationResponse Interpret(const RpcClientResult& result);

private:
    std::shared_ptr<DataAccess::IDataAccess> dataAccess_;
};

}  // namespace Qx::Bridge::Client::SDKs::CryptographyUtilitySDK
