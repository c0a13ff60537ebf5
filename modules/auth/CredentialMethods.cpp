/*
 * Stores, reads and removes passwords through one vault, passing missing texts on as empty ones. A
 * promise is resolved only after the vault call has returned; a vault failure leaves the method as
 * an exception, which the bridge reports as a rejection.
 */
#include "modules/auth/CredentialMethods.h"

#include "platform/winrt/KeyCredentialManager.h"

namespace QX::AppFramework::Auth {

namespace WinRT = ::Velmo::Platform::WinRT;

void CredentialMethods::SetPassword(Text resourcesName, Text username, Text password,
                                    React::ReactPromise<bool> promise) {
    vault_.Add(WinRT::PasswordCredential(resourcesName.value_or(""), username.value_or(""), password.value_or("")));
    promise.Resolve(true);
}

void CredentialMethods::GetPassword(Text resourcesName, Text userName, React::ReactPromise<std::string> promise) {
    promise.Resolve(vault_.Retrieve(resourcesName.value_or(""), userName.value_or("")).Password());
}

void CredentialMethods::RemovePassword(Text resourcesName, Text userName, React::ReactPromise<bool> promise) {
    // Looked up first, so a pair that is not stored fails here and true is not resolved for it.
    vault_.Remove(vault_.Retrieve(resourcesName.value_or(""), userName.value_or("")));
    promise.Resolve(true);
}

bool CredentialMethods::GetWindowsHelloEnabledStatus() { return WinRT::KeyCredentialManager::IsSupported(); }

}  // namespace QX::AppFramework::Auth
