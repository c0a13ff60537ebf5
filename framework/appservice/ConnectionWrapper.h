#pragma once
// Seam over one app-service connection. Open and SendMessage are the blocking cores; OpenAsync and
// SendMessageAsync run them on the thread pool.
#include <future>
#include <memory>
#include <string>

#include "framework/appservice/AppServiceResponseWrapper.h"
#include "platform/winrt/AppServiceConnection.h"

namespace QX::AppFramework::AppService {

class IConnectionWrapper : public std::enable_shared_from_this<IConnectionWrapper> {
public:
    virtual ~IConnectionWrapper() = default;
    virtual std::string AppServiceName() const = 0;
    virtual std::string PackageFamilyName() const = 0;
    virtual void PackageFamilyName(std::string familyName) = 0;
    virtual void Dispose() = 0;
    virtual ::Velmo::Platform::WinRT::AppServiceConnectionStatus Open() = 0;
    virtual std::shared_ptr<IAppServiceResponseWrapper> SendMessage(
        const ::Velmo::Platform::WinRT::ValueSet& payload) = 0;

    std::future<::Velmo::Platform::WinRT::AppServiceConnectionStatus> OpenAsync();
    std::future<std::shared_ptr<IAppServiceResponseWrapper>> SendMessageAsync(
        ::Velmo::Platform::WinRT::ValueSet payload);
};

class ConnectionWrapper final : public IConnectionWrapper {
public:
    // No connection: every member but Dispose fails.
    ConnectionWrapper() = default;
    explicit ConnectionWrapper(std::shared_ptr<::Velmo::Platform::WinRT::AppServiceConnection> connectionProxy)
        : _appConnectionProxy(std::move(connectionProxy)) {}
    // A new outbound connection to appServiceName of the package pfn, not yet opened.
    ConnectionWrapper(const std::string& appServiceName, const std::string& pfn);

    std::string AppServiceName() const override;
    std::string PackageFamilyName() const override;
    void PackageFamilyName(std::string familyName) override;
    void Dispose() override;
    ::Velmo::Platform::WinRT::AppServiceConnectionStatus Open() override;
    std::shared_ptr<IAppServiceResponseWrapper> SendMessage(const ::Velmo::Platform::WinRT::ValueSet& payload) override;

private:
    ::Velmo::Platform::WinRT::AppServiceConnection& Connection() const;
    std::shared_ptr<::Velmo::Platform::WinRT::AppServiceConnection> _appConnectionProxy;
};

}  // namespace QX::AppFramework::AppService
