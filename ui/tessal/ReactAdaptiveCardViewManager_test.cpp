/*
 * Drives the "RCTAdaptiveCardView" view through a TessalHost: the tests build card JSON, mount or
 * update a view by its tag, then read back the element tree, the raised events or the recorded
 * launches. Card and Content assemble the "content" property, while Shown and ShownText walk down
 * the tree to the card that was drawn. The tests expect an empty string from an accepted call, but
 * a card that fails to render also gives one and reports through "topRenderError" instead.
 * Launcher's requests are static and outlive a host, so the test that uses them resets them at
 * both ends.
 */
#include <gtest/gtest.h>

#include "platform/winrt/Launcher.h"
#include "ui/tessal/TessalTestHost.h"

using namespace QX::ReactNativeTessal::Testing;
using ::Velmo::Platform::WinRT::Launcher;

namespace {

// Builds a card whose body is one text block. The default version "1.5" is the newest the renderer
// takes, so a test has to ask for "1.6" to be refused.
Json Card(const std::string& text, Json actions = Json::array(), const std::string& version = "1.5") {
    return {{"type", "AdaptiveCard"},
            {"version", version},
            {"body", Json::array({{{"type", "TextBlock"}, {"text", text}}})},
            {"actions", std::move(actions)}};
}

// The "hostConfig" key is written even when it is null: null selects the defaults, while a missing
// key is a render error.
Json Content(Json card, Json hostConfig = nullptr) {
    return {{"content", std::move(card)}, {"hostConfig", hostConfig}};
}

// The card's root element under the view's grid > scroll viewer > border.
Json Shown(TessalHost& host, int tag) {
    auto grid = host.Tree(tag);
    // An empty view gives back its children array, not an object, which is how ShownText tells
    // that no card is shown.
    if (grid["children"].size() != 1) return grid["children"];
    const auto& scroll = grid["children"][0];
    // These are EXPECT checks because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_EQ(scroll["type"], "ScrollViewer");
    EXPECT_EQ(scroll["props"]["VerticalScrollBarVisibility"], "Auto");
    EXPECT_EQ(scroll["content"]["type"], "Border");
    return scroll["content"]["content"];
}

// Gives the text of the card's first body element, or "" if the root is not an object. It suits
// cards made by Card, whose only body element is a text block.
std::string ShownText(TessalHost& host, int tag) {
    auto root = Shown(host, tag);
    return root.is_object() ? root["children"][0]["props"]["Text"].get<std::string>() : "";
}

// Drops the tag and keeps the messages in the order the host lists them, so a test can compare
// both their number and their sequence.
std::vector<Json> RenderErrors(TessalHost& host) {
    std::vector<Json> out;
    for (const auto& [tag, message] : host.Events("topRenderError")) out.push_back(message);
    return out;
}

}  // namespace

TEST(AdaptiveCardView, RendersACardWithTheHostConfigurationOrTheDefaults) {
    TessalHost host;
    ASSERT_EQ(host.Show(2, "RCTAdaptiveCardView"), "");
    // Before any content arrives the view is a bare grid of one star column and one auto row, with
    // no scroll viewer yet.
    auto grid = host.Tree(2);
    EXPECT_EQ(grid["props"]["Margin"], "0,0,0,0");
    EXPECT_EQ(grid["columnDefinitions"], Json({"*"}));
    EXPECT_EQ(grid["rowDefinitions"], Json({"Auto"}));
    EXPECT_EQ(grid["children"], Json::array());

    // The quotes and the backslash show that the text reaches the text block unescaped and
    // unchanged.
    ASSERT_EQ(host.Update(2, {{"content", Content(Card(R"(say "hi" \ back)"))}}), "");
    auto text = Shown(host, 2)["children"][0]["props"];
    EXPECT_EQ(text["Text"], R"(say "hi" \ back)");
    // With a null host configuration the text takes the default font and size.
    EXPECT_EQ(text["FontFamily"], "Segoe UI");
    EXPECT_EQ(text["FontSize"], 14);

    ASSERT_EQ(host.Update(2, {{"content", Content(Card("styled"), {{"fontFamily", "Calibri"}})}}), "");
    EXPECT_EQ(Shown(host, 2)["children"][0]["props"]["FontFamily"], "Calibri");
    EXPECT_EQ(host.Tree(2)["children"].size(), 1u);  // the second card replaced the first
    EXPECT_TRUE(RenderErrors(host).empty());
}

// Feeds one bad content after another to a view that already shows "first". A failure must leave
// that card in place and raise one event with the exact message.
TEST(AdaptiveCardView, AFailedRenderRaisesRenderErrorAndKeepsTheCardShown) {
    TessalHost host;
    host.Show(2, "RCTAdaptiveCardView", {{"content", Content(Card("first"))}});
    // Each case pairs a content value with its message. They cover a missing key, a value of the
    // wrong kind, an incomplete card, a bad font size and a version that is too new.
    const std::vector<std::pair<Json, std::string>> cases = {
        {Json{{"content", Card("no host configuration")}},
         "The given key 'hostConfig' was not present in the dictionary."},
        {Json{{"hostConfig", nullptr}}, "The given key 'content' was not present in the dictionary."},
        {Content(Card("x").dump()), "The card is not a JSON object."},
        {Content(Card("x"), "{}"), "The host configuration is not a JSON object."},
        {Content(Json{{"type", "AdaptiveCard"}}), "The card has no \"version\"."},
        {Content(Card("x"), {{"fontSizes", {{"small", "big"}}}}),
         "The \"small\" of the \"fontSizes\" of the host configuration is not a valid value."},
        {Content(Card("newer", Json::array(), "1.6")), "The card's version 1.6 is newer than the renderer's 1.5."},
    };
    for (const auto& [content, message] : cases) {
        // The update itself is accepted, as the failure travels by event. The message is streamed
        // in to name the case that broke.
        EXPECT_EQ(host.Update(2, {{"content", content}}), "") << message;
        EXPECT_EQ(ShownText(host, 2), "first") << message;
    }
    // The whole lists are compared, so an extra, missing or reordered event fails the test as well
    // as a wrong text.
    std::vector<Json> expected;
    for (const auto& c : cases) expected.push_back(c.second);
    EXPECT_EQ(RenderErrors(host), expected);

    // Only the render error is exported.
    auto managers = host.Harness().Request({{"viewManagers", true}}).result.value();
    for (const auto& m : managers) {
        if (m["name"] == "RCTAdaptiveCardView") {
            EXPECT_EQ(m["events"], Json({{"topRenderError", {{"registrationName", "onRenderError"}}}}));
        }
    }
}

TEST(AdaptiveCardView, CornerPropertiesChangeOnlyTheirCorner) {
    TessalHost host;
    host.Show(2, "RCTAdaptiveCardView");
    // The radii print as top left, top right, bottom right, bottom left. A uniform 8 gives 8,8,8,8
    // and the next update turns only the first into 0.
    ASSERT_EQ(host.Update(2, {{"borderRadius", 8}}), "");
    ASSERT_EQ(host.Update(2, {{"borderTopLeftRadius", 0}}), "");
    EXPECT_EQ(host.Tree(2)["props"]["CornerRadius"], "0,8,8,8");
    ASSERT_EQ(
        host.Update(2, {{"borderTopRightRadius", 1}, {"borderBottomRightRadius", 2}, {"borderBottomLeftRadius", 3}}),
        "");
    EXPECT_EQ(host.Tree(2)["props"]["CornerRadius"], "0,1,2,3");
    // A negative radius is refused with an error text, and the radii set before it stay.
    EXPECT_NE(host.Update(2, {{"borderBottomLeftRadius", -1}}), "");
    EXPECT_EQ(host.Tree(2)["props"]["CornerRadius"], "0,1,2,3");
}

TEST(AdaptiveCardView, OnlyAnOpenUrlActionWithAWebAddressIsLaunched) {
    Launcher::ResetForTesting();
    TessalHost host;
    // The title doubles as the id, so the clicks below can name an action by it. An empty url
    // leaves the key out altogether, as for "send".
    auto action = [](const std::string& type, const std::string& title, const std::string& url) {
        Json a{{"type", type}, {"title", title}, {"id", title}};
        if (!url.empty()) a["url"] = url;
        return a;
    };
    // Only "help" and "plain" should launch. The others have no url, a scheme other than http or
    // https, or no scheme at all; "plain" shows that the scheme's case does not matter.
    Json actions = Json::array(
        {action("Action.OpenUrl", "help", "https://example.com/help"), action("Action.Submit", "send", ""),
         action("Action.OpenUrl", "file", "file:///etc/passwd"),
         action("Action.OpenUrl", "settings", "ms-settings:privacy"), action("Action.OpenUrl", "relative", "/help"),
         action("Action.OpenUrl", "plain", "HTTP://example.com/")});
    host.Show(2, "RCTAdaptiveCardView", {{"content", Content(Card("card", actions))}});
    // A second card view: each keeps its own card's actions live.
    host.Show(3, "RCTAdaptiveCardView", {{"content", Content(Card("other"))}});

    // The requests are checked after each click, so a wrong launch is pinned to its action. The
    // clicks are still accepted without an error.
    for (const char* name : {"send", "file", "settings", "relative"}) {
        EXPECT_EQ(host.Input(2, "click", {{"name", name}}), "") << name;
        EXPECT_TRUE(Launcher::Requests().empty()) << name;
    }
    EXPECT_EQ(host.Input(2, "click", {{"name", "help"}}), "");
    EXPECT_EQ(host.Input(2, "click", {{"name", "plain"}}), "");
    // The launches come in click order and keep the address as written, including the capital
    // "HTTP".
    EXPECT_EQ(Launcher::Requests(), (std::vector<std::string>{"https://example.com/help", "HTTP://example.com/"}));
    Launcher::ResetForTesting();
}
