/*
 * Checks what the package provider registers, then the helpers the views share: colour parsing,
 * the transparency converter and the dictionary keyed by view. The provider test and the end of
 * the converter test go through a full test host, because registration takes effect when the
 * provider is built and its package created. The others call the helpers directly.
 */
#include <gtest/gtest.h>

#include "platform/react/ViewManager.h"
#include "ui/tessal/CustomKeyedDictionary.h"
#include "ui/tessal/GetSolidColorBrush.h"
#include "ui/tessal/ReactCheckboxViewManager.h"
#include "ui/tessal/TessalTestHost.h"
#include "ui/tessal/TransparentConverter.h"

using namespace QX::ReactNativeTessal;
using namespace QX::ReactNativeTessal::Testing;
namespace Xaml = ::Velmo::Platform::Xaml;

TEST(ReactPackageProvider, RegistersTheSeventeenViewsInTableOrderThenTheSerializers) {
    TessalHost host;
    auto managers = host.Harness().Request({{"viewManagers", true}}).result.value();
    // Pairs the registration name with the name the JavaScript uses, in the order of the
    // AddViewManager calls. A manager added or moved there must be added or moved here.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ReactSwitchViewManager", "RCTSwitchView"},
        {"ReactIconButtonViewManager", "RCTIconButtonView"},
        {"ReactAccessibleViewManager", "RCTAccessibleView"},
        {"ReactSvgImageViewManager", "RCTSvgImageView"},
        {"ReactTooltipViewManager", "RCTTooltipView"},
        {"ReactSliderViewManager", "RCTSliderView"},
        {"ReactAdaptiveCardViewManager", "RCTAdaptiveCardView"},
        {"ReactDraggableViewManager", "RCTDraggableView"},
        {"ReactDropdownViewManager", "RCTDropdownView"},
        {"ReactButtonViewManager", "RCTButtonView"},
        {"ReactPathIconViewManager", "RCTPathIconView"},
        {"ReactSvgButtonViewManager", "RCTSvgButtonView"},
        {"ReactDropShadowPanelViewManager", "RCTDropShadowPanelView"},
        {"ReactRadioButtonManager", "RCTRadioButtonView"},
        {"ReactHyperlinkButtonViewManager", "RCTHyperlinkButtonView"},
        {"ReactCheckboxViewManager", "RCTCheckboxView"},
        {"ReactAcrylicViewManager", "RCTAcrylicView"},
    };
    // The sizes must agree before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(managers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(managers[i]["registrationName"], expected[i].first);
        EXPECT_EQ(managers[i]["name"], expected[i].second);
        EXPECT_EQ(managers[i]["provider"], "QX.ReactNativeTessal.ReactPackageProvider");
    }
    // Goes one step past the listing: creating a view by its JavaScript name has to produce the
    // control type registered with the manager.
    EXPECT_EQ(host.Create(12, "RCTButtonView"), "");
    EXPECT_EQ(host.Tree(12)["type"], "CustomButton");

    auto serializers = host.Harness().Instance().ValueSerializers();
    std::vector<std::string> order;
    // Type and kind are joined into one string, so a single comparison covers the order of the
    // enumerations and of reader before writer.
    for (const auto& s : serializers)
        order.push_back(s["type"].get<std::string>() + " " + s["kind"].get<std::string>());
    const std::string card = "QX.ReactNativeTessal.Views.ReactAdaptiveCardView.ReactAdaptiveCardViewManager+Radius";
    const std::string button = "QX.ReactNativeTessal.Views.ReactButtonView.ReactButtonViewManager+Radius";
    const std::string mode = "QX.ReactNativeTessal.Shared.TooltipFlyout.TooltipManager+InteractionMode";
    EXPECT_EQ(order, (std::vector<std::string>{card + " reader", card + " writer", button + " reader",
                                               button + " writer", mode + " reader", mode + " writer"}));
    // Rebuilds a serializer from its published description, so the listed members are tested and
    // not the provider's own table. Readers sit at the even positions: 0 for the card, 2 for the
    // button, 4 for the interaction mode.
    auto read = [&](std::size_t i, int v) {
        ::Velmo::Platform::React::EnumSerializer s{serializers[i]["type"], {}};
        for (auto it = serializers[i]["members"].begin(); it != serializers[i]["members"].end(); ++it)
            s.Members.emplace_back(it.key(), it.value().get<std::int32_t>());
        return s.Read(v);
    };
    EXPECT_EQ(read(0, 3), "BottomLeft");
    EXPECT_EQ(read(2, 3), "BottomLeft");
    EXPECT_EQ(read(4, 1), "Hover");
}

TEST(ColourHelpers, FromHexReadsSixDigitsAndColorToBrushExactlySix) {
    using Utils::GetSolidColorBrush;
    using Views::ReactCheckboxView::ReactCheckboxViewManager;
    // "#" is dropped wherever it stands, and what follows the first six digits is ignored. In
    // "#00ff7f80" the trailing 80 is therefore not read as alpha, and the result stays opaque.
    for (const char* text : {"#00ff7F", "00FF7F", "#00ff7f80", "00#ff7f", "#00ff7f9"})
        EXPECT_EQ(GetSolidColorBrush::FromHex(std::string(text))->Color().ToString(), "#FF00FF7F") << text;
    // Three digits are too few, "g" is not a hex digit, and "#####" has nothing left once the
    // signs are gone.
    for (const char* bad : {"#0f0", "#00fg7f", "#####"})
        EXPECT_THROW(GetSolidColorBrush::FromHex(std::string(bad)), std::invalid_argument) << bad;
    EXPECT_THROW(GetSolidColorBrush::FromHex(std::nullopt), std::invalid_argument);

    // A wrong number of digits gives a null brush here, where FromHex would throw or cut the text,
    // so callers have to expect null.
    for (const char* none : {"#0f0", "#00ff7f80", "", "0"})
        EXPECT_EQ(ReactCheckboxViewManager::ColorToBrush(none), nullptr);
    EXPECT_EQ(ReactCheckboxViewManager::ColorToBrush("00ff7f")->Color().ToString(), "#FF00FF7F");
    // The blank counts as one of the six characters, and " 0" reads as 00 for red.
    EXPECT_EQ(ReactCheckboxViewManager::ColorToBrush("# 0ff7f")->Color().ToString(), "#FF00FF7F");
    // With six characters the length check passes, so bad digits throw instead of giving null.
    EXPECT_THROW(ReactCheckboxViewManager::ColorToBrush("#00ffzz"), std::invalid_argument);

    // The number carries its own alpha in the top byte: 0x80 is kept, unlike the fixed FF of the
    // text forms.
    EXPECT_EQ(GetSolidColorBrush::FromUint(0x8000FF7Fu)->Color().ToString(), "#8000FF7F");
    EXPECT_THROW(GetSolidColorBrush::FromUint(std::nullopt), std::invalid_argument);
}

TEST(TransparentConverter, TakesAlphaAwayAndBackAndIsKnownToMarkup) {
    Utils::Converters::TransparentConverter converter;
    auto white = Xaml::Box(Xaml::Colors::White, "Color");
    auto clear = converter.Convert(white, "Color", nullptr, "");
    // A cast to a reference throws on a wrong type instead of giving null. The colour lives inside
    // the box, so "clear" must stay alive while c is used.
    auto& c = dynamic_cast<const Xaml::Boxed<Xaml::Color>&>(*clear).Value();
    EXPECT_EQ(c.ToString(), "#00FFFFFF");
    // Going back sets alpha to FF and leaves red, green and blue as they were.
    auto back = converter.ConvertBack(clear, "Color", nullptr, "");
    EXPECT_EQ(dynamic_cast<const Xaml::Boxed<Xaml::Color>&>(*back).Value().ToString(), "#FFFFFFFF");
    EXPECT_THROW(converter.Convert(Xaml::BoxString("white"), "Color", nullptr, ""), std::invalid_argument);

    TessalHost host;  // the provider makes the converter known; the button's dictionary names it
    EXPECT_EQ(host.Create(1 + 1, "RCTButtonView"), "");
}

TEST(CustomKeyedDictionary, AViewAtAReusedAddressInheritsNothing) {
    Views::ReactIconButtonView::CustomKeyedDictionary<Xaml::Button, double> store;
    auto first = std::make_shared<Xaml::Button>();
    store.AddOrUpdate(*first, 24);
    double v = 0;
    EXPECT_TRUE(store.TryGetValue(*first, v));
    EXPECT_EQ(v, 24);
    // Releases the sole owner, so the button is destroyed and its address is free for reuse while
    // its entry has not been removed by hand.
    first.reset();
    // A button dies at the end of its pass, so the next may get the same address. A lookup that
    // compared addresses alone could then find the 24 of the first button.
    for (int i = 0; i < 64; ++i) {  // new buttons, some likely at the freed address
        auto other = std::make_shared<Xaml::Button>();
        EXPECT_FALSE(store.TryGetValue(*other, v));
    }
    auto kept = std::make_shared<Xaml::Button>();
    store.AddOrUpdate(*kept, 1);
    // Adding an entry is what clears out dead ones; without that the count would be two.
    EXPECT_EQ(store.Count(), 1u);  // the dead view's entry went
    EXPECT_TRUE(store.Remove(*kept));
    // Removing twice is allowed, and the result tells whether there was an entry.
    EXPECT_FALSE(store.Remove(*kept));
}
