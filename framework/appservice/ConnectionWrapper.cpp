/*
 * Forwards the connection seam to one platform connection and gives the blocking open and send
 * their asynchronous forms. The async forms queue a lambda that calls the virtual blocking core,
 * so another implementation of the interface inherits them unchanged. Accessors, open and send
 * reach the platform object through Connection(), which throws when the wrapper holds none.
 */
#include "framework/appservice/ConnectionWrapper.h"

#include <stdexcept>

#include "platform/core/ThreadPool.h"

namespace QX::AppFramework::AppService {

namespace WinRT = ::Velmo::Platform::WinRT;

// The lambda owns a shared_ptr to the wrapper, so queued work survives the caller dropping it. The
// wrapper must already be owned by a shared_ptr, or shared_from_this throws std::bad_weak_ptr.
std::future<WinRT::AppServiceConnectionStatus> IConnectionWrapper::OpenAsync() {
    return ::Velmo::Platform::ThreadPool::Default().Run([self = shared_from_this()] { return self->Open(); });
}

std::future<std::shared_ptr<IAppServiceResponseWrapper>> IConnectionWrapper::SendMessageAsync(WinRT::ValueSet payload) {
    return ::Velmo::Platform::ThreadPool::Default().Run(
        [self = shared_from_this(), payload = std::move(payload)] { return self->SendMessage(payload); });
}

ConnectionWrapper::ConnectionWrapper(const std::string& appServiceName, const std::string& pfn)
    : _appConnectionProxy(WinRT::AppServiceConnection::Create()) {
    _appConnectionProxy->AppServiceName(appServiceName);
    _appConnectionProxy->PackageFamilyName(pfn);
}

WinRT::AppServiceConnection& ConnectionWrapper::Connection() const {
    if (!_appConnectionProxy) throw std::logic_error("The connection wrapper holds no connection.");
    return *_appConnectionProxy;
}

std::string ConnectionWrapper::AppServiceName() const { return Connection().AppServiceName(); }
std::string ConnectionWrapper::PackageFamilyName() const { return Connection().PackageFamilyName(); }
void ConnectionWrapper::PackageFamilyName(std::string familyName) {
    Connection().PackageFamilyName(std::move(familyName));
}

// The pointer is kept after closing, so later calls still go to the closed connection.
void ConnectionWrapper::Dispose() {
    if (_appConnectionProxy) _appConnectionProxy->Close();
}

WinRT::AppServiceConnectionStatus ConnectionWrapper::Open() { return Connection().Open(); }

std::shared_ptr<IAppServiceResponseWrapper> ConnectionWrapper::SendMessage(const WinRT::ValueSet& payload) {
    return std::make_shared<AppServiceResponseWrapper>(Connection().SendMessage(payload));
}

}  // namespace QX::AppFramework::AppService
