/*
 * Checks that a package scope supplies the identity and a data root inside its own folder, and
 * that a setting stored in one scope is absent from the next.
 */
#include <gtest/gtest.h>

#include "testing/PackageScope.h"

using namespace Velmo::Platform::WinRT;

TEST(PackageScope, GivesIdentityAndAFreshDataRootThenForgetsThem) {
    std::string root;
    {
        Velmo::Testing::PackageScope scope;
        EXPECT_TRUE(Package::HasIdentity());
        EXPECT_EQ(Package::Current().Id().Name(), "QX.Velmo");
        auto data = ApplicationData::Current();
        data->LocalSettings().Values().Insert("k", PropertyValue::CreateString("v"));
        root = data->Root().string();
        // Searching only at position 0 makes this a prefix test.
        EXPECT_EQ(root.rfind(scope.DataFolder().string(), 0), 0u);
    }
    Velmo::Testing::PackageScope again;
    EXPECT_FALSE(ApplicationData::Current()->LocalSettings().Values().HasKey("k"));
}
