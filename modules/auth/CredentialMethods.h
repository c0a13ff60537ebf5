#pragma once
// What both sign-in modules do alike: passwords in the credential locker by resource and user name, and
// whether Windows Hello can be used. The credential methods run on the JavaScript thread; the Windows Hello
// question runs on the pool.
#include <optional>
#include <string>

#include "platform/react/ReactPromise.h"
#include "platform/winrt/PasswordVault.h"

namespace QX::AppFramework::Auth {

namespace React = ::Velmo::Platform::React;

class CredentialMethods {
public:
    using Text = std::optional<std::string>;

    // Resolves true once stored (a stored pair gets the new password).
    void SetPassword(Text resourcesName, Text username, Text password, React::ReactPromise<bool> promise);
    // The stored password; rejects when none is stored.
    void GetPassword(Text resourcesName, Text userName, React::ReactPromise<std::string> promise);
    // Resolves true once removed; rejects when none is stored.
    void RemovePassword(Text resourcesName, Text userName, React::ReactPromise<bool> promise);
    bool GetWindowsHelloEnabledStatus();

private:
    ::Velmo::Platform::WinRT::PasswordVault vault_;
};

}  // namespace QX::AppFramework::Auth
