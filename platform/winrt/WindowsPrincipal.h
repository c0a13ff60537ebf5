#pragma once
// The process's identity and its role membership. The administrators' role is held by a process whose
// effective user is root; like an unelevated token, a user who could become root but has not is not counted.
#include <sys/types.h>

namespace Velmo::Platform::WinRT {

enum class WindowsBuiltInRole : int { Administrator = 544 };

class WindowsIdentity {
public:
    explicit WindowsIdentity(uid_t effectiveUid) : uid_(effectiveUid) {}
    static WindowsIdentity GetCurrent();  // the process's effective user
    uid_t EffectiveUid() const { return uid_; }

private:
    uid_t uid_;
};

class WindowsPrincipal {
public:
    explicit WindowsPrincipal(WindowsIdentity identity) : identity_(identity) {}
    bool IsInRole(WindowsBuiltInRole role) const;

private:
    WindowsIdentity identity_;
};

}  // namespace Velmo::Platform::WinRT
