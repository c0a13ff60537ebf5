/*
 * Tests the path from card JSON to element tree: parsing with its warnings and errors, rendering,
 * the host configuration and the buttons' clicks. Most checks go through two helpers, Card, which
 * wraps JSON fragments into a whole card, and Render, which returns a JSON description of the
 * built tree, so that properties can be compared as plain values. The distinction that runs
 * through the cases is between what is tolerated with a warning, such as unknown kinds and values,
 * and what makes the parser throw.
 */
#include <gtest/gtest.h>

#include "platform/adaptivecards/AdaptiveCardRenderer.h"
#include "platform/xaml/Controls.h"
#include "platform/xaml/Input.h"
#include "platform/xaml/TreeDescription.h"

using namespace Velmo::Platform;
using namespace Velmo::Platform::AdaptiveCards;

namespace {

// The body and actions are spliced in as raw JSON, so a caller can pass a malformed shape on
// purpose. The version is put between quotes and is therefore a text in each card made here.
std::string Card(const std::string& body, const std::string& actions = "[]", const std::string& version = "1.5") {
    return R"({"type":"AdaptiveCard","version":")" + version + R"(","body":)" + body + R"(,"actions":)" + actions + "}";
}

// Parses, renders and describes in one step, with the default host configuration unless one is
// given. It returns null when the render made no element and drops the parser's warnings, so tests
// that need those parse the text themselves.
Json Render(const std::string& text, const std::string& hostConfig = "") {
    AdaptiveCardRenderer renderer;
    if (!hostConfig.empty()) renderer.HostConfig(AdaptiveHostConfig::FromJsonString(hostConfig).HostConfig);
    auto rendered = renderer.RenderAdaptiveCard(AdaptiveCard::FromJsonString(text).AdaptiveCard);
    if (!rendered->FrameworkElement()) return nullptr;
    return Xaml::DescribeElement(*rendered->FrameworkElement());
}

}  // namespace

TEST(AdaptiveCard, RendersEachKindOfElementAndSkipsUnknownOnesWithAWarning) {
    const auto text = Card(R"([
        {"type":"TextBlock","text":"Title","size":"Large","weight":"bolder","color":"accent","wrap":true,
         "horizontalAlignment":"center","id":"title"},
        {"type":"Rating","value":3},
        {"type":"Image","url":"https://example.com/a.png","size":"small","horizontalAlignment":"right"},
        {"type":"Container","isVisible":false,"items":[{"type":"TextBlock","text":"inner","isSubtle":true}]},
        {"type":"ColumnSet","columns":[{"width":"auto","items":[]},{"width":"stretch"},{"width":2},{"width":"50px"}]},
        {"type":"FactSet","facts":[{"title":"Model","value":"QX-14"},{"title":"Serial","value":"S1"}]}
    ])");
    auto parsed = AdaptiveCard::FromJsonString(text);
    // Of the six elements only the "Rating" is unknown. It is dropped while parsing, so the later
    // ones move up: the image is child 1 of the tree, not child 2.
    ASSERT_EQ(parsed.Warnings.size(), 1u);
    EXPECT_EQ(parsed.Warnings[0].StatusCode, "UnknownElementType");
    EXPECT_EQ(parsed.AdaptiveCard->Body.size(), 5u);

    auto root = Render(text);
    ASSERT_EQ(root["type"], "StackPanel");
    const auto& c = root["children"];
    ASSERT_EQ(c.size(), 5u);  // no action row without actions

    EXPECT_EQ(c[0]["name"], "title");
    EXPECT_EQ(c[0]["props"]["Text"], "Title");
    // No host configuration was passed, so the size, weight and accent colour come from the
    // defaults.
    EXPECT_EQ(c[0]["props"]["FontSize"], 21);
    EXPECT_EQ(c[0]["props"]["FontWeight"], 600);
    EXPECT_EQ(c[0]["props"]["Foreground"], "#FF0063B1");
    EXPECT_EQ(c[0]["props"]["TextWrapping"], "Wrap");
    EXPECT_EQ(c[0]["props"]["TextAlignment"], "Center");

    EXPECT_EQ(c[1]["type"], "Image");
    EXPECT_EQ(c[1]["props"]["Source"]["uriSource"], "https://example.com/a.png");
    EXPECT_EQ(c[1]["props"]["Width"], 40);
    EXPECT_EQ(c[1]["props"]["HorizontalAlignment"], "Right");

    // A hidden container is still built with its children, which is why the inner text can be
    // inspected next.
    EXPECT_EQ(c[2]["props"]["Visibility"], "Collapsed");
    EXPECT_EQ(c[2]["children"][0]["props"]["Foreground"], "#B2000000");  // subtle default

    // The four widths cover each form: "auto", "stretch", the number 2 as a weighted star, and
    // "50px" as plain pixels.
    EXPECT_EQ(c[3]["columnDefinitions"], Json({"Auto", "*", "2*", "50"}));
    EXPECT_EQ(c[3]["children"][3]["props"]["Grid.Column"], 3);

    EXPECT_EQ(c[4]["columnDefinitions"], Json({"Auto", "*"}));
    EXPECT_EQ(c[4]["rowDefinitions"], Json({"Auto", "Auto"}));
    // Cells are appended title first, row by row, so child 3 is the value of the second fact and
    // child 2 is its title.
    const auto& serial = c[4]["children"][3];
    EXPECT_EQ(serial["props"]["Text"], "S1");
    EXPECT_EQ(serial["props"]["Grid.Row"], 1);
    EXPECT_EQ(serial["props"]["Grid.Column"], 1);
    EXPECT_EQ(c[4]["children"][2]["props"]["FontWeight"], 600);  // titles are bolder
}

// Follows an action from the card's JSON through its button to the Action event, then checks what
// is left of that path after the rendered card is gone.
TEST(AdaptiveCard, ActionButtonsRaiseActionWithTheirActionAndUnknownActionsAreSkipped) {
    const auto text = Card(R"([])", R"([
        {"type":"Action.OpenUrl","title":"Open","url":"https://example.com/help"},
        {"type":"Action.ShowCard","title":"More","card":{}},
        {"type":"Action.Submit","title":"Send","data":{"k":1},"id":"send"}
    ])");
    auto parsed = AdaptiveCard::FromJsonString(text);
    ASSERT_EQ(parsed.Warnings.size(), 1u);
    EXPECT_EQ(parsed.Warnings[0].StatusCode, "UnknownActionElementType");

    AdaptiveCardRenderer renderer;
    auto rendered = renderer.RenderAdaptiveCard(parsed.AdaptiveCard);
    std::vector<ActionPtr> invoked;
    rendered->Action([&](RenderedAdaptiveCard& sender, AdaptiveActionEventArgs& args) {
        EXPECT_EQ(&sender, rendered.get());
        invoked.push_back(args.Action);
    });
    auto& root = dynamic_cast<Xaml::StackPanel&>(*rendered->FrameworkElement());
    // The row of buttons is appended after the body's elements, so it is the last child of the
    // root; here the body is empty.
    auto& row = dynamic_cast<Xaml::StackPanel&>(*root.Children().back());
    EXPECT_EQ(row.Orientation(), Xaml::Orientation::Horizontal);
    // Three actions were declared, and the unknown "Action.ShowCard" got no button.
    ASSERT_EQ(row.Children().size(), 2u);
    EXPECT_EQ(*Xaml::UnboxString(dynamic_cast<Xaml::Button&>(*row.Children()[0]).Content()), "Open");

    // The buttons are clicked in reverse order, so the recorded actions show that each button
    // carries its own action and not merely the next one in the list.
    Xaml::Input::Click(*row.Children()[1]);
    Xaml::Input::Click(*row.Children()[0]);
    ASSERT_EQ(invoked.size(), 2u);
    auto submit = std::dynamic_pointer_cast<AdaptiveSubmitAction>(invoked[0]);
    ASSERT_TRUE(submit);
    EXPECT_EQ(submit->Id, "send");
    EXPECT_EQ(submit->DataJson, R"({"k":1})");
    EXPECT_EQ(std::dynamic_pointer_cast<AdaptiveOpenUrlAction>(invoked[1])->Url, "https://example.com/help");

    // A button of a card no one holds any more does nothing.
    auto button = row.Children()[0];
    // The local pointer keeps the button alive past this reset. The references root and row point
    // into the tree the card owned and must not be used from here on.
    rendered.reset();
    Xaml::Input::Click(*button);
    EXPECT_EQ(invoked.size(), 2u);
}

// Each text breaks one rule: first the document and its type, then the version, which must be a
// text of numbers, then the body and its elements, and last the actions. A missing "type" is an
// error here, whereas a type that is present but unknown is only a warning.
TEST(AdaptiveCard, UnreadableCardsAreParseErrors) {
    const std::vector<std::string> bad = {
        "",
        "{",
        "[]",
        R"({"type":"Card","version":"1.0"})",
        R"({"type":"AdaptiveCard"})",
        R"({"type":"AdaptiveCard","version":"one"})",
        R"({"type":"AdaptiveCard","version":"1.x"})",
        R"({"type":"AdaptiveCard","version":1.2})",
        Card(R"({"type":"TextBlock","text":"x"})"),
        Card(R"(["TextBlock"])"),
        Card(R"([{"text":"no type"}])"),
        Card(R"([{"type":"TextBlock"}])"),
        Card(R"([{"type":"TextBlock","text":7}])"),
        Card(R"([{"type":"TextBlock","text":"x","wrap":"yes"}])"),
        Card(R"([{"type":"Image"}])"),
        Card(R"([{"type":"Container","items":{}}])"),
        Card(R"([{"type":"ColumnSet","columns":[{"type":"TextBlock","text":"x"}]}])"),
        Card(R"([{"type":"FactSet","facts":[{"title":"t"}]}])"),
        Card("[]", R"([{"title":"no type"}])"),
        Card("[]", R"([{"type":"Action.OpenUrl","title":"no url"}])"),
    };
    for (const auto& text : bad) EXPECT_THROW(AdaptiveCard::FromJsonString(text), AdaptiveCardParseError) << text;
    // The same text is in the list above, which already requires the throw; this block checks the
    // wording, which names the member, the element's index and the place.
    try {
        AdaptiveCard::FromJsonString(Card(R"([{"type":"TextBlock","text":7}])"));
    } catch (const AdaptiveCardParseError& e) {
        EXPECT_STREQ(e.what(), "The \"text\" of element 0 of the \"body\" of the card is not a text.");
    }
}

// An unknown word for a size or width is replaced by the default, with one warning for each, so
// the card stays usable.
TEST(AdaptiveCard, AnUnknownValueIsAWarningAndTheDefault) {
    auto parsed = AdaptiveCard::FromJsonString(Card(R"([{"type":"TextBlock","text":"x","size":"huge"},
        {"type":"ColumnSet","columns":[{"width":"wide"}]}])"));
    ASSERT_EQ(parsed.Warnings.size(), 2u);
    EXPECT_EQ(parsed.Warnings[0].StatusCode, "InvalidValue");
    EXPECT_EQ(dynamic_cast<AdaptiveTextBlock&>(*parsed.AdaptiveCard->Body[0]).Size, TextSize::Default);
    EXPECT_EQ(dynamic_cast<AdaptiveColumnSet&>(*parsed.AdaptiveCard->Body[1]).Columns[0]->Width, "auto");
}

TEST(AdaptiveCard, VersionsUpToTheRenderersRenderNewerOnesRenderNoElement) {
    struct Case {
        const char* version;
        bool renders;
    };
    // The supported version is 1.5. "1.6" is newer by its minor part, and "2" is newer although it
    // gives no minor part.
    for (auto [version, renders] : {Case{"1.0", true}, Case{"1.5", true}, Case{"1.6", false}, Case{"2", false}}) {
        AdaptiveCardRenderer renderer;
        auto rendered = renderer.RenderAdaptiveCard(
            AdaptiveCard::FromJsonString(Card(R"([{"type":"TextBlock","text":"x"}])", "[]", version)).AdaptiveCard);
        EXPECT_EQ(rendered->FrameworkElement() != nullptr, renders) << version;
        EXPECT_EQ(rendered->Errors().empty(), renders) << version;
    }
    AdaptiveCardRenderer renderer;
    auto rendered = renderer.RenderAdaptiveCard(AdaptiveCard::FromJsonString(Card("[]", "[]", "1.6")).AdaptiveCard);
    EXPECT_EQ(rendered->Errors()[0].Message, "The card's version 1.6 is newer than the renderer's 1.5.");
    EXPECT_THROW(renderer.RenderAdaptiveCard(nullptr), std::invalid_argument);
}

// Covers a host configuration that gives only some values, the order of precedence between two
// places for the same value, and the values that are refused.
TEST(AdaptiveHostConfig, ReadsFontsAndForegroundsAndRefusesUnreadableValues) {
    const auto text = Card(R"([{"type":"TextBlock","text":"x","size":"small","weight":"lighter"},
                              {"type":"TextBlock","text":"y","isSubtle":true}])");
    auto root = Render(text, R"({"fontFamily":"Calibri","fontSizes":{"small":10},"fontWeights":{"lighter":300},
        "spacing":{"small":3},
        "containerStyles":{"default":{"foregroundColors":{"default":{"default":"#FF101010","subtle":"#80101010"}}}}})");
    const auto& small = root["children"][0]["props"];
    EXPECT_EQ(small["FontFamily"], "Calibri");
    EXPECT_EQ(small["FontSize"], 10);
    EXPECT_EQ(small["FontWeight"], 300);
    EXPECT_EQ(small["Foreground"], "#FF101010");
    EXPECT_EQ(root["children"][1]["props"]["FontSize"], 14);  // the sizes not given keep the defaults
    EXPECT_EQ(root["children"][1]["props"]["Foreground"], "#80101010");

    // The default font type's values win over the top-level ones.
    auto typed =
        Render(text, R"({"fontFamily":"A","fontTypes":{"default":{"fontFamily":"B","fontSizes":{"small":9}}}})");
    // "A" and "B" are both given as the family, and the one under "fontTypes" is used.
    EXPECT_EQ(typed["children"][0]["props"]["FontFamily"], "B");
    EXPECT_EQ(typed["children"][0]["props"]["FontSize"], 9);

    // The refused values include some of the right JSON type but out of range, a size of -1 and a
    // weight of 1000, besides wrong types and an unreadable colour.
    for (const char* bad :
         {"null", "[1]", "{\"fontFamily\":3}", "{\"fontSizes\":{\"small\":\"big\"}}", "{\"fontSizes\":{\"small\":-1}}",
          "{\"fontWeights\":{\"bolder\":1000}}", "{\"fontSizes\":[]}",
          R"({"containerStyles":{"default":{"foregroundColors":{"default":{"default":"blue-ish"}}}}})"})
        EXPECT_THROW(AdaptiveHostConfig::FromJsonString(bad), AdaptiveCardParseError) << bad;
}
