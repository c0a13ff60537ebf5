#include <gtest/gtest.h>

#include "framework/settings/LocalAppSettingsModule.h"
#include "framework/upgrade/UpgradeModule.h"
#include "framework/upgrade/UpgradeTask.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/BackgroundExecutionManager.h"
#include "testing/HostHarness.h"
#include "testing/PackageScope.h"

using namespace QX::AppFramework::AppUpgrade;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::WinRT::ApplicationData;
using ::Velmo::Platform::WinRT::PropertyValue;
using ::Velmo::Platform::WinRT::StoreContext;

namespace {
// The package scope is declared before the host because the module reads the family name while it
// is being constructed.
struct UpgradeTest : ::testing::Test {
    ~UpgradeTest() override { StoreContext::ResetForTesting(); }
    ::Velmo::Testing::PackageScope package;
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};
};
}  // namespace

TEST_F(UpgradeTest, ThePackageFamilyNameIsTheOnlyConstant) {
    auto expected = ::Velmo::Platform::WinRT::Package::Current().Id().FamilyName();
    // Compares the whole constants object, so an additional constant would fail here too.
    EXPECT_EQ(host.Constants("UpgradeModule"), Json({{"PFN", expected}}));
    EXPECT_EQ(expected.rfind("QX.Velmo_", 0), 0u);
}

TEST_F(UpgradeTest, PendingUpdatesAreReportedInTheStoresOrder) {
    EXPECT_EQ(*host.Call("UpgradeModule", "getStoreUpgradeCount").result, Json::array());
    // The third update has no family name and must come back with an empty id instead of being
    // dropped.
    StoreContext::SetPendingUpdates(
        {{"QX.Velmo_8wekyb3d8bbwe", true}, {"QX.Velmo.Extras_8wekyb3d8bbwe", false}, {std::nullopt, false}});
    EXPECT_EQ(*host.Call("UpgradeModule", "getStoreUpgradeCount").result,
              Json::parse(R"([{"id":"QX.Velmo_8wekyb3d8bbwe","mandatory":true},
                              {"id":"QX.Velmo.Extras_8wekyb3d8bbwe","mandatory":false},
                              {"id":"","mandatory":false}])"));
}

TEST_F(UpgradeTest, AStoreFailureRejectsWithThePrefixAndNoPartialArray) {
    // An update is pending as well as the failure, so an answer holding it would show up as a
    // missing error.
    StoreContext::SetPendingUpdates({{"A_1", true}});
    StoreContext::SetFailure("The Store service cannot be reached.");
    EXPECT_EQ(
        host.Call("UpgradeModule", "getStoreUpgradeCount").error,
        "QX.AppFramework.AppUpgrade UpgradeModule.GetStoreUpgradeCount error: The Store service cannot be reached.");
}

// Uses no fixture, since the fixture would set up a package. The inner block ends the host before
// the package identity is restored.
TEST(UpgradeModule, WithoutPackageIdentityThePackageFamilyNameIsEmpty) {
    ::Velmo::Platform::WinRT::Package::SetCurrentForTesting(std::nullopt);
    {
        ::Velmo::Testing::HostHarness host({MakeReactPackageProvider()});
        EXPECT_EQ(host.Constants("UpgradeModule"), Json({{"PFN", ""}}));
    }
    ::Velmo::Platform::WinRT::Package::ResetForTesting();
}

TEST_F(UpgradeTest, TheTaskLeavesTheMarkerAndRemovesBackgroundAccess) {
    using ::Velmo::Platform::WinRT::BackgroundAccessStatus;
    using ::Velmo::Platform::WinRT::BackgroundExecutionManager;
    ::Velmo::Testing::HostHarness settings(
        {QX::AppFramework::AsyncStorage::LocalAppSettings::MakeReactPackageProvider()});
    ASSERT_TRUE(settings.Call("LocalAppSettingsModule", "getItem", {UpgradeTask::updatedKey}).result->is_null());
    // Starts from another value, which shows that the task overwrites an existing marker and
    // doesn't only add a missing one.
    ApplicationData::Current()->LocalSettings().Values().Insert(UpgradeTask::updatedKey,
                                                                PropertyValue::CreateString("0"));
    // Access is granted first, so that Unspecified afterwards can only come from the task.
    BackgroundExecutionManager::SetAccessStatusForTesting(BackgroundAccessStatus::AlwaysAllowed);

    UpgradeTask().Run();
    EXPECT_EQ(BackgroundExecutionManager::GetAccessStatus(), BackgroundAccessStatus::Unspecified);
    // The key is spelled out rather than taken from the constant: renaming the constant's text
    // would break readers of the stored setting, and this line would notice.
    EXPECT_EQ(*settings.Call("LocalAppSettingsModule", "getItem", {"qx-af/app-upgrade/updated"}).result, "1");

    UpgradeTask().Run();                 // again: the marker stays "1"
    ApplicationData::ResetForTesting();  // as a new process reads it
    EXPECT_EQ(*settings.Call("LocalAppSettingsModule", "getItem", {"qx-af/app-upgrade/updated"}).result, "1");
    BackgroundExecutionManager::ResetForTesting();
}
