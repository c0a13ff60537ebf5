/*
 * Tells whether Windows Hello is supported: a test answer comes first, then the machine profile,
 * which is read anew on each call.
 */
#include "platform/winrt/KeyCredentialManager.h"

#include <mutex>

#include "platform/core/ThreadPool.h"
#include "platform/json/MachineProfile.h"

namespace Velmo::Platform::WinRT {
namespace {

std::mutex mutex;
std::optional<bool> answerForTesting;

}  // namespace

bool KeyCredentialManager::IsSupported() {
    {
        std::lock_guard lock(mutex);
        if (answerForTesting) return *answerForTesting;
    }
    auto profile = ReadMachineProfile();
    // No profile means not supported.
    return profile && IsSupportedByProfile(*profile);
}

bool KeyCredentialManager::IsSupportedByProfile(const Json& profile) noexcept {
    const Json* hello = FindMember(profile, "windowsHello");
    // Only a real boolean counts, so the text "true" or the number 1 gives false. The type test
    // also keeps get from throwing, which would end the process in this noexcept function.
    return hello && hello->is_boolean() && hello->get<bool>();
}

std::future<bool> KeyCredentialManager::IsSupportedAsync() { return ThreadPool::Default().Run(&IsSupported); }

void KeyCredentialManager::SetSupportedForTesting(std::optional<bool> supported) {
    std::lock_guard lock(mutex);
    answerForTesting = supported;
}

}  // namespace Velmo::Platform::WinRT
