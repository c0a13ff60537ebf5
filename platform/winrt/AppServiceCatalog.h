#pragma once
// The stand-in's directory of app services: which package (by family name) serves which app service.
// Opening a connection looks the pair up here. Tests register the app services of other packages (peers);
// a package nobody registered opens with AppUnavailable, a known package without that service with
// AppServiceUnavailable.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/winrt/AppServiceConnection.h"
#include "platform/winrt/AppServiceTriggerDetails.h"

namespace Velmo::Platform::WinRT {

class AppServiceCatalog {
public:
    // Called for each connection opened to the service, with the service's end; runs on the opening thread
    // before the open returns, so it can subscribe to RequestReceived before the first message.
    using ConnectionHandler = std::function<void(const std::shared_ptr<AppServiceTriggerDetails>&)>;
    // Answers each request with a reply, or with none.
    using AnswerHandler = std::function<std::optional<ValueSet>(const ValueSet& message)>;

    static void RegisterPeer(const std::string& packageFamilyName, const std::string& appServiceName,
                             ConnectionHandler onConnection);
    // A peer that answers every request through `answer`; the catalog keeps its ends of the connections.
    static void RegisterAnsweringPeer(const std::string& packageFamilyName, const std::string& appServiceName,
                                      AnswerHandler answer);
    static void RemovePeer(const std::string& packageFamilyName, const std::string& appServiceName);
    // Test hook: forgets every peer and closes the connections of answering peers.
    static void ResetForTesting();

    // The family name of the running package, or "" for a process without package identity.
    static std::string RunningPackageFamilyName();

private:
    friend class AppServiceConnection;
    // Connects an outbound connection to its service; the status is that of the open.
    static AppServiceConnectionStatus Connect(const std::shared_ptr<AppServiceConnection>& client);
};

}  // namespace Velmo::Platform::WinRT
