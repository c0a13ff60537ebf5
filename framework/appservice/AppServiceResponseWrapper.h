/*
 * Presents a reply's status and message through an interface, so that code using replies can be
 * given a substitute. The concrete class takes the platform response by value, keeps it for its
 * own lifetime and answers both getters from it.
 */
#pragma once
// Seam over one app-service reply.
#include <optional>

#include "platform/winrt/AppServiceConnection.h"

namespace QX::AppFramework::AppService {

class IAppServiceResponseWrapper {
public:
    virtual ~IAppServiceResponseWrapper() = default;
    virtual ::Velmo::Platform::WinRT::AppServiceResponseStatus Status() const = 0;
    // Returned by reference, so a caller must keep the wrapper alive while it reads the message.
    virtual const std::optional<::Velmo::Platform::WinRT::ValueSet>& Message() const = 0;
};

class AppServiceResponseWrapper final : public IAppServiceResponseWrapper {
public:
    explicit AppServiceResponseWrapper(::Velmo::Platform::WinRT::AppServiceResponse appServiceResponse)
        : _appServiceResponse(std::move(appServiceResponse)) {}
    ::Velmo::Platform::WinRT::AppServiceResponseStatus Status() const override { return _appServiceResponse.Status(); }
    const std::optional<::Velmo::Platform::WinRT::ValueSet>& Message() const override {
        return _appServiceResponse.Message();
    }

private:
    ::Velmo::Platform::WinRT::AppServiceResponse _appServiceResponse;
};

}  // namespace QX::AppFramework::AppService
