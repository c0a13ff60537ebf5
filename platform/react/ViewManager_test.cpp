/*
 * Drives view managers the way the JavaScript side does, by sending JSON requests through a real
 * bridge and instance and checking the answers and events that come back. A test manager over a
 * button records what its setters receive, a provider registers it, and a host fixture numbers
 * each request and waits for the answer with the same number. Answers and events land in one list
 * in order of arrival, so tests can also check which came first. The value readers and the enum
 * serializer are partly tested directly, without the bridge.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/react/MessageBridge.h"
#include "platform/react/ReactInstance.h"
#include "platform/react/UIManager.h"
#include "platform/react/ViewManager.h"
#include "platform/winrt/AccessibilitySettings.h"
#include "platform/xaml/Controls.h"
#include "platform/xaml/Dialogs.h"

using namespace Velmo::Platform;
using namespace Velmo::Platform::React;

namespace {

// A small manager with one setter of every value type; it records what each setter received.
struct TestButtonManager {
    // Only some setters write here. Size and Color show in the button's own properties, Tri shows
    // as a Checked event, and Fail throws, so a missing entry does not mean that a setter was
    // skipped.
    std::vector<std::string> received;
    // Kept for counting only: a dropped button may already be destroyed, so these pointers must
    // not be followed.
    std::vector<const Xaml::Button*> dropped;
    ViewEvent<Xaml::Button, std::string> Change;
    ViewEvent<Xaml::Button, std::optional<bool>> Checked;
    ViewEvent<Xaml::Button, JSValue> Entered;

    std::shared_ptr<Xaml::Button> CreateView() {
        auto b = std::make_shared<Xaml::Button>();
        // The handler holds a plain pointer to the manager, so the manager must outlive every
        // click on its buttons. The payload is the button's Tag as text, which for a view created
        // with tag 12 is "12".
        b->Click.Add([this](Xaml::UIElement& s, Xaml::RoutedEventArgs&) {
            auto& button = static_cast<Xaml::Button&>(s);
            Change(button, AsString(button.Tag()));
        });
        return b;
    }
    void Title(Xaml::Button& b, std::string v) {
        received.push_back("title=" + v);
        b.Content(v);
    }
    void MaybeText(Xaml::Button&, std::optional<std::string> v) { received.push_back(v ? "text=" + *v : "text=null"); }
    void Flag(Xaml::Button&, bool v) { received.push_back(v ? "flag=true" : "flag=false"); }
    void Size(Xaml::Button& b, double v) { b.FontSize(v); }
    void Index(Xaml::Button&, std::int32_t v) { received.push_back("index=" + std::to_string(v)); }
    // Raises an event from inside a setter, which lets a test see an optional value travel out
    // again: null in the property becomes null in the event's args.
    void Tri(Xaml::Button& b, std::optional<bool> v) { Checked(b, v); }
    void Color(Xaml::Button& b, Xaml::BrushPtr v) { b.Background(std::move(v)); }
    // The two lookups differ on purpose in the tests: a missing "config" throws and fails the
    // property, while a missing "x" inside it reads as null.
    void Menu(Xaml::Button&, JSValueObject v) { received.push_back("menu=" + AsString(MemberOf(v["config"], "x"))); }
    void Items(Xaml::Button&, JSValueArray v) { received.push_back("items=" + std::to_string(v.Size())); }
    void Fail(Xaml::Button&, std::string v) { throw std::runtime_error("bad " + v); }
    void Ping(Xaml::Button& b, const JSValue& args) { Entered(b, args); }
    // A button has a single content slot, so the index is ignored and an added child takes the
    // place of whatever was there.
    void Add(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t) {
        static_cast<Xaml::Button&>(parent).Content(child);
    }
    void RemoveAll(Xaml::FrameworkElement& parent) { static_cast<Xaml::Button&>(parent).Content(nullptr); }
    void RemoveAt(Xaml::FrameworkElement& parent, std::int64_t) { RemoveAll(parent); }
    void Replace(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr&, const Xaml::UIElementPtr& child) {
        static_cast<Xaml::Button&>(parent).Content(child);
    }
    void Drop(Xaml::Button& b) { dropped.push_back(&b); }

    static void Register(ViewManagerBuilder<TestButtonManager, Xaml::Button>& b) {
        // Requests create views by this name; the name given to AddViewManager is separate and
        // appears only as the registration name in the description.
        b.Name("RCTTestView");
        b.Property("title", &TestButtonManager::Title);
        b.Property("text", &TestButtonManager::MaybeText);
        b.Property("flag", &TestButtonManager::Flag);
        b.Property("size", &TestButtonManager::Size);
        b.Property("index", &TestButtonManager::Index);
        b.Property("tri", &TestButtonManager::Tri);
        b.Property("color", &TestButtonManager::Color);
        b.Property("menu", &TestButtonManager::Menu);
        b.Property("items", &TestButtonManager::Items);
        b.Property("fail", &TestButtonManager::Fail);
        b.BubblingEvent("Change", &TestButtonManager::Change);
        b.DirectEvent("Checked", &TestButtonManager::Checked);
        // This form exports the event name exactly as given, without the "top" prefix that the
        // field-based forms add.
        b.DirectEvent(&TestButtonManager::Entered, "PointerEntered", "onEnter");
        b.Command("ping", &TestButtonManager::Ping);
        b.Children(&TestButtonManager::Add, &TestButtonManager::RemoveAll, &TestButtonManager::RemoveAt,
                   &TestButtonManager::Replace);
        b.OnDrop(&TestButtonManager::Drop);
    }
};

struct Provider : IReactPackageProvider {
    void CreatePackage(IReactPackageBuilder& b) override {
        AddViewManager<TestButtonManager, Xaml::Button>(b, "TestButtonManager");
        AddViewManager<TestButtonManager, Xaml::Button>(b, "TestButtonManager");  // the first one keeps it
        b.AddEnumSerializer(EnumSerializer{"Test+Radius", {{"All", 0}, {"TopLeft", 1}, {"BottomLeft", 3}}});
    }
    std::string ClassName() const override { return "Test.ReactPackageProvider"; }
};

// The JavaScript side: the bridge's lines, in order.
struct Host {
    // Guards the lines and the request counter, which the bridge's callback and the test both
    // reach.
    std::mutex m;
    std::condition_variable cv;
    std::vector<Json> lines;
    std::int64_t next = 1;
    // The callback uses the mutex, condition variable and list above, so they must be declared
    // before the bridge. The instance comes after it because its event sink is made from the
    // bridge.
    MessageBridge bridge{[this](const std::string& l) {
        std::lock_guard lock(m);
        lines.push_back(ParseJson(l));
        cv.notify_all();
    }};
    ReactInstance instance{{}, {std::make_shared<Provider>()}, bridge.MakeEventSink()};
    Host() {
        instance.Load();
        bridge.Attach(&instance);
    }
    // Detaches first, since members are destroyed only after this body runs and the bridge would
    // otherwise keep a pointer to an instance that is going away.
    ~Host() { bridge.Attach(nullptr); }
    // Sends the request and returns its answer.
    Json Send(Json request) {
        std::int64_t id;
        {
            // The lock ends before the request is handed over: the callback takes the same mutex,
            // and a line delivered on this thread would otherwise lock it twice.
            std::lock_guard lock(m);
            id = next++;
        }
        request["id"] = id;
        bridge.HandleLine(request.dump());
        std::unique_lock lock(m);
        Json found;
        // The condition is tested before the first wait, so an answer that arrived during
        // HandleLine is found at once. The comma expression stores the line and then yields true.
        // After ten seconds without an answer the result is a null value.
        cv.wait_for(lock, std::chrono::seconds(10), [&] {
            for (auto& l : lines)
                if (l.contains("id") && l["id"] == id) return found = l, true;
            return false;
        });
        return found;
    }
    std::vector<Json> Events() {
        std::lock_guard lock(m);
        std::vector<Json> out;
        for (auto& l : lines)
            if (l.contains("event")) out.push_back(l);
        return out;
    }
};

}  // namespace

TEST(JSValueReader, ReadsByTheHostsRules) {
    Json v = Json::parse(R"({"a":{"b":1},"n":null,"arr":[1,2]})");
    JSValueObject o(v);
    // Indexing insists on the key, whereas MemberOf gives null both for a missing key and for a
    // value that is no object.
    EXPECT_THROW(o["missing"], KeyNotFoundError);
    EXPECT_TRUE(MemberOf(o["a"], "zzz").is_null());
    EXPECT_TRUE(MemberOf(Json(5), "b").is_null());
    struct Row {
        Json value;
        std::string text;
        bool boolean;
        std::int64_t integer;
    };
    // Some rows are easy to get wrong: the text "42" is false as a boolean although "yes" and "on"
    // are true, -7.9 is cut toward zero to -7, numeric text is not parsed as an integer, and a
    // filled array is true while an object is false.
    const std::vector<Row> rows = {
        {nullptr, "null", false, 0},     {true, "true", true, 1}, {2.5, "2.5", true, 2}, {-7.9, "-7.9", true, -7},
        {"yes", "yes", true, 0},         {"42", "42", false, 42}, {"on", "on", true, 0}, {Json::object(), "", false, 0},
        {Json::array({1}), "", true, 0}, {3.0, "3", true, 3},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(AsString(r.value), r.text) << r.value.dump();
        EXPECT_EQ(AsBoolean(r.value), r.boolean) << r.value.dump();
        EXPECT_EQ(AsInt64(r.value), r.integer) << r.value.dump();
    }
    EXPECT_EQ(AsArray(Json("x")).size(), 0u);
    EXPECT_EQ(AsArray(v["arr"]).size(), 2u);
}

TEST(ViewManagers, PropsApplyInOrderAndEachFailureIsReported) {
    Host host;
    auto answer = host.Send({{"ui", "create"},
                             {"tag", 5},
                             {"view", "RCTTestView"},
                             {"props",
                              {{"fail", "one"},
                               {"title", "Hi"},
                               {"flag", "y"},
                               {"size", 18},
                               {"index", 3.9},
                               {"color", 0xFF00FF7F},
                               {"items", "not an array"},
                               {"text", nullptr},
                               {"menu", Json::object()},
                               {"unknownProp", 1}}}});
    // The first property fails and the later ones still apply, so the answer carries an error
    // although the view was created and updated.
    EXPECT_EQ(answer["error"], "fail: bad one; menu: The given key 'config' was not present in the dictionary.");
    // A reference into the manager, not a copy, so entries from later updates show up in it. The
    // cast relies on the provider having registered exactly this manager and control type.
    auto& received = std::static_pointer_cast<TypedViewManager<TestButtonManager, Xaml::Button>>(
                         host.instance.UI()->ManagerByName("RCTTestView"))
                         ->Manager()
                         .received;
    // Title comes before flag, so the props kept the order in which they were written rather than
    // being sorted. On the way "y" became true, 3.9 became 3 and text in place of an array became
    // an empty array.
    EXPECT_EQ(received, (std::vector<std::string>{"title=Hi", "flag=true", "index=3", "items=0", "text=null"}));
    host.Send({{"ui", "update"}, {"tag", 5}, {"props", {{"menu", {{"config", {{"x", 2.0}}}}}}}});
    EXPECT_EQ(received.back(), "menu=2");
    auto tree = host.Send({{"ui", "tree"}, {"tag", 5}})["result"];
    EXPECT_EQ(tree["type"], "Button");
    EXPECT_EQ(tree["tag"], 5);
    EXPECT_EQ(tree["content"], "Hi");
    EXPECT_EQ(tree["props"]["FontSize"], 18);
    EXPECT_EQ(tree["props"]["Background"], "#FF00FF7F");
    EXPECT_EQ(tree["props"]["Tag"], 5);
    EXPECT_EQ(tree["automation"]["controlType"], "Button");

    // Null is the type's default; a negative colour is taken modulo 2^32.
    EXPECT_FALSE(
        host.Send({{"ui", "update"},
                   {"tag", 5},
                   {"props", {{"title", nullptr}, {"flag", nullptr}, {"index", nullptr}, {"color", -16711808}}}})
            .contains("error"));
    tree = host.Send({{"ui", "tree"}, {"tag", 5}})["result"];
    EXPECT_EQ(tree["content"], "");
    // -16711808 plus 4294967296 is 4278255488, which is 0xFF00FF80.
    EXPECT_EQ(tree["props"]["Background"], "#FF00FF80");
    EXPECT_FALSE(host.Send({{"ui", "update"}, {"tag", 5}, {"props", {{"color", nullptr}}}}).contains("error"));
    EXPECT_TRUE(host.Send({{"ui", "tree"}, {"tag", 5}})["result"]["props"]["Background"].is_null());
    EXPECT_EQ(host.Send({{"ui", "update"}, {"tag", 5}, {"props", {{"color", "red"}}}})["error"],
              "color: A colour must be a processed colour number.");
    // 3e10 fits in 64 bits but exceeds 2147483647, so the range check refuses it; the message
    // prints it without an exponent.
    EXPECT_EQ(host.Send({{"ui", "update"}, {"tag", 5}, {"props", {{"index", 3e10}}}})["error"],
              "index: The value 30000000000 is outside the range of a 32-bit integer.");
}

TEST(ViewManagers, DescribesRegistrationsAndSerializers) {
    Host host;
    auto managers = host.Send({{"viewManagers", true}})["result"];
    // The provider adds the manager twice under one registration name, yet a single entry remains.
    ASSERT_EQ(managers.size(), 1u);
    const auto& m = managers[0];
    EXPECT_EQ(m["name"], "RCTTestView");
    EXPECT_EQ(m["registrationName"], "TestButtonManager");
    EXPECT_EQ(m["provider"], "Test.ReactPackageProvider");
    EXPECT_EQ(m["props"]["title"], "string");
    EXPECT_EQ(m["props"]["tri"], "boolean");
    EXPECT_EQ(m["props"]["color"], "Color");
    EXPECT_EQ(m["props"]["menu"], "Map");
    EXPECT_EQ(m["commands"]["ping"], 0);
    // Comparing dumped text also fixes the order of the keys, which a comparison by member would
    // not.
    EXPECT_EQ(DumpJs(m["events"]["topChange"]),
              R"({"phasedRegistrationNames":{"bubbled":"onChange","captured":"onChangeCapture"}})");
    EXPECT_EQ(DumpJs(m["events"]["topChecked"]), R"({"registrationName":"onChecked"})");
    EXPECT_EQ(DumpJs(m["events"]["PointerEntered"]), R"({"registrationName":"onEnter"})");
    auto serializers = host.instance.ValueSerializers();
    // One registered enum yields two entries, a reader followed by a writer.
    ASSERT_EQ(serializers.size(), 2u);
    EXPECT_EQ(serializers[0]["kind"], "reader");
    EXPECT_EQ(serializers[1]["kind"], "writer");
    EnumSerializer radius{"Test+Radius", {{"All", 0}, {"TopLeft", 1}, {"BottomLeft", 3}}};
    // The lookup goes by value, not by position: BottomLeft is third in the list but has the value
    // 3.
    EXPECT_EQ(radius.Read(3), "BottomLeft");
    EXPECT_EQ(radius.Write("TopLeft"), 1);
}

TEST(UIManager, EventsOfAnInputArriveBeforeItsAnswerWithTheViewsTag) {
    Host host;
    host.Send({{"ui", "create"}, {"tag", 12}, {"view", "RCTTestView"}});
    ASSERT_FALSE(host.Send({{"ui", "addChild"}, {"parent", 1}, {"tag", 12}, {"index", 0}}).contains("error"));
    auto answer = host.Send({{"ui", "input"}, {"tag", 12}, {"action", "click"}});
    EXPECT_TRUE(answer["result"].is_null());
    host.Send({{"ui", "update"}, {"tag", 12}, {"props", {{"tri", nullptr}}}});
    host.Send({{"ui", "command"}, {"tag", 12}, {"command", "ping"}, {"args", {1, 2}}});
    std::vector<std::string> lines;
    {
        // Copies the lines under the lock, because the callback may append to the same list.
        std::lock_guard lock(host.m);
        for (auto& l : host.lines) lines.push_back(DumpJs(l));
    }
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], R"({"event":"topChange","emitter":"RCTEventEmitter","tag":12,"args":"12"})");
    EXPECT_EQ(lines[3], R"({"id":3,"result":null})");
    EXPECT_EQ(lines[4], R"({"event":"topChecked","emitter":"RCTEventEmitter","tag":12,"args":null})");
    EXPECT_EQ(lines[6], R"({"event":"PointerEntered","emitter":"RCTEventEmitter","tag":12,"args":[1,2]})");
    EXPECT_EQ(host.Send({{"ui", "command"}, {"tag", 12}, {"command", "nope"}})["error"],
              "RCTTestView has no command nope.");
    EXPECT_EQ(host.Send({{"ui", "input"}, {"tag", 12}, {"action", "toggle"}})["error"], "A Button cannot be toggled.");
    EXPECT_EQ(host.Send({{"ui", "input"}, {"tag", 99}, {"action", "click"}})["error"], "No view has the tag 99.");
}

TEST(UIManager, ChildOperationsTrackTheTreeAndDropTakesTheSubtree) {
    Host host;
    for (int tag : {2, 3, 4}) host.Send({{"ui", "create"}, {"tag", tag}, {"view", "RCTTestView"}});
    host.Send({{"ui", "addChild"}, {"parent", 1}, {"tag", 2}});
    host.Send({{"ui", "addChild"}, {"parent", 2}, {"tag", 3}, {"index", 0}});
    // Without a tag the tree starts at the root. The root lists its views as children, while a
    // button shows its one child under content.
    EXPECT_EQ(host.Send({{"ui", "tree"}})["result"]["children"][0]["content"]["tag"], 3);
    // A view has one parent at a time, so it must be removed or replaced there before it can be
    // added elsewhere.
    EXPECT_EQ(host.Send({{"ui", "addChild"}, {"parent", 4}, {"tag", 3}})["error"],
              "The view 3 already has a parent (2).");
    // View 4 takes the slot in view 2, and view 3 loses its parent but stays alive under its tag.
    host.Send({{"ui", "replaceChild"}, {"parent", 2}, {"old", 3}, {"tag", 4}});
    EXPECT_EQ(host.Send({{"ui", "tree"}, {"tag", 2}})["result"]["content"]["tag"], 4);
    EXPECT_EQ(host.Send({{"ui", "create"}, {"tag", 4}, {"view", "RCTTestView"}})["error"], "The tag 4 is in use.");
    EXPECT_EQ(host.Send({{"ui", "create"}, {"tag", 7}, {"view", "RCTNope"}})["error"], "Unknown view: RCTNope.");

    auto ui = host.instance.UI();
    auto manager =
        std::static_pointer_cast<TypedViewManager<TestButtonManager, Xaml::Button>>(ui->ManagerByName("RCTTestView"));
    ASSERT_FALSE(host.Send({{"ui", "drop"}, {"tag", 2}}).contains("error"));
    // Two drops are reported, one for view 2 and one for view 4 inside it.
    EXPECT_EQ(manager->Manager().dropped.size(), 2u);
    EXPECT_EQ(ui->ViewOf(2), nullptr);
    EXPECT_EQ(ui->ViewOf(4), nullptr);  // the subtree goes with it
    EXPECT_NE(ui->ViewOf(3), nullptr);  // replaced before: no longer in it
    EXPECT_EQ(host.Send({{"ui", "tree"}})["result"]["children"].size(), 0u);
    host.instance.Reload();  // a reload drops every view
    // View 3 had no parent, so this third drop shows that a reload also reaches views outside the
    // root's tree.
    EXPECT_EQ(manager->Manager().dropped.size(), 3u);
    EXPECT_EQ(host.Send({{"ui", "tree"}, {"tag", 3}})["error"], "No view has the tag 3.");
    EXPECT_EQ(host.Send({{"ui", "frobnicate"}})["error"], "Unknown ui request: frobnicate.");
}

TEST(UIManager, DialogsAreListedTakeInputByNameAndReportOpeningAndClosing) {
    Host host;
    auto dialog = std::make_shared<Xaml::ContentDialog>();
    auto close = std::make_shared<Xaml::Button>();
    close->Name("close_button");
    close->Click.Add([dialog](Xaml::UIElement&, Xaml::RoutedEventArgs&) { dialog->Hide(); });
    dialog->Content(close);
    Velmo::Platform::WinRT::AsyncOperationPtr<Xaml::ContentDialogResult> shown;
    // Shows the dialog on the UI thread and waits for that call to return, so the operation is set
    // before the test goes on; the dialog itself stays open.
    host.instance.Settings().UIDispatcher->RunSync([&] { shown = dialog->ShowAsync(); });
    auto ref = static_cast<std::int64_t>(dialog->Ref());

    auto list = host.Send({{"ui", "dialogs"}});
    ASSERT_EQ(list["result"].size(), 1u) << list.dump();
    EXPECT_EQ(list["result"][0]["dialog"], ref);
    EXPECT_EQ(list["result"][0]["type"], "ContentDialog");
    EXPECT_EQ(list["result"][0]["tree"]["content"]["name"], "close_button");
    // An unknown dialog and an unknown element name must both be refused, and neither may close
    // the dialog, since the real click below still needs it open.
    EXPECT_NE(host.Send({{"ui", "input"}, {"dialog", ref + 1000}, {"action", "click"}})["error"], nullptr);
    EXPECT_NE(host.Send({{"ui", "input"}, {"dialog", ref}, {"name", "nothing"}, {"action", "click"}})["error"],
              nullptr);
    auto closed = host.Send({{"ui", "input"}, {"dialog", ref}, {"name", "close_button"}, {"action", "click"}});
    EXPECT_TRUE(closed.contains("result")) << closed.dump();
    // Closing through Hide rather than through a dialog button gives None, which the closing event
    // reports as 0.
    EXPECT_EQ(shown->GetResults(), Xaml::ContentDialogResult::None);
    EXPECT_EQ(host.Send({{"ui", "dialogs"}})["result"], Json::array());
    auto events = host.Events();  // the closing came before the input's answer
    // Just the opening and the closing: the button was not created by a view manager, so its click
    // sends no view event.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].dump(), Json({{"event", "dialogOpened"},
                                      {"emitter", "XamlDialogHost"},
                                      {"args", {{"dialog", ref}, {"type", "ContentDialog"}}}})
                                    .dump());
    EXPECT_EQ(events[1]["event"], "dialogClosed");
    EXPECT_EQ(events[1]["args"]["result"], 0);
}

TEST(UIManager, HighContrastIsSwitchedByScheme) {
    Host host;
    // A separate settings object sees what the request changed, so the scheme is shared state and
    // not a part of one instance.
    WinRT::AccessibilitySettings settings;
    EXPECT_TRUE(host.Send({{"ui", "highContrast"}, {"scheme", "High Contrast White"}}).contains("result"));
    EXPECT_EQ(settings.HighContrastScheme(), "High Contrast White");
    EXPECT_TRUE(host.Send({{"ui", "highContrast"}, {"scheme", nullptr}}).contains("result"));
    EXPECT_FALSE(settings.HighContrast());
    // Null is a valid scheme meaning off, but a number or a missing member is an error.
    EXPECT_TRUE(host.Send({{"ui", "highContrast"}, {"scheme", 3}}).contains("error"));
    EXPECT_TRUE(host.Send({{"ui", "highContrast"}}).contains("error"));
    // The scheme outlives this test's host, so it is reset here to keep it from leaking into other
    // tests.
    WinRT::AccessibilitySettings::ResetForTesting();
}
