/*
 * Calls the toast module by method name with JSON arguments, as the JavaScript would, then reads
 * what reached the platform from the toast history. That history and the application-identifier
 * check are process-wide, so the fixture resets both and the tests don't see each other's toasts.
 * Due times are counted from a manual clock, which keeps "in the future" independent of the
 * machine's time. The last test builds its own host around a recording manager and expects the
 * platform's history to stay empty.
 */
#include <gtest/gtest.h>

#include "framework/toast/ToastModule.h"
#include "platform/winrt/DateTimeParse.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"

using namespace QX::AppFramework::Toast;
using ::Velmo::Platform::DateTimeOffset;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::WinRT::RoundTripText;
using ::Velmo::Platform::WinRT::ToastHistory;
using ::Velmo::Platform::WinRT::ToastNotificationManager;
using ::Velmo::Platform::WinRT::ToastRecord;
using namespace std::chrono;

namespace {
constexpr const char* Xml =
    "<toast><visual><binding template=\"ToastGeneric\"><text>Update ready</text></binding></visual></toast>";

// Members are built in the order they are declared, so the clock and the culture are in place
// before the host loads the module, and they outlast it on the way down.
struct ToastModuleTest : ::testing::Test {
    // Runs after the members are built, so each test starts with an empty history even if loading
    // the host had left something there.
    ToastModuleTest() { ToastHistory::Clear(); }
    ~ToastModuleTest() override {
        ToastHistory::Clear();
        // A test may install a check that refuses identifiers; without this reset it would stay in
        // force for the tests that follow.
        ToastNotificationManager::SetApplicationIdCheck(nullptr);
    }
    // The clock's time plus m, written with an offset of +01:00; a negative m gives a time in the
    // past. The schedule test compares this text as a whole, so the offset has to survive the trip
    // through the module, not just the instant.
    std::string In(minutes m) { return RoundTripText(DateTimeOffset{clock->WallNow() + m, minutes(60)}); }

    ::Velmo::Testing::ManualClockScope clock;
    ::Velmo::Testing::EnvVar culture{"LC_ALL", "en_US.UTF-8"};
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};
};
}  // namespace

TEST_F(ToastModuleTest, ShowToastHandsTheToastWithItsOptionsToTheNotifier) {
    auto answer = host.Call("ToastModule", "showToast",
                            {Xml,
                             {{"ExpirationTime", "2031-05-04T10:00:00+02:00"},
                              {"Group", "updates"},
                              {"Tag", "t1"},
                              {"SuppressPopup", true}},
                             ""});
    ASSERT_TRUE(answer.ok()) << *answer.error;
    // A promise without a value answers null, so success is told by the absence of an error.
    EXPECT_TRUE(answer.result->is_null());
    auto h = ToastHistory::Entries();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].kind, ToastRecord::Kind::Shown);
    // An empty appName means the application's own notifier, which the history records as an empty
    // identifier.
    EXPECT_EQ(h[0].applicationId, "");
    EXPECT_EQ(h[0].xml, Xml);
    EXPECT_EQ(h[0].group, "updates");
    EXPECT_EQ(h[0].tag, "t1");
    EXPECT_TRUE(h[0].suppressPopup);
    ASSERT_TRUE(h[0].expirationTime);
    // The option had no fraction of a second; the round-trip form writes seven digits and keeps
    // the +02:00 it was given instead of converting to UTC.
    EXPECT_EQ(RoundTripText(*h[0].expirationTime), "2031-05-04T10:00:00.0000000+02:00");
}

TEST_F(ToastModuleTest, OptionsMayBeAbsentOrWrittenInOtherForms) {
    ASSERT_TRUE(host.Call("ToastModule", "showToast", {Xml, Json::object(), ""}).ok());
    // An empty expiration time and a null group count as absent: both calls must leave the same
    // defaults as the empty options object before them.
    ASSERT_TRUE(host.Call("ToastModule", "showToast", {Xml, {{"ExpirationTime", ""}, {"Group", nullptr}}, ""}).ok());
    // Loosely typed values are converted, not refused: the date is read month first, so 5/4 is 4
    // May, and the flag may be a text in any case with blanks around it.
    ASSERT_TRUE(host.Call("ToastModule", "showToast",
                          {Xml,
                           {{"ExpirationTime", "5/4/2031 10:00:00 AM +02:00"},
                            {"Group", 7},
                            {"Tag", false},
                            {"SuppressPopup", " TRUE "}},
                           ""})
                    .ok());
    auto h = ToastHistory::Entries();
    ASSERT_EQ(h.size(), 3u);
    for (std::size_t i : {0u, 1u}) {
        EXPECT_EQ(h[i].group, "");
        EXPECT_EQ(h[i].tag, "");
        EXPECT_FALSE(h[i].expirationTime);
        EXPECT_FALSE(h[i].suppressPopup);  // with a pop-up
    }
    EXPECT_EQ(h[2].group, "7");
    // A flag given where a text is expected becomes "False" with a capital, not the JSON spelling
    // "false".
    EXPECT_EQ(h[2].tag, "False");
    EXPECT_TRUE(h[2].suppressPopup);
    EXPECT_EQ(RoundTripText(*h[2].expirationTime), "2031-05-04T10:00:00.0000000+02:00");
}

TEST_F(ToastModuleTest, AnApplicationIdentifierSelectsThatApplicationsNotifier) {
    // Accepts exactly one identifier, so the same check lets the first two calls through and
    // refuses the third.
    ToastNotificationManager::SetApplicationIdCheck([](std::string_view id) { return id == "Other.App_abc!App"; });
    ASSERT_TRUE(host.Call("ToastModule", "showToast", {Xml, Json::object(), "Other.App_abc!App"}).ok());
    ASSERT_TRUE(
        host.Call("ToastModule", "addToastToSchedule", {Xml, Json::object(), In(minutes(5)), "Other.App_abc!App"})
            .ok());
    auto refused = host.Call("ToastModule", "showToast", {Xml, Json::object(), "Unknown!App"});
    ASSERT_TRUE(refused.error);
    // rfind with position 0 matches only at the start of the text. What follows the prefix is the
    // platform's own wording and is left open here.
    EXPECT_EQ(refused.error->rfind("ToastModule.ShowToast error: ", 0), 0u) << *refused.error;
    auto h = ToastHistory::Entries();
    // Two entries from three calls: the refused toast left no record.
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].applicationId, "Other.App_abc!App");
    EXPECT_EQ(h[1].applicationId, "Other.App_abc!App");
}

TEST_F(ToastModuleTest, AddToastToScheduleSchedulesForTheDueTime) {
    // Kept in a variable because the same text is both the argument and the expected delivery
    // time.
    std::string due = In(minutes(30));
    ASSERT_TRUE(host.Call("ToastModule", "addToastToSchedule", {Xml, {{"Tag", "later"}}, due, ""}).ok());
    auto h = ToastHistory::Entries();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].kind, ToastRecord::Kind::Scheduled);
    EXPECT_EQ(h[0].tag, "later");
    ASSERT_TRUE(h[0].deliveryTime);
    EXPECT_EQ(RoundTripText(*h[0].deliveryTime), due);
}

TEST_F(ToastModuleTest, FailuresRejectWithThePrefixAndShowNothing) {
    // Each row must fail for one reason only, so its other arguments are valid. Rows for both
    // methods share the table, and the method name picks the prefix.
    struct Case {
        const char* method;
        Json args;
        const char* message;  // after the prefix; empty: any
    } cases[] = {
        {"showToast", {"<toast><visual></toast>", Json::object(), ""}, "The text is not well-formed XML: "},
        {"showToast", {"", Json::object(), ""}, "The text is not well-formed XML: "},
        {"showToast",
         {Xml, {{"ExpirationTime", "tomorrow"}}, ""},
         "The text is not a date and time in a recognised form."},
        {"showToast", {Xml, {{"SuppressPopup", "yes"}}, ""}, "The option \"SuppressPopup\" must be a flag."},
        {"showToast", {Xml, {{"Group", Json::array()}}, ""}, "The option \"Group\" must be a text."},
        {"showToast", {Xml, Json::object()}, "Argument 2 is missing."},
        {"addToastToSchedule", {Xml, Json::object(), "", ""}, "The text is empty; a date and time was expected."},
        {"addToastToSchedule", {"<toast", Json::object(), In(minutes(5)), ""}, "The text is not well-formed XML: "},
        {"addToastToSchedule",
         {Xml, Json::object(), In(minutes(-5)), ""},
         "The delivery time of a scheduled toast must lie in the future."},
        {"addToastToSchedule",
         {Xml, {{"ExpirationTime", "soon"}}, In(minutes(5)), ""},
         "The text is not a date and time in a recognised form."},
    };
    // No row may leave a toast behind, including those whose XML is good and whose options or due
    // time fail; the history is therefore checked once, after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        auto answer = host.Call("ToastModule", c.method, c.args);
        ASSERT_TRUE(answer.error);
        std::string prefix = std::string(c.method) == "showToast" ? "ToastModule.ShowToast error: "
                                                                  : "ToastModule.AddToastToSchedule error: ";
        // Compares only the beginning, so a row can stop at "not well-formed XML: " and leave the
        // parser's detail open. Arguments are counted from 0, which is why leaving out the third
        // one reports "Argument 2".
        EXPECT_EQ(answer.error->rfind(prefix + c.message, 0), 0u) << *answer.error;
    }
    EXPECT_TRUE(ToastHistory::Entries().empty());
}

namespace {
// Writes each call down as text instead of showing anything. The identifier is appended only by
// the overloads that take one, so "Show:a" and "Show:b:X!App" also tell which overload the module
// chose.
struct RecordingManager : IToastNotificationManager {
    void Show(const ::Velmo::Platform::WinRT::ToastNotification& t) override { calls.push_back("Show:" + t.Tag()); }
    void Show(const ::Velmo::Platform::WinRT::ToastNotification& t, const std::string& app) override {
        calls.push_back("Show:" + t.Tag() + ":" + app);
    }
    void AddToSchedule(const ::Velmo::Platform::WinRT::ScheduledToastNotification& t) override {
        calls.push_back("AddToSchedule:" + t.Tag());
    }
    void AddToSchedule(const ::Velmo::Platform::WinRT::ScheduledToastNotification& t, const std::string& app) override {
        calls.push_back("AddToSchedule:" + t.Tag() + ":" + app);
    }
    std::vector<std::string> calls;
};
}  // namespace

TEST_F(ToastModuleTest, AGivenManagerTakesThePlaceOfThePlatform) {
    // Shared between the test, the provider's lambdas and the module, so the calls can still be
    // read here whichever of them lives longest.
    auto manager = std::make_shared<RecordingManager>();
    ::Velmo::Testing::HostHarness own({std::make_shared<QX::AppFramework::Common::PackageProvider>(
        "P", [manager](::Velmo::Platform::React::IReactPackageBuilder& b) {
            // The provider is put together by hand because MakeReactPackageProvider takes no
            // manager to pass on.
            b.AddModule("ToastModule",
                        [manager](::Velmo::Platform::React::IReactModuleBuilder& mb) -> std::shared_ptr<void> {
                            auto m = std::make_shared<ToastModule>(manager);
                            // Binds the module instance to the host's builder, so that Register
                            // adds the methods to this very object. Returning it as a shared
                            // pointer to void hands the host a share in its ownership.
                            QX::AppFramework::Common::ModuleBuilder<ToastModule> builder(mb, m);
                            ToastModule::Register(builder);
                            return m;
                        });
        })});
    ASSERT_TRUE(own.Call("ToastModule", "showToast", {Xml, {{"Tag", "a"}}, ""}).ok());
    ASSERT_TRUE(own.Call("ToastModule", "showToast", {Xml, {{"Tag", "b"}}, "X!App"}).ok());
    ASSERT_TRUE(own.Call("ToastModule", "addToastToSchedule", {Xml, {{"Tag", "c"}}, In(minutes(1)), "X!App"}).ok());
    // The order matters as well: each call is answered before the next one is made.
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"Show:a", "Show:b:X!App", "AddToSchedule:c:X!App"}));
    EXPECT_TRUE(ToastHistory::Entries().empty());
}
