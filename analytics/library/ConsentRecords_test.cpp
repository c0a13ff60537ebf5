// The consent records read from the agent's JSON and written back to it.
#include "analytics/library/ConsentRecords.h"

#include <gtest/gtest.h>

#include "analytics/library/AnalyticsExceptions.h"

namespace QX::Analytics::Consent {
namespace {

using namespace std::chrono;
using V = ProcessingPermissionValue;

// Mixes letter cases, a null link, an absent permission and an unknown member in one record, so
// the tolerant paths are covered along with the plain ones.
TEST(ConsentObject, ReadsEveryMemberAndIgnoresOthers) {
    auto record = ConsentObject::FromJson(R"x({"device_serial_number":"SN1","timestamp":"20211118T153000Z",
        "country_code":"US","process_data":true,"managed":true,"tenant":"t","consent_source":"oobe","extra":[1],
        "privacy_documents":{"privacyurl":"p","warrantyurl":"w","telemetryurl":null},
        "processing_permissions":{"marketing":"accepted","support":"REJECTED"}})x");
    ASSERT_TRUE(record);
    // Comparing an optional with a plain value is false when the optional is empty, so these
    // checks also prove the member was read.
    EXPECT_EQ(record->DeviceSerialNumber, "SN1");
    EXPECT_EQ(record->Timestamp, sys_days(2021y / November / 18) + 15h + 30min);
    EXPECT_EQ(record->CountryCode, "US");
    EXPECT_TRUE(record->ProcessData);
    EXPECT_TRUE(record->Managed);
    EXPECT_EQ(record->Tenant, "t");
    EXPECT_EQ(record->ConsentSource, "oobe");
    ASSERT_TRUE(record->PrivacyDocuments);
    EXPECT_EQ(record->PrivacyDocuments->PrivacyDocumentURL, "p");
    EXPECT_EQ(record->PrivacyDocuments->WarrantyDocumentURL, "w");
    EXPECT_EQ(record->PrivacyDocuments->TelemetryDocumentURL, std::nullopt);
    ASSERT_TRUE(record->ProcessingPermissions);
    EXPECT_EQ(record->ProcessingPermissions->Marketing, V::Accepted);
    EXPECT_EQ(record->ProcessingPermissions->Support, V::Rejected);
    EXPECT_EQ(record->ProcessingPermissions->ProductEnhancement, V::Unknown);

    // An empty object is a valid record with defaults, unlike the empty text in the next test.
    auto empty = ConsentObject::FromJson("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->ProcessData);
    EXPECT_FALSE(empty->Timestamp);
    EXPECT_FALSE(empty->ProcessingPermissions);
}

// Each text breaks one rule in an otherwise readable record, or is no JSON object at all. The
// timestamps cover the wrong layout, a missing Z, month 13, 29 February in a common year, hour 24
// with minute 60, and a letter among the digits.
TEST(ConsentObject, AnythingUnreadableMakesTheWholeRecordNone) {
    const char* texts[] = {
        "",
        "not json",
        "[]",
        R"({"processing_permissions":{"marketing":"yes"}})",
        R"({"processing_permissions":{"marketing":0}})",
        R"({"processing_permissions":{"marketing":"0"}})",
        R"({"processing_permissions":[]})",
        R"({"process_data":"true"})",
        R"({"managed":null})",
        R"({"tenant":5})",
        R"({"privacy_documents":{"privacyurl":1}})",
        R"({"timestamp":"2021-11-18T15:30:00Z"})",
        R"({"timestamp":"20211118T153000"})",
        R"({"timestamp":"20211318T153000Z"})",
        R"({"timestamp":"20210229T153000Z"})",
        R"({"timestamp":"20211118T246000Z"})",
        R"({"timestamp":"2021111aT153000Z"})",
    };
    // The text is streamed into the message so that a failure shows which entry was accepted.
    for (const char* text : texts) EXPECT_FALSE(ConsentObject::FromJson(text)) << text;
    EXPECT_FALSE(ConsentObject::FromJson(std::nullopt));
}

TEST(ConsentObject, TimestampsAreUtcInTheirOneForm) {
    // A leap day near midnight exercises the calendar check and would show any shift into local
    // time as another hour or date. Whole seconds let the value survive the round trip exactly.
    auto t = sys_days(2024y / February / 29) + 23h + 59min + 58s;
    EXPECT_EQ(ConsentObject::FormatTimestamp(t), "20240229T235958Z");
    EXPECT_EQ(ConsentObject::ParseTimestamp("20240229T235958Z"), t);
    EXPECT_EQ(ConsentObject::DateTimeFormatString, "yyyyMMddTHHmmssZ");
}

TEST(ProcessingPermissions, WordsInAnyCaseAndTheirJsonInNameOrder) {
    ProcessingPermissions p;
    // Before any setter runs, the fields hold Unknown, and that is written as a word, not as null.
    EXPECT_EQ(p.ToJson(), R"({"marketing":"Unknown","product_enhancement":"Unknown","support":"Unknown"})");
    p.SetMarketingString("ACCEPTED");
    p.SetProductEnhancementString("rejected");
    p.SetSupportString("Accepted");
    // The setter stores the value and not the text, so "ACCEPTED" comes back in the table's
    // spelling.
    EXPECT_EQ(p.MarketingString(), "Accepted");
    EXPECT_EQ(p.ToJson(), R"({"marketing":"Accepted","product_enhancement":"Rejected","support":"Accepted"})");
    EXPECT_THROW(p.SetSupportString("1"), ArgumentException);
    EXPECT_THROW(p.SetSupportString("Accepted "), ArgumentException);
    // Support was set to Accepted above, which differs from the default, so a reset by the failed
    // calls would show.
    EXPECT_EQ(p.Support, V::Accepted) << "a refused word changes nothing";
}

TEST(PrivacyDocuments, ReadAndWrittenInNameOrder) {
    // The input has its members in another order and leaves one out; the output is sorted and
    // shows the missing link as null.
    auto documents = PrivacyDocuments::FromJson(R"({"warrantyurl":"w","privacyurl":"p"})");
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->ToJson(), R"({"privacyurl":"p","telemetryurl":null,"warrantyurl":"w"})");
    EXPECT_FALSE(PrivacyDocuments::FromJson(""));
    // A link of the wrong kind fails the whole object, while a missing link does not.
    EXPECT_FALSE(PrivacyDocuments::FromJson(R"({"privacyurl":true})"));
}

}  // namespace
}  // namespace QX::Analytics::Consent
