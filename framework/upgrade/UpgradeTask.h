#pragma once
// The background task the platform runs when the package was updated: it leaves a marker in the local
// settings and gives up the application's background-execution access.

namespace QX::AppFramework::AppUpgrade {

class UpgradeTask {
public:
    static constexpr const char* ClassName = "QX.AppFramework.AppUpgrade.UpgradeTask";
    static constexpr const char* updatedKey = "qx-af/app-upgrade/updated";
    static constexpr const char* updatedValue = "1";

    // Synchronous, without a deferral; an error ends the task and is not caught.
    void Run();
};

}  // namespace QX::AppFramework::AppUpgrade
