#pragma once
// "AuthModule", the legacy sign-in module (registered before the current one, so the JavaScript reaches
// this one): the same credential methods, the machine's serial number as a constant, and a sign-in that
// runs on the UI thread, falls back to the application's callback address and resolves the broker's
// response data. The UI thread never waits for the broker: the sign-in continues there as a posted step.
#include <memory>
#include <mutex>
#include <string>

#include "framework/common/ModuleBuilder.h"
#include "modules/auth/CredentialMethods.h"
#include "platform/react/ReactContext.h"

namespace QX::AppFramework::Auth::Legacy {

namespace React = ::Velmo::Platform::React;

class AuthModule : public CredentialMethods {
public:
    static constexpr std::string_view ModuleName = "AuthModule";
    static void Register(Common::ModuleBuilder<AuthModule>& m);

    // Reads the application's callback address (needs package identity) and the serial number.
    AuthModule();

    void Initialize(const React::ReactContext& context);
    // On the UI thread: resolves the response data ("" for none) on success and the number 1 on a user
    // cancel; an HTTP error rejects with its detail.
    void AuthenticateUser(Text url, bool silent, Text callbackUriArg, React::ReactPromise<React::JSValue> promise);

    const std::string CallbackUri;
    const std::string SerialNumber;

private:
    React::ReactContext Context();

    std::mutex mutex_;
    React::ReactContext context_;
};

// The package provider of the legacy "AuthModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::Auth::Legacy
