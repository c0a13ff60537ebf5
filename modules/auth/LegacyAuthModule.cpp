/*
 * Runs a sign-in as two steps on the UI thread with the broker in between: AuthenticateUser parses
 * the addresses and starts the broker, whose completion posts Settle back to resolve or reject the
 * promise. Initialize has to run before a sign-in, as the context it keeps supplies the dispatcher
 * for the second step. The two constants are read once, in the constructor.
 */
#include "modules/auth/LegacyAuthModule.h"

#include <stdexcept>

#include "platform/core/Text.h"
#include "platform/winrt/SmbiosInformation.h"
#include "platform/winrt/WebAuthenticationBroker.h"

namespace QX::AppFramework::Auth::Legacy {

namespace WinRT = ::Velmo::Platform::WinRT;
using Common::ModuleBuilder;
using Common::ReactModuleTools;
using Common::RunsOn;

namespace {

// Given to Register for errors the method throws itself and used by Settle for later ones, so both
// kinds reach the JavaScript with the same prefix.
constexpr const char* AuthenticateUserPrefix = "AuthModule.AuthenticateUser error";
// The broker's own value for a user cancel.
constexpr std::int32_t UserCancel = static_cast<std::int32_t>(WinRT::WebAuthenticationStatus::UserCancel);

void Settle(std::exception_ptr error, const WinRT::WebAuthenticationResult& result,
            const React::ReactPromise<React::JSValue>& promise) {
    if (error) return ReactModuleTools::Reject(AuthenticateUserPrefix, error, promise);
    // Success and a user cancel return from here; an HTTP error goes on to the rejection below.
    switch (result.ResponseStatus) {
        case WinRT::WebAuthenticationStatus::Success:
            return promise.Resolve(result.ResponseData.value_or(""));
        case WinRT::WebAuthenticationStatus::UserCancel:
            return promise.Resolve(UserCancel);
        case WinRT::WebAuthenticationStatus::ErrorHttp:
            break;
    }
    // The message is the detail alone: a 403 rejects as the prefix followed by 403, and the
    // response data is left out.
    ReactModuleTools::Reject(AuthenticateUserPrefix,
                             std::runtime_error(::Velmo::Platform::Text::UInt(result.ResponseErrorDetail)), promise);
}

}  // namespace

AuthModule::AuthModule()
    : CallbackUri(WinRT::WebAuthenticationBroker::GetCurrentApplicationCallbackUri().AbsoluteUri()),
      SerialNumber(WinRT::SmbiosInformation::SerialNumber()) {}

void AuthModule::Register(ModuleBuilder<AuthModule>& m) {
    m.Constants([module = m.ModulePtr()](React::ConstantWriter& w) {
        w.Write("CallbackUri", module->CallbackUri);
        w.Write("SerialNumber", module->SerialNumber);
    });
    m.Promise("setPassword", &AuthModule::SetPassword, "AuthModule.SetPassword error");
    m.Promise("getPassword", &AuthModule::GetPassword, "AuthModule.GetPassword error");
    m.Promise("removePassword", &AuthModule::RemovePassword, "AuthModule.RemovePassword error");
    m.Promise("authenticateUser", &AuthModule::AuthenticateUser, AuthenticateUserPrefix, {.runsOn = RunsOn::UIThread});
    m.Promise("getWindowsHelloEnabledStatus", &AuthModule::GetWindowsHelloEnabledStatus,
              "AuthModule.GetWindowsHelloEnabledStatus error");
    m.Initializer(&AuthModule::Initialize);
}

void AuthModule::Initialize(const React::ReactContext& context) {
    std::lock_guard lock(mutex_);
    context_ = context;
}

// Returns the context under the lock that Initialize takes, so a caller cannot see it half
// assigned, and throws when the initializer has not run.
React::ReactContext AuthModule::Context() {
    std::lock_guard lock(mutex_);
    if (!context_) throw std::logic_error("The module has not been initialized.");
    return context_;
}

void AuthModule::AuthenticateUser(Text url, bool silent, Text callbackUriArg,
                                  React::ReactPromise<React::JSValue> promise) {
    // The addresses are parsed before anything is started, so a bad one throws out of this method
    // and rejects the promise without a call to the broker.
    const WinRT::Uri request(url.value_or(""));
    const auto options = silent ? WinRT::WebAuthenticationOptions::SilentMode : WinRT::WebAuthenticationOptions::None;
    // No callback address given: the application's own, asked for anew each time.
    const WinRT::Uri callback = callbackUriArg && !callbackUriArg->empty()
                                    ? WinRT::Uri(*callbackUriArg)
                                    : WinRT::WebAuthenticationBroker::GetCurrentApplicationCallbackUri();
    // Context() is evaluated while the callback is being built, so a module without a context
    // throws before the broker is called. The callback holds the context and the promise, but not
    // the module.
    WinRT::WebAuthenticationBroker::AuthenticateAsync(
        options, request, callback,
        [context = Context(), promise](std::exception_ptr error, const WinRT::WebAuthenticationResult& result) {
            // The rest of the sign-in runs on the UI thread again.
            context.UIDispatcher().Post([error, result, promise] { Settle(error, result, promise); });
        });
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<AuthModule>("QX.AppFramework.Auth.Legacy.ReactPackageProvider");
}

}  // namespace QX::AppFramework::Auth::Legacy
