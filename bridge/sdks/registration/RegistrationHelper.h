#pragma once
// Product registration with the maker's web service, registration with McAfee by e-mail address, and the
// McAfee consent recorded during the first-run setup of Windows, through the "RegistrationService" module
// of the network service. The helper sends one command per operation over its data access and reads the
// reply text itself.
//
// The asynchronous operations open the connection before they return (a failed open gives a future that
// has already failed) and read the reply where the command ends, so their futures become ready then; each
// has a synchronous core (...Sync) for work already on the pool. Nothing is caught: every failure reaches
// the caller.
// A started operation owns what it uses (over RpcDataAccess the command on the pool holds the endpoint's
// client and touches nothing of the helper or the data access), so the helper may be disposed and destroyed
// while it runs; dropping its future neither waits for it nor stops it.
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "bridge/sdks/registration/RegistrationEnums.h"
#include "bridge/sdks/registration/RpcDataAccess.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::RegistrationSDK {

namespace JsonObjects {

using Text = std::optional<std::string>;

// Written with all five members; one that is not set is null.
struct RegistrationRequest {
    Text FirstName;
    Text LastName;
    Text Email;
    Text EmailConsent;
    Text CountryCode;
    ::Velmo::Platform::Json ToJson() const;
};

// A reply without "result" reads as 99.
struct RegistrationResponse {
    std::int32_t Result = 99;
};
// A reply without "result" reads as 2.
struct ConsentStateResponse {
    std::int32_t Result = 2;
};

}  // namespace JsonObjects

class RegistrationHelper {
public:
    using Text = JsonObjects::Text;

    // Over the RPC data access.
    RegistrationHelper();
    explicit RegistrationHelper(std::shared_ptr<DataAccess::IDataAccess> dataAccess);

    // Command 1 with "{}".
    std::future<Enums::RegistrationTransmission> RegisterAsync();
    // Command 4 with "{}".
    std::future<Enums::ConsentState> GetMcAfeeConsentFromOobeFile();
    // Command 0 with all five details.
    std::future<Enums::RegistrationTransmission> RegisterAsync(Text firstName, Text lastName, Text email,
                                                               Text emailConsent, Text countryCode);
    // Command 3 with only "email" set.
    std::future<Enums::RegistrationTransmission> RegisterMcAfee(Text email);

    Enums::RegistrationTransmission RegisterSync();
    Enums::ConsentState GetMcAfeeConsentFromOobeFileSync();
    Enums::RegistrationTransmission RegisterSync(Text firstName, Text lastName, Text email, Text emailConsent,
                                                 Text countryCode);
    Enums::RegistrationTransmission RegisterMcAfeeSync(Text email);

    // Closes the endpoint's shared connection at once, whatever other users of it are doing.
    void Dispose();

    // A blank reply is 99 (Unknown); a "result" outside the enumeration fails with InvalidOperationError
    // "value N is not supported by the client."; a reply that is not JSON with the JSON reader's error.
    static Enums::RegistrationTransmission GetTransmission(const std::string& responseMessage);
    // The same for the consent: a blank reply is 2 (Unknown), the values 0 to 3.
    static Enums::ConsentState GetConsentState(const std::string& responseMessage);

private:
    std::shared_ptr<DataAccess::IDataAccess> dataAccess_;
};

}  // namespace Qx::Bridge::Client::SDKs::RegistrationSDK
