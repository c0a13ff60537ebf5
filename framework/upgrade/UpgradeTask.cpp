#include "framework/upgrade/UpgradeTask.h"

#include "platform/winrt/ApplicationData.h"

namespace QX::AppFramework::AppUpgrade {

namespace WinRT = ::Velmo::Platform::WinRT;

namespace {
// The platform's background-execution access has no removal in the stand-in yet; the access this
// application holds is only what it asked for in this process.
void RemovePlatformAccess() {}
}  // namespace

UpgradeTask::UpgradeTask() : removeAccess_(RemovePlatformAccess) {}

UpgradeTask::UpgradeTask(std::function<void()> removeAccess) : removeAccess_(std::move(removeAccess)) {}

void UpgradeTask::Run() {
    WinRT::ApplicationData::Current()->LocalSettings().Values().Insert(
        updatedKey, WinRT::PropertyValue::CreateString(updatedValue));
    if (removeAccess_) removeAccess_();
}

}  // namespace QX::AppFramework::AppUpgrade
