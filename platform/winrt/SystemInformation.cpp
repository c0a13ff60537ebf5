/*
 * Keeps the first-run decision in one process-wide optional, which stays empty until IsFirstRun
 * has settled it. The lock is held while the settings are used, so threads asking together get the
 * same answer.
 */
#include "platform/winrt/SystemInformation.h"

#include <mutex>

#include "platform/winrt/ApplicationData.h"

namespace Velmo::Platform::WinRT {

namespace {
struct Decision {
    std::mutex mutex;
    std::optional<bool> firstRun;
};
Decision& State() {
    static Decision* d = new Decision();
    return *d;
}
}  // namespace

bool SystemInformation::IsFirstRun() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.firstRun) {
        auto values = ApplicationData::Current()->LocalSettings().Values();
        if (values.HasKey(IsFirstRunKey)) {
            s.firstRun = false;
        } else {
            // Written before the answer is kept: if this throws, firstRun stays empty and the next
            // call tries again.
            values.Insert(IsFirstRunKey, PropertyValue::CreateBoolean(true));
            s.firstRun = true;
        }
    }
    return *s.firstRun;
}

std::optional<bool> SystemInformation::FirstRunIfDecided() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.firstRun;
}

void SystemInformation::ResetForTesting() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.firstRun.reset();
}

}  // namespace Velmo::Platform::WinRT
