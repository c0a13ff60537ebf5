/*
 * Tests how XML documents load, then how toasts built on them are recorded, traced or refused. The
 * toast tests take their times from a manual clock, the one AddToSchedule compares with. History
 * and identifier check are process-wide, so the fixture clears the history on both sides of a test
 * and removes the check afterwards; the XML tests touch neither and do without it.
 */
#include <gtest/gtest.h>

#include "platform/etw/EventProvider.h"
#include "platform/winrt/DateTimeParse.h"
#include "platform/winrt/ToastNotification.h"
#include "testing/TestSupport.h"

using namespace Velmo::Platform::WinRT;
using Velmo::Platform::DateTimeOffset;
using namespace std::chrono;

namespace {
std::shared_ptr<XmlDocument> Doc(std::string_view xml) {
    auto d = std::make_shared<XmlDocument>();
    d->LoadXml(xml);
    return d;
}

struct ToastFixture : ::testing::Test {
    void SetUp() override { ToastHistory::Clear(); }
    void TearDown() override {
        ToastHistory::Clear();
        // A null function counts as no check, so every non-empty identifier is accepted again.
        ToastNotificationManager::SetApplicationIdCheck(nullptr);
    }
};
}  // namespace

TEST(XmlDocument, RejectsTextThatIsNotOneWellFormedDocument) {
    // In order: nothing at all, no element, an unclosed element, mismatched tags, two roots, text
    // before the root, and a repeated attribute.
    for (const char* text : {"", "plain words", "<toast>", "<a></b>", "<a/><b/>", "words<a/>", "<a x='1' x='2'/>"}) {
        SCOPED_TRACE(text);
        XmlDocument d;
        EXPECT_THROW(d.LoadXml(text), XmlLoadError);
        EXPECT_EQ(d.DocumentElementName(), "");
    }
}

TEST(XmlDocument, ManyAttributesAreCheckedForRepeatsInLinearTime) {
    // 120,000 attributes took minutes when every pair was compared.
    std::string attributes;
    // The names a0 to a119999 are all different; comparing each pair would take about 7.2 billion
    // steps.
    for (int i = 0; i < 120000; ++i) attributes += " a" + std::to_string(i) + "='v'";
    XmlDocument d;
    EXPECT_NO_THROW(d.LoadXml("<toast" + attributes + "><text x='1' y='2'/></toast>"));
    // The repeat is as far as possible from the first a0, so comparing neighbours would not find
    // it.
    EXPECT_THROW(d.LoadXml("<toast" + attributes + " a0='again'/>"), XmlLoadError);
    // The small inner element must be checked in its own right after the large one, again with the
    // repeat not next to its twin.
    EXPECT_THROW(d.LoadXml("<toast" + attributes + "><text x='1' y='2' x='3'/></toast>"), XmlLoadError);
}

TEST(XmlDocument, KeepsTheDocumentAndDoesNotExpandDeclaredEntities) {
    XmlDocument d;
    d.LoadXml(
        "<?xml version=\"1.0\"?><toast launch=\"a&amp;b\"><visual><binding template=\"ToastGeneric\">"
        "<text>Hi</text></binding></visual></toast>");
    EXPECT_EQ(d.DocumentElementName(), "toast");
    // The XML declaration is not given back, while the ampersand stays escaped.
    EXPECT_EQ(d.GetXml(),
              "<toast launch=\"a&amp;b\"><visual><binding template=\"ToastGeneric\"><text>Hi</text>"
              "</binding></visual></toast>");
    EXPECT_THROW(d.LoadXml("<broken"), XmlLoadError);
    EXPECT_EQ(d.DocumentElementName(), "toast");  // a failed load leaves the document as it was

    XmlDocument e;
    e.LoadXml("<!DOCTYPE t [<!ENTITY big 'EXPANDED'>]><t>&big;</t>");
    // Loading such a document is allowed; only the declared text must not appear in the result.
    EXPECT_EQ(e.GetXml().find("EXPANDED"), std::string::npos);
}

TEST_F(ToastFixture, ShownAndScheduledToastsAreRecordedWithTheirOptionsAndTraced) {
    Velmo::Testing::ManualClockScope clock;
    Velmo::Platform::Etw::TraceSession trace;
    // Must come before the toasts, since nothing is traced while the provider is disabled.
    trace.EnableProvider("Velmo-Platform-Toasts");

    ToastNotification toast(Doc("<toast><visual/></toast>"));
    toast.Group("g");
    toast.Tag("t");
    toast.SuppressPopup(true);
    // An offset other than zero shows that the date keeps it on the way to the trace text.
    auto expiry = DateTimeOffset{clock->WallNow() + hours(1), minutes(60)};
    toast.ExpirationTime(expiry);
    ToastNotificationManager::CreateToastNotifier().Show(toast);

    ScheduledToastNotification later(Doc("<toast/>"), DateTimeOffset{clock->WallNow() + minutes(5), minutes(0)});
    later.Tag("s");
    // No check is set here, so this identifier needs no registration.
    ToastNotificationManager::CreateToastNotifier("Other.App_x!App").AddToSchedule(later);

    auto h = ToastHistory::Entries();
    // Stops the test here if a record is missing, as the lines below index both.
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].kind, ToastRecord::Kind::Shown);
    EXPECT_EQ(h[0].applicationId, "");
    EXPECT_EQ(h[0].xml, "<toast><visual/></toast>");
    EXPECT_EQ(h[0].group, "g");
    EXPECT_EQ(h[0].tag, "t");
    EXPECT_TRUE(h[0].suppressPopup);
    EXPECT_EQ(h[0].expirationTime, expiry);
    EXPECT_FALSE(h[0].deliveryTime);
    EXPECT_EQ(h[1].kind, ToastRecord::Kind::Scheduled);
    EXPECT_EQ(h[1].applicationId, "Other.App_x!App");
    EXPECT_EQ(h[1].deliveryTime, later.DeliveryTime());

    auto events = trace.EventsOf("Velmo-Platform-Toasts");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "ToastShown");
    EXPECT_EQ(events[0].payload["tag"], "t");
    EXPECT_EQ(events[0].payload["expirationTime"], RoundTripText(expiry));
    EXPECT_EQ(events[1].name, "ToastScheduled");
    EXPECT_EQ(events[1].payload["deliveryTime"], RoundTripText(later.DeliveryTime()));
}

TEST_F(ToastFixture, RefusedNotifiersAndPastDeliveryTimesShowNothing) {
    Velmo::Testing::ManualClockScope clock;
    // An empty identifier is refused before any check is asked, hence the different exception
    // type.
    EXPECT_THROW(ToastNotificationManager::CreateToastNotifier(""), std::invalid_argument);
    ToastNotificationManager::SetApplicationIdCheck([](std::string_view id) { return id == "Known!App"; });
    EXPECT_THROW(ToastNotificationManager::CreateToastNotifier("Unknown!App"), std::runtime_error);
    EXPECT_NO_THROW(ToastNotificationManager::CreateToastNotifier("Known!App"));

    auto notifier = ToastNotificationManager::CreateToastNotifier();
    // The first time is the boundary: now itself is already too late.
    for (auto when : {clock->WallNow(), clock->WallNow() - seconds(1)}) {
        ScheduledToastNotification past(Doc("<toast/>"), DateTimeOffset{when, minutes(0)});
        EXPECT_THROW(notifier.AddToSchedule(past), std::invalid_argument);
    }
    // The refusal comes before recording, and creating a notifier records nothing by itself.
    EXPECT_TRUE(ToastHistory::Entries().empty());
}
