/*
 * Routes an outbound connection to the handler registered for its package and service name.
 * Connect finds the handler, creates and links the service's end, then lets the handler take that
 * end before the open is reported. The catalog's mutex covers only its own tables and is released
 * before any handler runs, since handlers may call back into the catalog.
 */
#include "platform/winrt/AppServiceCatalog.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/winrt/Package.h"

namespace Velmo::Platform::WinRT {

namespace {
struct Catalog {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, AppServiceCatalog::ConnectionHandler> services;
    std::vector<std::shared_ptr<AppServiceConnection>> kept;  // service ends held for answering peers
};
Catalog& TheCatalog() {
    static Catalog* c = new Catalog();
    return *c;
}
}  // namespace

void AppServiceCatalog::RegisterPeer(const std::string& packageFamilyName, const std::string& appServiceName,
                                     ConnectionHandler onConnection) {
    auto& c = TheCatalog();
    std::lock_guard lock(c.mutex);
    // Registering the same pair again replaces the handler for later opens; connections already
    // made keep what they had.
    c.services[{packageFamilyName, appServiceName}] = std::move(onConnection);
}

void AppServiceCatalog::RegisterAnsweringPeer(const std::string& packageFamilyName, const std::string& appServiceName,
                                              AnswerHandler answer) {
    RegisterPeer(packageFamilyName, appServiceName, [answer](const std::shared_ptr<AppServiceTriggerDetails>& details) {
        auto connection = details->AppServiceConnection();
        // The callback captures only the answer function. Capturing the connection would make it
        // own itself through its own event.
        connection->RequestReceived.Add(
            [answer](const std::shared_ptr<AppServiceConnection>&, const AppServiceRequestReceivedEventArgs& args) {
                // When answer gives nothing, no response is sent and the sender gets Success
                // without a message.
                if (auto reply = answer(args.Request().Message())) args.Request().SendResponse(*reply);
            });
        auto& c = TheCatalog();
        std::lock_guard lock(c.mutex);
        // Closed ends are dropped here, at the next connection, so the list does not grow with
        // every open.
        std::erase_if(c.kept, [](const auto& k) { return k->IsClosed(); });
        // The client's link is weak: without this reference the service's end would be destroyed
        // after the open, closing the connection.
        c.kept.push_back(connection);
    });
}

void AppServiceCatalog::RemovePeer(const std::string& packageFamilyName, const std::string& appServiceName) {
    auto& c = TheCatalog();
    std::lock_guard lock(c.mutex);
    c.services.erase({packageFamilyName, appServiceName});
}

void AppServiceCatalog::ResetForTesting() {
    std::vector<std::shared_ptr<AppServiceConnection>> kept;
    {
        auto& c = TheCatalog();
        std::lock_guard lock(c.mutex);
        c.services.clear();
        kept.swap(c.kept);
    }
    // Closed after the catalog is unlocked; senders still waiting on these ends get Failure.
    for (const auto& k : kept) k->Close();
}

std::string AppServiceCatalog::RunningPackageFamilyName() {
    if (!Package::HasIdentity()) return "";
    // Identity may still be found missing after the check above, and both routes give the same
    // empty name.
    try {
        return Package::Current().Id().FamilyName();
    } catch (const NoPackageIdentityError&) {
        return "";
    }
}

AppServiceConnectionStatus AppServiceCatalog::Connect(const std::shared_ptr<AppServiceConnection>& client) {
    const std::string name = client->AppServiceName();
    const std::string family = client->PackageFamilyName();
    ConnectionHandler handler;
    {
        auto& c = TheCatalog();
        std::lock_guard lock(c.mutex);
        auto it = c.services.find({family, name});
        if (it == c.services.end()) {
            bool knownPackage = false;
            // With only {A, x} registered, opening {A, y} gives AppServiceUnavailable and {B, x}
            // gives AppUnavailable.
            for (const auto& [key, _] : c.services)
                if (key.first == family) knownPackage = true;
            return knownPackage ? AppServiceConnectionStatus::AppServiceUnavailable
                                : AppServiceConnectionStatus::AppUnavailable;
        }
        // Copied so it can run unlocked: an answering peer's handler locks this same mutex and
        // would deadlock otherwise.
        handler = it->second;
    }
    auto service = AppServiceConnection::Create();
    service->AppServiceName(name);
    service->PackageFamilyName(family);
    AppServiceConnection::Link(client, service);
    try {
        // The connection names the package being called, while the details name the caller. A
        // handler that keeps neither the details nor the connection lets the service's end close
        // on return.
        handler(std::make_shared<AppServiceTriggerDetails>(name, RunningPackageFamilyName(), service));
    } catch (...) {
        // The service failed while starting: the platform drops the connection.
        service->Close();
        // Linking had already marked the client Open; this returns it to Unopened, so the same
        // object may try to open again.
        client->Unlink();
        return AppServiceConnectionStatus::Unknown;
    }
    return AppServiceConnectionStatus::Success;
}

}  // namespace Velmo::Platform::WinRT
