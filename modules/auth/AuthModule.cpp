/*
 * Exposes the password and sign-in methods to the JavaScript and turns the outcome of a web
 * sign-in into a number. Each AuthenticateUser call makes a WebAuthenticator of its own over the
 * real broker, whose completion settles the promise with the enum value or a rejection. The
 * password and Windows Hello methods come from the base class.
 */
#include "modules/auth/AuthModule.h"

namespace QX::AppFramework::Auth {

using Common::ModuleBuilder;
using Common::ReactModuleTools;

namespace {
// Serves both for what AuthenticateUser throws itself and for errors handed to its completion, so
// the two read alike in the JavaScript.
constexpr const char* AuthenticateUserPrefix = "AuthModule.AuthenticateUser error";
}  // namespace

AuthModule::AuthModule()
    : CallbackUri(WinRT::WebAuthenticationBroker::GetCurrentApplicationCallbackUri().AbsoluteUri()) {}

void AuthModule::Register(ModuleBuilder<AuthModule>& m) {
    m.Constants([module = m.ModulePtr()](React::ConstantWriter& w) { w.Write("CallbackUri", module->CallbackUri); });
    m.Constants(&AuthModule::WebAuthenticatorResultEnum);
    m.Promise("setPassword", &AuthModule::SetPassword, "AuthModule.SetPassword error");
    m.Promise("getPassword", &AuthModule::GetPassword, "AuthModule.GetPassword error");
    m.Promise("removePassword", &AuthModule::RemovePassword, "AuthModule.RemovePassword error");
    m.Promise("authenticateUser", &AuthModule::AuthenticateUser, AuthenticateUserPrefix);
    m.Promise("getWindowsHelloEnabledStatus", &AuthModule::GetWindowsHelloEnabledStatus,
              "AuthModule.GetWindowsHelloEnabledStatus error");
}

void AuthModule::WebAuthenticatorResultEnum(React::ConstantWriter& writer) {
    ReactModuleTools::RegisterEnum<WebAuthenticatorResult>(writer);
}

void AuthModule::AuthenticateUser(Text url, bool silent, Text callbackUriArg,
                                  React::ReactPromise<std::int32_t> promise) {
    auto authenticator = std::make_shared<WebAuthenticator>(std::make_shared<WebAuthBrokerWrapper>());
    {
        // Held just for the assignment. The sign-in below goes through the local pointer, so a
        // second call that replaces the member cannot disturb this one.
        std::lock_guard lock(mutex_);
        webAuthenticator = authenticator;
    }
    authenticator->WebAuthentication(url.value_or(""), silent, callbackUriArg.value_or(""),
                                     [promise](std::exception_ptr error, WebAuthenticatorResult result) {
                                         if (error)
                                             return ReactModuleTools::Reject(AuthenticateUserPrefix, error, promise);
                                         // The numbers are those of the constants registered
                                         // above: a success resolves 2.
                                         promise.Resolve(static_cast<std::int32_t>(result));
                                     });
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<AuthModule>("QX.AppFramework.Auth.ReactPackageProvider");
}

}  // namespace QX::AppFramework::Auth
