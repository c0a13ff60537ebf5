#pragma once
// Whether the system runs under its integrity policy (S mode). A Linux machine does not; tests may say it does.
namespace Velmo::Platform::WinRT {

class WindowsIntegrityPolicy {
public:
    static bool IsEnabled();
    // Test surface.
    static void SetEnabledForTesting(bool enabled);
};

}  // namespace Velmo::Platform::WinRT
