/*
 * Keeps one process-wide flag, off at the start, in an atomic so threads can read and switch it.
 */
#include "platform/winrt/WindowsIntegrityPolicy.h"

#include <atomic>

namespace Velmo::Platform::WinRT {

namespace {
std::atomic<bool> enabled{false};
}

bool WindowsIntegrityPolicy::IsEnabled() { return enabled.load(); }
void WindowsIntegrityPolicy::SetEnabledForTesting(bool value) { enabled.store(value); }

}  // namespace Velmo::Platform::WinRT
