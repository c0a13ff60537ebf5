#pragma once
// One sign-in through the web authentication broker, and its outcome as the current sign-in module gives it
// to the JavaScript.
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "framework/common/ReactModuleTools.h"
#include "platform/winrt/WebAuthenticationBroker.h"

namespace QX::AppFramework::Auth {

namespace WinRT = ::Velmo::Platform::WinRT;

enum class WebAuthenticatorResult : std::int32_t { UserCancelled = 0, Forbidden = 1, Success = 2 };

// The broker's result.
class AuthResult {
public:
    AuthResult() = default;
    AuthResult(std::optional<std::string> responseData, std::uint32_t responseErrorDetail,
               WinRT::WebAuthenticationStatus responseStatus)
        : ResponseData(std::move(responseData)),
          ResponseErrorDetail(responseErrorDetail),
          ResponseStatus(responseStatus) {}

    std::optional<std::string> ResponseData;
    std::uint32_t ResponseErrorDetail = 0;
    WinRT::WebAuthenticationStatus ResponseStatus = WinRT::WebAuthenticationStatus::UserCancel;
};

// Where a sign-in goes; the seam of WebAuthenticator.
class IWebAuthenticationProvider {
public:
    // Called once, with the result or with the failure.
    using Completion = std::function<void(std::exception_ptr error, const AuthResult& result)>;
    virtual ~IWebAuthenticationProvider() = default;
    virtual void AuthenticateAsync(WinRT::WebAuthenticationOptions options, const WinRT::Uri& requestUri,
                                   const WinRT::Uri& callbackUri, Completion completed) = 0;
};

// The broker itself.
class WebAuthBrokerWrapper : public IWebAuthenticationProvider {
public:
    void AuthenticateAsync(WinRT::WebAuthenticationOptions options, const WinRT::Uri& requestUri,
                           const WinRT::Uri& callbackUri, Completion completed) override;
};

class WebAuthenticator {
public:
    using Completion = std::function<void(std::exception_ptr error, WebAuthenticatorResult result)>;

    explicit WebAuthenticator(std::shared_ptr<IWebAuthenticationProvider> webAuthProvider)
        : webAuthenticationProvider(std::move(webAuthProvider)) {}

    // Runs one sign-in at the address (silently or not) with the callback address; both must be absolute
    // URIs. Success, user cancel and the HTTP error 403 are outcomes; any other HTTP error, and every other
    // failure, fails it. `completed` is called once, on the thread where the broker completed (or at once
    // when the sign-in cannot start).
    void WebAuthentication(const std::string& url, bool silent, const std::string& callbackUri,
                           Completion completed) const;
    // The same as a future.
    std::future<WebAuthenticatorResult> AuthenticateAsync(const std::string& url, bool silent,
                                                          const std::string& callbackUri) const;

private:
    std::shared_ptr<IWebAuthenticationProvider> webAuthenticationProvider;
};

}  // namespace QX::AppFramework::Auth

template <>
struct QX::AppFramework::Common::EnumTraits<QX::AppFramework::Auth::WebAuthenticatorResult> {
    using E = QX::AppFramework::Auth::WebAuthenticatorResult;
    static constexpr std::string_view Name = "WebAuthenticatorResult";
    static constexpr std::array<EnumMember<E>, 3> Members{
        {{E::UserCancelled, "UserCancelled"}, {E::Forbidden, "Forbidden"}, {E::Success, "Success"}}};
};
