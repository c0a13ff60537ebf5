/*
 * Writes the marker first and gives up background access second, so a failure in the second step
 * still leaves the marker behind.
 */
#include "framework/upgrade/UpgradeTask.h"

#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/BackgroundExecutionManager.h"

namespace QX::AppFramework::AppUpgrade {

namespace WinRT = ::Velmo::Platform::WinRT;

void UpgradeTask::Run() {
    WinRT::ApplicationData::Current()->LocalSettings().Values().Insert(
        updatedKey, WinRT::PropertyValue::CreateString(updatedValue));
    WinRT::BackgroundExecutionManager::RemoveAccess();
}

}  // namespace QX::AppFramework::AppUpgrade
