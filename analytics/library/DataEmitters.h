#pragma once
// The emitters that carry the agent protocol's texts, and the exchange that each operation is: open,
// announce the application ("::CONNECT_APP::"), run the operation's messages, close.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/library/AnalyticsResult.h"

namespace Qx::Bridge::Client {
class RpcClient;
}

namespace QX::Analytics::Consent {
class ProcessingPermissions;
}

namespace QX::Analytics {

enum class DataEmitterType : std::int32_t { Console = 0, NamedPipe = 1, File = 2, RPC = 3 };

class IEmitterAnalytics {
public:
    virtual ~IEmitterAnalytics() = default;
    virtual AnalyticsResult SendRegistration(std::string_view appName,
                                             const std::vector<std::string>& registrationClasses) = 0;
    virtual AnalyticsResult SendEvents(std::string_view appName, std::string_view events) = 0;
};

class IEmitterConsent {
public:
    virtual ~IEmitterConsent() = default;
    virtual AnalyticsResult SetConsent(std::string_view appName, const Consent::ProcessingPermissions& permissions) = 0;
    virtual AnalyticsResult GetConsent(std::string_view appName, std::string& consentObjectString) = 0;
    virtual AnalyticsResult GetPrivacyDocuments(std::string_view appName, std::string& documents) = 0;
};

// Base of the emitters: the transport is Open, Close and Send; every operation is one exchange over it.
class AbstractDataEmitter : public IEmitterAnalytics, public IEmitterConsent {
public:
    virtual AnalyticsResult Open() = 0;
    virtual AnalyticsResult Close() = 0;
    // Sends one message; gives the reply ("" when there is none) and sets the send status.
    virtual std::string Send(std::string_view pMessage, AnalyticsResult& sendErrorCode) = 0;

    // One REGISTER_DATACLASS message per registration JSON, in order; the first refusal ends the operation.
    AnalyticsResult SendRegistration(std::string_view appName,
                                     const std::vector<std::string>& registrationClasses) override;
    // One COLLECT_DATACLASS message with the batch.
    AnalyticsResult SendEvents(std::string_view appName, std::string_view events) override;
    AnalyticsResult SetConsent(std::string_view appName, const Consent::ProcessingPermissions& permissions) override;
    // The record text ("" when none was taken).
    AnalyticsResult GetConsent(std::string_view appName, std::string& consentObjectString) override;
    AnalyticsResult GetPrivacyDocuments(std::string_view appName, std::string& documents) override;

    using Operation = std::function<AnalyticsResult()>;
    // One exchange running `operation` (see Channel).
    AnalyticsResult Connect(std::string_view appName, const Operation& operation);
    // Open and announce, without closing.
    AnalyticsResult OpenAndConnect(std::string_view appName);
    // The CONNECT step's status.
    AnalyticsResult SendConnect(std::string_view appName);

    // One exchange: open (a nonzero status ends it), announce (a refusal ends it and leaves the connection
    // open), mark Success, run the operation; on leaving, also by an exception, close when marked Success.
    class Channel {
    public:
        Channel(AbstractDataEmitter& emitter, std::string appName);
        ~Channel();
        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;
        AnalyticsResult Do(const Operation& operation);

        AbstractDataEmitter& Emitter;
        std::string AppName;
        bool Success = false;

    private:
        std::unique_lock<std::mutex> exchange_;
    };

protected:
    // Held from an exchange's open to its close. Emitters whose exchanges share one connection with other
    // emitters' hold one lock for all of them, so one exchange's close never ends another's command.
    virtual std::unique_lock<std::mutex> LockExchange() { return {}; }
};

// The emitter of this platform: the bridge client of "QXAnalyticsRpcEndpoint", service module "TA",
// command 0. Every call blocks its thread for the bridge's calls.
class RpcDataEmitter : public AbstractDataEmitter {
public:
    static constexpr std::string_view ServiceModule = "TA";
    static constexpr std::uint32_t Command = 0;

    // Takes the process-wide client of the endpoint; throws without package identity.
    RpcDataEmitter();
    explicit RpcDataEmitter(std::shared_ptr<Qx::Bridge::Client::RpcClient> client);

    // The endpoint's name; changing it does not change the client taken at construction.
    const std::string& RpcEndpointName() const { return rpcEndpointName_; }
    void SetRpcEndpointName(std::string name) { rpcEndpointName_ = std::move(name); }

    // 0 when open, 33 when the bridge refused with access denied (5), else 1.
    AnalyticsResult Open() override;
    AnalyticsResult Close() override;
    // The reply and its status; "" and 1 when the open or the command failed.
    std::string Send(std::string_view pMessage, AnalyticsResult& sendErrorCode) override;

protected:
    std::unique_lock<std::mutex> LockExchange() override;

private:
    std::string rpcEndpointName_;
    std::shared_ptr<Qx::Bridge::Client::RpcClient> rpcClient_;
};

// Writes each message as one line to the diagnostic console and answers "::ACK::".
class ConsoleDataEmitter : public AbstractDataEmitter {
public:
    AnalyticsResult Open() override { return AnalyticsResult::Success; }
    AnalyticsResult Close() override { return AnalyticsResult::Success; }
    std::string Send(std::string_view pMessage, AnalyticsResult& sendErrorCode) override;
};

// The emitter of a kind: 0 console, 3 RPC, any value outside 0 to 3 console; 1 and 2 throw std::runtime_error
// (not supported here).
std::unique_ptr<AbstractDataEmitter> MakeDataEmitter(DataEmitterType kind);

}  // namespace QX::Analytics
