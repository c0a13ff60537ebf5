/*
 * Tests the role against the effective user id stored when the identity was made, not against the
 * current one.
 */
#include "platform/winrt/WindowsPrincipal.h"

#include <unistd.h>

namespace Velmo::Platform::WinRT {

WindowsIdentity WindowsIdentity::GetCurrent() { return WindowsIdentity(geteuid()); }

bool WindowsPrincipal::IsInRole(WindowsBuiltInRole role) const {
    return role == WindowsBuiltInRole::Administrator && identity_.EffectiveUid() == 0;
}

}  // namespace Velmo::Platform::WinRT
