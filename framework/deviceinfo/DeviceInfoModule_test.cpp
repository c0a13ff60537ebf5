/*
 * Calls the module through a host under its JavaScript names and compares both answers with the
 * platform state they come from.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/deviceinfo/DeviceInfoModule.h"
#include "platform/winrt/WindowsIntegrityPolicy.h"
#include "testing/HostHarness.h"

using namespace QX::AppFramework::DeviceInfo;
using ::Velmo::Platform::WinRT::WindowsIntegrityPolicy;

TEST(DeviceInfoModule, SModeFollowsTheIntegrityPolicyOffByDefault) {
    ::Velmo::Testing::HostHarness host({MakeReactPackageProvider()});
    EXPECT_EQ(*host.Call("DeviceInfoModule", "getSMode").result, false);
    WindowsIntegrityPolicy::SetEnabledForTesting(true);
    EXPECT_EQ(*host.Call("DeviceInfoModule", "getSMode").result, true);
    // The switch is static and not part of the host, so it is turned off again for tests that run
    // later in the process.
    WindowsIntegrityPolicy::SetEnabledForTesting(false);
    EXPECT_TRUE(host.Constants("DeviceInfoModule").empty());
}

TEST(DeviceInfoModule, AdministratorMeansTheEffectiveUserIsRoot) {
    ::Velmo::Testing::HostHarness host({MakeReactPackageProvider()});
    EXPECT_EQ(*host.Call("DeviceInfoModule", "isAdministrator").result, geteuid() == 0);
}
