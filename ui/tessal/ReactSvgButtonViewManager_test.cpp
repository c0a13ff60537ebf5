/*
 * Tests the colour table functions directly, and the hover image through a TessalHost with package
 * files and a scripted web loader. SvgPackage supplies a real file, while ScriptedWeb answers,
 * fails or holds a request, so that with a manual clock the time-out can be reached without
 * waiting. Most view tests set a config, then use Hover to compare the source under the pointer
 * with the one after it leaves. The last test looks into the manager itself to count the stored
 * pairs.
 */
#include "ui/tessal/ReactSvgButtonViewManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/react/UIManager.h"
#include "platform/winrt/WebContentLoader.h"
#include "ui/tessal/TessalTestHost.h"

using namespace QX::ReactNativeTessal::Testing;
using QX::ReactNativeTessal::Views::ReactSvgButtonView::ColorExchangeTable;
using QX::ReactNativeTessal::Views::ReactSvgButtonView::ReactSvgButtonViewManager;
namespace WinRT = Velmo::Platform::WinRT;

namespace {

const std::string Svg = R"(<svg xmlns="http://www.w3.org/2000/svg"><path fill="#FFFFFF"/><path fill="#0078D4"/>)"
                        R"(<path fill="#ffffff"/></svg>)";
const std::string Recoloured = R"(<svg xmlns="http://www.w3.org/2000/svg"><path fill="#000000"/>)"
                               R"(<path fill="#FFFFFF"/><path fill="#ffffff"/></svg>)";
// White is exchanged before blue, so the blue that turns white stays white. The other way round it
// would end up black with the rest.
const std::string Exchange = "#FFFFFF, #000000, #0078D4, #FFFFFF";

// A package folder with the library's assets and an SVG of the test's.
class SvgPackage {
public:
    SvgPackage() {
        // Links the library's assets into the package folder, so the host finds them next to the
        // test's own image.
        std::filesystem::create_directory_symlink(std::filesystem::path(VELMO_TESSAL_ASSETS) / "ReactNativeTessal",
                                                  dir_.Path() / "ReactNativeTessal");
        std::filesystem::create_directories(dir_.Path() / "Images");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a host reads it.
        std::ofstream(dir_.Path() / "Images" / "button.svg") << Svg;
    }
    std::string Str() const { return dir_.Str(); }

private:
    Velmo::Testing::TempDir dir_;
};

// The process's web content loader for the test's life: scripted answers, and requests held open until the
// test answers them.
class ScriptedWeb final : public WinRT::WebContentLoader {
public:
    ScriptedWeb() = default;
    // Served and failing addresses get an operation that is already finished when it is returned,
    // so the view attaches its handler after the fact. An unknown address gets an open one, which
    // the test finishes through Held.
    std::shared_ptr<WinRT::AsyncOperation<std::string>> GetStringAsync(const WinRT::Uri& uri) override {
        auto op = WinRT::AsyncOperation<std::string>::Create();
        // The lock guards held_, which the loading view and the test both reach. Serve and Fail
        // take none, so call them before showing a view that requests their address.
        std::lock_guard lock(mutex_);
        if (auto it = bodies_.find(uri.AbsoluteUri()); it != bodies_.end()) {
            op->SetResult(it->second);
        } else if (auto f = failures_.find(uri.AbsoluteUri()); f != failures_.end()) {
            op->SetFailed(std::make_exception_ptr(WinRT::WebContentError(f->second)));
        } else {
            held_[uri.AbsoluteUri()] = op;
        }
        return op;
    }
    void Serve(const std::string& uri, std::string body) { bodies_[uri] = std::move(body); }
    void Fail(const std::string& uri, std::string message) { failures_[uri] = std::move(message); }
    std::shared_ptr<WinRT::AsyncOperation<std::string>> Held(const std::string& uri) {
        std::lock_guard lock(mutex_);
        // Gives null for an address that was not requested, so show the view first.
        return held_[uri];
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> bodies_, failures_;
    std::map<std::string, std::shared_ptr<WinRT::AsyncOperation<std::string>>> held_;
};

struct InstalledWeb {
    std::shared_ptr<ScriptedWeb> web = std::make_shared<ScriptedWeb>();
    InstalledWeb() { WinRT::WebContentLoader::SetCurrent(web); }
    // Takes the scripted loader out again, so that later tests do not get its answers.
    ~InstalledWeb() { WinRT::WebContentLoader::SetCurrent(nullptr); }
};

Json Config(const std::string& source, std::optional<Json> exchange = Json(Exchange)) {
    Json c{{"source", source}};
    // Passing nullopt leaves the key out altogether, for the case of a missing colour table.
    if (exchange) c["colorsExchange"] = *exchange;
    return c;
}

// The platform's message for a text that is no absolute URI.
std::string UriError(const std::string& text) {
    try {
        WinRT::Uri{text};
    } catch (const std::exception& e) {
        return e.what();
    }
    // Reached when the text was a valid URI after all; the comparison with the reported error
    // would then fail visibly.
    return "accepted";
}

Json Source(TessalHost& host, int tag) { return host.Tree(tag)["props"]["Source"]; }

// The image's source while hovered, then after the pointer left.
std::pair<Json, Json> Hover(TessalHost& host, int tag) {
    // EXPECT is used because ASSERT needs a function that returns void, and this one returns the
    // two sources.
    EXPECT_EQ(host.Input(tag, "pointerEnter"), "");
    auto over = Source(host, tag);
    EXPECT_EQ(host.Input(tag, "pointerLeave"), "");
    return {over, Source(host, tag)};
}

}  // namespace

TEST(SvgButtonView, ColoursPairUpInOrderWhateverSeparatesThem) {
    using Table = ColorExchangeTable;
    struct Case {
        std::string text;
        Table table;
    } cases[] = {
        {Exchange, {{"#FFFFFF", "#000000"}, {"#0078D4", "#FFFFFF"}}},
        {"\"#FFFFFF;#000000 #0078D4\"", {{"#FFFFFF", "#000000"}}},  // an odd last colour is dropped
        {R"({"#ABCDEF":"#123456"})", {{"#ABCDEF", "#123456"}}},     // an object lists them too
        {"#fff,#000000", {}},  // a "#" is always read with six characters: "#fff,#0" has no partner
        {"no colours", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReactSvgButtonViewManager::MakeColorExchangeTable(c.text), c.table) << c.text;
    // The source is repeated with a different replacement, and that is refused too.
    EXPECT_THROW(ReactSvgButtonViewManager::MakeColorExchangeTable("#FFFFFF,#000000,#FFFFFF,#111111"),
                 std::invalid_argument);
    // The second colour starts at 8 in a text of 12 characters, so 4 remain where 7 are needed.
    EXPECT_THROW(ReactSvgButtonViewManager::MakeColorExchangeTable("#FFFFFF,#000"), std::invalid_argument);

    // Entries run in order, each on the result of the one before.
    EXPECT_EQ(ReactSvgButtonViewManager::ApplyColorExchange("#111111 #222222 #111111x",
                                                            {{"#111111", "#222222"}, {"#222222", "#333333"}}),
              "#333333 #333333 #333333x");
}

TEST(SvgButtonView, APackageSvgShowsItsRecolouredTextWhileHovered) {
    SvgPackage package;
    TessalHost host(package.Str());
    ASSERT_EQ(host.Show(2, "RCTSvgButtonView", {{"config", Config("ms-appx:///Images/button.svg")}}), "");
    auto normal = Source(host, 2);
    EXPECT_EQ(normal["uriSource"], "ms-appx:///Images/button.svg");
    EXPECT_EQ(normal["status"], "Success");
    EXPECT_EQ(host.Tree(2)["props"]["AutomationProperties.LocalizedControlType"], "icon");

    auto [over, after] = Hover(host, 2);
    // The hover image is made from text rather than from an address, so it has no URI.
    EXPECT_EQ(over["uriSource"], nullptr);
    EXPECT_EQ(over["status"], "Success");
    EXPECT_EQ(over["text"], Recoloured);  // white to black, the blue to white, #ffffff untouched
    EXPECT_EQ(after, normal);
    EXPECT_TRUE(host.Events("topRenderError").empty());

    // A recoloured text that is no SVG gives an empty hover image, and nothing is reported.
    ASSERT_EQ(host.Update(2, {{"config", Config("ms-appx:///Images/button.svg", "#FFFFFF,#\"></")}}), "");
    // The replacement is five characters long, but as JSON text it gains a backslash before its
    // quote and the closing quote at the end. That makes the seven a token needs, so the table is
    // accepted and the result is broken markup.
    EXPECT_EQ(Hover(host, 2).first["status"], "InvalidFormat");
    EXPECT_TRUE(host.Events("topRenderError").empty());

    host.Update(2, {{"invertFlowDirection", true}});
    EXPECT_EQ(host.Tree(2)["props"]["FlowDirection"], "RightToLeft");
}

TEST(SvgButtonView, AFailedLoadReportsAndKeepsThePairBefore) {
    SvgPackage package;
    TessalHost host(package.Str());
    // The cases fail at different steps: reading the config, making the URI, parsing the table or
    // opening the file.
    struct Case {
        const char* what;
        Json config;
        std::string error;  // the start of the RenderError text
    } cases[] = {
        {"no colour table", Config("ms-appx:///Images/button.svg", std::nullopt),
         "The given key 'colorsExchange' was not present"},
        {"a colour twice", Config("ms-appx:///Images/button.svg", "#FFFFFF,#000000,#FFFFFF,#0078D4"),
         "The colour #FFFFFF is exchanged twice."},
        {"no such file", Config("ms-appx:///Images/none.svg"), "The file ms-appx:///Images/none.svg was not found."},
        {"a relative source", Config("Images/button.svg"), UriError("Images/button.svg")},
        {"no source", Json{{"colorsExchange", Exchange}}, "The given key 'source' was not present"},
    };
    int tag = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Raised before use, so the cases run on tags 11 to 15, a fresh view for each with no pair
        // from the case before.
        ++tag;
        ASSERT_EQ(host.Show(tag, "RCTSvgButtonView"), "");
        ASSERT_EQ(host.Update(tag, {{"config", c.config}}), "");  // reported as an event, not to the update
        auto errors = host.Events("topRenderError");
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().first, tag);
        // Finding the text at position 0 means the message starts with it; the rest of the message
        // is left open.
        EXPECT_EQ(errors.back().second.get<std::string>().rfind(c.error, 0), 0u) << errors.back().second;
        auto shown = Source(host, tag);
        EXPECT_EQ(Hover(host, tag), std::make_pair(shown, shown));  // no pair: hovering changes nothing
    }
    // Tag 11 is the case without a colour table, which fails after the normal image was set.
    EXPECT_EQ(Source(host, 11)["uriSource"], "ms-appx:///Images/button.svg");  // the normal image shows

    // A view with a pair keeps it when a later load fails.
    ASSERT_EQ(host.Show(2, "RCTSvgButtonView", {{"config", Config("ms-appx:///Images/button.svg")}}), "");
    ASSERT_EQ(host.Update(2, {{"config", Config("ms-appx:///Images/none.svg")}}), "");
    // The failed load did not reach StorePair, so hovering still brings up the recoloured image of
    // the first config.
    EXPECT_EQ(Hover(host, 2).first["text"], Recoloured);

    // Neither a source of another scheme nor the plain "source" property makes a hover image.
    ASSERT_EQ(host.Show(3, "RCTSvgButtonView", {{"config", Config("ms-appdata:///local/button.svg")}}), "");
    ASSERT_EQ(host.Show(4, "RCTSvgButtonView", {{"source", "ms-appx:///Images/button.svg"}}), "");
    ASSERT_EQ(host.Update(4, {{"source", "not a uri"}}), "");  // ignored
    // Tag 3 has a pair of two equal images and tag 4 has none; on hover they look alike.
    for (int t : {3, 4}) {
        auto shown = Source(host, t);
        EXPECT_NE(shown, nullptr);
        EXPECT_EQ(Hover(host, t), std::make_pair(shown, shown)) << t;
    }
    // Five cases and the missing file on tag 2 make six. Tags 3 and 4 add none, not even for the
    // text that is no URI.
    EXPECT_EQ(host.Events("topRenderError").size(), std::size(cases) + 1);  // and the later failed load
}

TEST(SvgButtonView, AWebSourceDownloadsOffTheUIThreadAndTimesOut) {
    // Clock and loader are declared before the host, so they are in place when it starts and still
    // there while it is torn down.
    Velmo::Testing::ManualClockScope clock;
    InstalledWeb installed;
    auto& web = *installed.web;
    web.Serve("https://cdn.example.com/button.svg", Svg);
    web.Fail("http://down.example.com/button.svg", "The host could not be reached.");
    TessalHost host;
    // Waits until n events have come, since a download's failure is reported from work posted to
    // the UI thread.
    auto errors = [&](std::size_t n) { return host.Harness().WaitForEvents("topRenderError", n); };

    ASSERT_EQ(host.Show(2, "RCTSvgButtonView", {{"config", Config("https://cdn.example.com/button.svg")}}), "");
    EXPECT_EQ(Hover(host, 2).first["text"], Recoloured);

    ASSERT_EQ(host.Show(3, "RCTSvgButtonView", {{"config", Config("http://down.example.com/button.svg")}}), "");
    EXPECT_EQ(errors(1).back().args, Json("The download of http://down.example.com/button.svg failed: "
                                          "The host could not be reached."));
    // Only http and https, in any case, are downloaded; other "http" texts fail as a download.
    ASSERT_EQ(host.Show(4, "RCTSvgButtonView", {{"config", Config("httpx://cdn.example.com/button.svg")}}), "");
    // The four-letter test lets this scheme through to the download branch, so its error carries
    // the download prefix.
    EXPECT_EQ(errors(2).back().args.get<std::string>().rfind("The download of httpx://", 0), 0u);
    // Served under this spelling as well, so the loader finds a body whether or not the URI keeps
    // the capitals.
    web.Serve("HTTPS://cdn.example.com/button.svg", Svg);
    ASSERT_EQ(host.Show(5, "RCTSvgButtonView", {{"config", Config("HTTPS://cdn.example.com/button.svg")}}), "");
    EXPECT_EQ(Hover(host, 5).first["text"], Recoloured);

    // A held download leaves the UI thread free; it fails after 30 seconds on the clock, and its late answer
    // is ignored.
    const std::string slow = "https://slow.example.com/button.svg";
    ASSERT_EQ(host.Show(6, "RCTSvgButtonView", {{"config", Config(slow)}}), "");
    // The pointer enters while the load is open. With no pair stored yet, the normal image stays.
    EXPECT_EQ(host.Input(6, "pointerEnter"), "");
    // One millisecond short of the 30 seconds: still no error from this view, just the two from
    // tags 3 and 4.
    clock->Advance(std::chrono::milliseconds(29999));
    EXPECT_EQ(host.Tree(6)["props"]["Source"]["uriSource"], slow);
    EXPECT_EQ(host.Events("topRenderError").size(), 2u);
    clock->Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(errors(3).back().args, Json("The download of " + slow + " failed: no answer within 30 seconds."));
    web.Held(slow)->SetResult(Svg);
    // The time-out has already settled the load, so the late text stores no pair and hovering
    // shows the normal image.
    EXPECT_EQ(Hover(host, 6).first["uriSource"], slow);

    // An answer in time cancels the time-out.
    const std::string late = "https://late.example.com/button.svg";
    ASSERT_EQ(host.Show(7, "RCTSvgButtonView", {{"config", Config(late)}}), "");
    web.Held(late)->SetResult(Svg);
    EXPECT_EQ(Hover(host, 7).first["text"], Recoloured);
    // Goes past the 30 seconds for tag 7 as well. The error count stays at three, and the pair is
    // still there.
    clock->Advance(std::chrono::seconds(31));
    EXPECT_EQ(Hover(host, 7).first["text"], Recoloured);
    EXPECT_EQ(host.Events("topRenderError").size(), 3u);
}

TEST(SvgButtonView, ADroppedViewTakesItsPairAlong) {
    SvgPackage package;
    TessalHost host(package.Str());
    using Manager = Velmo::Platform::React::TypedViewManager<ReactSvgButtonViewManager, Velmo::Platform::Xaml::Image>;
    // Fetches the manager the host registered under this name; the cast gives null if it is of
    // another type, which the next check catches.
    auto* manager = dynamic_cast<Manager*>(host.Harness().Instance().UI()->ManagerByName("RCTSvgButtonView").get());
    ASSERT_NE(manager, nullptr);
    // This scheme stores its pair inside SetData without reading any text, so no such file has to
    // exist.
    for (int tag : {2, 3}) host.Show(tag, "RCTSvgButtonView", {{"config", Config("ms-appdata:///x.svg")}});
    EXPECT_EQ(manager->Manager().StoredPairsForTesting(), 2u);
    // Dropping the view runs the manager's OnDrop handler, which removes the pair of tag 2 and
    // leaves that of tag 3.
    ASSERT_EQ(host.Send({{"ui", "drop"}, {"tag", 2}}), "");
    EXPECT_EQ(manager->Manager().StoredPairsForTesting(), 1u);
}
