/*
 * Checks how Uri splits or refuses a text and how ApiInformation answers presence queries. The
 * second half moves from the defaults to names listed in VELMO_ABSENT_API, then to values a test
 * sets itself. Those settings outlive a single call, so that test resets them before it starts and
 * again near its end.
 */
#include <gtest/gtest.h>

#include "platform/winrt/ApiInformation.h"
#include "platform/winrt/Uri.h"
#include "testing/TestSupport.h"

using namespace Velmo::Platform::WinRT;

TEST(Uri, AcceptsAbsoluteAddressesAndRefusesRelativeOnes) {
    // The third slash directly follows the "//", so the authority is empty and the path begins
    // there.
    Uri appx("ms-appx:///ReactNativeTessal/Assets/x.svg");
    EXPECT_EQ(appx.SchemeName(), "ms-appx");
    EXPECT_EQ(appx.Host(), "");
    EXPECT_EQ(appx.Path(), "/ReactNativeTessal/Assets/x.svg");
    Uri web("HTTPS://example.com/a?b");
    EXPECT_EQ(web.SchemeName(), "https");
    EXPECT_EQ(web.Host(), "example.com");
    // In order: no colon, empty text, colon first, digit first, a space, nothing after the colon.
    for (const char* bad : {"Assets/x.svg", "", ":x", "1http://x", "http://a b", "mailto:"})
        EXPECT_THROW(Uri{bad}, UriFormatError) << bad;
    try {
        // Having no colon, this is refused; the exact message proves the text is not echoed.
        Uri{"token=s3cret"};
        ADD_FAILURE();
    } catch (const UriFormatError& e) {
        EXPECT_STREQ(e.what(), "Invalid URI: the text is not an absolute URI.");
    }
}

TEST(ApiInformation, TypesAndEnumerationValuesArePresentUnlessNamedAbsent) {
    ApiInformation::ResetForTesting();
    const std::string placement = "Windows.UI.Xaml.Controls.Primitives.FlyoutPlacementMode";
    EXPECT_TRUE(ApiInformation::IsTypePresent("Windows.UI.Xaml.Media.AcrylicBrush"));
    EXPECT_TRUE(ApiInformation::IsEnumNamedValuePresent(placement, "BottomEdgeAlignedLeft"));
    {
        // The blanks around the first name must not matter. An enumeration value is listed as
        // type, dot, value.
        Velmo::Testing::EnvVar absent("VELMO_ABSENT_API",
                                      " Windows.UI.Xaml.Media.AcrylicBrush ," + placement + ".BottomEdgeAlignedLeft");
        EXPECT_FALSE(ApiInformation::IsTypePresent("Windows.UI.Xaml.Media.AcrylicBrush"));
        EXPECT_FALSE(ApiInformation::IsEnumNamedValuePresent(placement, "BottomEdgeAlignedLeft"));
        EXPECT_TRUE(ApiInformation::IsEnumNamedValuePresent(placement, "BottomEdgeAlignedRight"));
        ApiInformation::SetTypePresent("Windows.UI.Xaml.Media.AcrylicBrush", true);  // a test's word wins
        EXPECT_TRUE(ApiInformation::IsTypePresent("Windows.UI.Xaml.Media.AcrylicBrush"));
    }
    ApiInformation::SetEnumNamedValuePresent(placement, "Auto", false);
    EXPECT_FALSE(ApiInformation::IsEnumNamedValuePresent(placement, "Auto"));
    ApiInformation::ResetForTesting();
    EXPECT_TRUE(ApiInformation::IsEnumNamedValuePresent(placement, "Auto"));
}
