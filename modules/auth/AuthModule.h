#pragma once
// "AuthModule", the current sign-in module: passwords in the credential locker, a sign-in through the web
// authentication broker reported as a WebAuthenticatorResult, and whether Windows Hello can be used. The
// legacy module of the same name is registered first; the host keeps the first registration of a name.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/common/ModuleBuilder.h"
#include "modules/auth/CredentialMethods.h"
#include "modules/auth/WebAuthenticator.h"

namespace QX::AppFramework::Auth {

class AuthModule : public CredentialMethods {
public:
    static constexpr std::string_view ModuleName = "AuthModule";
    static void Register(Common::ModuleBuilder<AuthModule>& m);

    // Reads the application's callback address (needs package identity).
    AuthModule();

    void WebAuthenticatorResultEnum(React::ConstantWriter& writer);
    // A new sign-in with an authenticator of its own; settles on the thread where the broker completed.
    void AuthenticateUser(Text url, bool silent, Text callbackUriArg, React::ReactPromise<std::int32_t> promise);

    const std::string CallbackUri;

private:
    std::mutex mutex_;
    std::shared_ptr<WebAuthenticator> webAuthenticator;  // the latest sign-in's
};

// The package provider of the current "AuthModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::Auth
