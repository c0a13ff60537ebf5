/*
 * Turns two address texts into a broker sign-in and the broker's answer into one of three outcomes
 * or an error. WebAuthentication parses the texts and calls the provider, for which
 * WebAuthBrokerWrapper uses the real broker; the answer passes through OutcomeOf to the
 * completion. AuthenticateAsync is the same path with a future at its end.
 */
#include "modules/auth/WebAuthenticator.h"

#include <stdexcept>

#include <fmt/format.h>

namespace QX::AppFramework::Auth {

namespace {

constexpr std::uint32_t HttpForbidden = 403;

// The outcome of a broker result; an HTTP error other than 403 throws, its response data in the message.
WebAuthenticatorResult OutcomeOf(const AuthResult& result) {
    switch (result.ResponseStatus) {
        case WinRT::WebAuthenticationStatus::Success:
            return WebAuthenticatorResult::Success;
        case WinRT::WebAuthenticationStatus::UserCancel:
            return WebAuthenticatorResult::UserCancelled;
        case WinRT::WebAuthenticationStatus::ErrorHttp:
            if (result.ResponseErrorDetail == HttpForbidden) return WebAuthenticatorResult::Forbidden;
            break;
    }
    // An HTTP 500 with the data d ends in "error: d, status code: 500"; without data its place
    // stays empty.
    throw std::runtime_error(
        fmt::format("WebAuthenticator.WebAuthentication WebAuthenticationBroker.AuthenticateAsync error: {}, "
                    "status code: {}",
                    result.ResponseData.value_or(""), result.ResponseErrorDetail));
}

}  // namespace

void WebAuthBrokerWrapper::AuthenticateAsync(WinRT::WebAuthenticationOptions options, const WinRT::Uri& requestUri,
                                             const WinRT::Uri& callbackUri, Completion completed) {
    WinRT::WebAuthenticationBroker::AuthenticateAsync(
        options, requestUri, callbackUri,
        [completed = std::move(completed)](std::exception_ptr error, const WinRT::WebAuthenticationResult& r) {
            completed(error, AuthResult(r.ResponseData, r.ResponseErrorDetail, r.ResponseStatus));
        });
}

void WebAuthenticator::WebAuthentication(const std::string& url, bool silent, const std::string& callbackUri,
                                         Completion completed) const {
    std::exception_ptr failure;
    try {
        WinRT::Uri request(url);
        WinRT::Uri callback(callbackUri);
        const auto options =
            silent ? WinRT::WebAuthenticationOptions::SilentMode : WinRT::WebAuthenticationOptions::None;
        // The completion is copied into the callback, not moved, because the code after the catch
        // still needs it when the provider throws. Nothing of this object is captured, so the
        // callback does not depend on its lifetime.
        webAuthenticationProvider->AuthenticateAsync(
            options, request, callback, [completed](std::exception_ptr error, const AuthResult& result) {
                WebAuthenticatorResult outcome = WebAuthenticatorResult::UserCancelled;
                if (!error) {
                    // OutcomeOf throws for HTTP errors other than 403. Caught here, the exception
                    // reaches the completion instead of escaping into the broker's callback.
                    try {
                        outcome = OutcomeOf(result);
                    } catch (...) {
                        error = std::current_exception();
                    }
                }
                completed(error, outcome);
            });
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A bad address is reported on the caller's thread, before this method returns. The outcome
    // beside an error is only a filler, so a completion has to look at the error first.
    completed(failure, WebAuthenticatorResult::UserCancelled);
}

std::future<WebAuthenticatorResult> WebAuthenticator::AuthenticateAsync(const std::string& url, bool silent,
                                                                        const std::string& callbackUri) const {
    // Shared with the completion, which may run after this method has returned.
    auto promise = std::make_shared<std::promise<WebAuthenticatorResult>>();
    WebAuthentication(url, silent, callbackUri, [promise](std::exception_ptr error, WebAuthenticatorResult result) {
        if (error) {
            promise->set_exception(error);
        } else {
            promise->set_value(result);
        }
    });
    return promise->get_future();
}

}  // namespace QX::AppFramework::Auth
