/*
 * Reads consent records from JSON text and writes permissions and document links back as JSON.
 * Text is parsed to an object first, then each member is looked up by name with its kind checked,
 * and nested objects go to the FromJsonValue of their own class. Readers note a bad member in a
 * local flag, and one bad member makes the whole result none. A missing member is no failure and
 * leaves the field's default.
 */
#include "analytics/library/ConsentRecords.h"

#include <array>

#include <fmt/format.h>

#include "analytics/library/AnalyticsExceptions.h"
#include "platform/core/Text.h"

namespace QX::Analytics::Consent {

using ::Velmo::Platform::Json;
namespace chrono = std::chrono;

namespace {

// A word's index is the number of its enumerator, so Rejected = 1 is kWords[1]. Both conversions
// below rely on this, so the order must follow the enumeration.
constexpr std::array<std::string_view, 3> kWords{"Accepted", "Rejected", "Unknown"};

// Turns the none of ParseProcessingPermission into an exception for the setters. It throws before
// the setter assigns, so a refused word leaves the field as it was.
ProcessingPermissionValue Word(std::string_view word) {
    auto value = ParseProcessingPermission(word);
    if (!value) throw ArgumentException("The text names no processing permission value.");
    return *value;
}

// A member that is absent or null, or of the expected kind; `ok` turns false for any other kind.
const Json* Member(const Json& object, const char* name, bool& ok, bool (Json::*is)() const noexcept) {
    // A null return does not tell absent from wrong kind; for that the caller must look at ok. The
    // flag is never set back to true here, so one flag can serve a run of calls and be checked
    // once at the end.
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    if (!((*it).*is)()) {
        ok = false;
        return nullptr;
    }
    // Points into object, so it is usable only while that object lives unchanged.
    return &*it;
}

std::optional<std::string> TextMember(const Json& object, const char* name, bool& ok) {
    const Json* v = Member(object, name, ok, &Json::is_string);
    return v ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
}

std::optional<Json> ParseObject(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    auto json = ::Velmo::Platform::TryParseJson(*text);
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

// An absent text keeps its key with a null, which TextMember reads back as absent.
Json TextOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The replace handler substitutes a character for invalid UTF-8, where the default handler would
// throw.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string_view ProcessingPermissionWord(ProcessingPermissionValue value) {
    // A negative number becomes a very large index here, so the one bound check covers both ends.
    auto i = static_cast<std::size_t>(value);
    return i < kWords.size() ? kWords[i] : std::string_view();
}

// Compares whole words without trimming, so "Accepted " with a trailing space matches nothing.
std::optional<ProcessingPermissionValue> ParseProcessingPermission(std::string_view word) {
    for (std::size_t i = 0; i < kWords.size(); ++i)
        if (::Velmo::Platform::Text::AsciiLower(word) == ::Velmo::Platform::Text::AsciiLower(kWords[i]))
            return static_cast<ProcessingPermissionValue>(i);
    return std::nullopt;
}

void ProcessingPermissions::SetMarketingString(std::string_view word) { Marketing = Word(word); }
void ProcessingPermissions::SetSupportString(std::string_view word) { Support = Word(word); }
void ProcessingPermissions::SetProductEnhancementString(std::string_view word) { ProductEnhancement = Word(word); }

std::string ProcessingPermissions::ToJson() const {
    return Dump(Json{{"marketing", MarketingString()},
                     {"product_enhancement", ProductEnhancementString()},
                     {"support", SupportString()}});
}

std::optional<ProcessingPermissions> ProcessingPermissions::FromJsonValue(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    // Members that are absent or null keep the default Unknown, so {"marketing":"accepted"} gives
    // Accepted, Unknown, Unknown.
    ProcessingPermissions permissions;
    bool ok = true;
    auto read = [&](const char* name, ProcessingPermissionValue& field) {
        if (auto word = TextMember(json, name, ok)) {
            auto value = ParseProcessingPermission(*word);
            if (value)
                field = *value;
            else
                ok = false;
        }
    };
    read("marketing", permissions.Marketing);
    read("support", permissions.Support);
    read("product_enhancement", permissions.ProductEnhancement);
    if (!ok) return std::nullopt;
    return permissions;
}

std::string PrivacyDocuments::ToJson() const {
    return Dump(Json{{"privacyurl", TextOrNull(PrivacyDocumentURL)},
                     {"telemetryurl", TextOrNull(TelemetryDocumentURL)},
                     {"warrantyurl", TextOrNull(WarrantyDocumentURL)}});
}

std::optional<PrivacyDocuments> PrivacyDocuments::FromJsonValue(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    bool ok = true;
    PrivacyDocuments documents;
    documents.PrivacyDocumentURL = TextMember(json, "privacyurl", ok);
    documents.WarrantyDocumentURL = TextMember(json, "warrantyurl", ok);
    documents.TelemetryDocumentURL = TextMember(json, "telemetryurl", ok);
    if (!ok) return std::nullopt;
    return documents;
}

std::optional<PrivacyDocuments> PrivacyDocuments::FromJson(std::optional<std::string_view> text) {
    auto json = ParseObject(text);
    if (!json) return std::nullopt;
    return FromJsonValue(*json);
}

std::string ConsentObject::FormatTimestamp(chrono::system_clock::time_point utc) {
    // Rounding down rather than towards zero keeps the time of day non-negative before 1970: one
    // second before the epoch gives 19691231T235959Z. Fractions of a second are dropped.
    auto day = chrono::floor<chrono::days>(utc);
    chrono::year_month_day date{day};
    chrono::hh_mm_ss time{chrono::floor<chrono::seconds>(utc - day)};
    return fmt::format("{:04d}{:02d}{:02d}T{:02d}{:02d}{:02d}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count());
}

std::optional<chrono::system_clock::time_point> ConsentObject::ParseTimestamp(std::string_view text) {
    // yyyyMMdd T HHmmss Z, digits exactly where the format has them.
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') return std::nullopt;
    // Takes digits only, so a sign or space fails. The length check above keeps every index in
    // range, and four digits at most cannot overflow an int.
    auto number = [&](std::size_t at, std::size_t count) -> std::optional<int> {
        int n = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    auto year = number(0, 4), month = number(4, 2), day = number(6, 2);
    auto hour = number(9, 2), minute = number(11, 2), second = number(13, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    chrono::year_month_day date{chrono::year(*year), chrono::month(static_cast<unsigned>(*month)),
                                chrono::day(static_cast<unsigned>(*day))};
    // The calendar check refuses month 13 and 29 February 2021, but it accepts year 0, hence the
    // separate test. A leap second written as 60 is refused too.
    if (*year < 1 || !date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return chrono::sys_days(date) + chrono::hours(*hour) + chrono::minutes(*minute) + chrono::seconds(*second);
}

std::optional<ConsentObject> ConsentObject::FromJson(std::optional<std::string_view> text) {
    auto json = ParseObject(text);
    if (!json) return std::nullopt;
    bool ok = true;
    ConsentObject record;
    record.DeviceSerialNumber = TextMember(*json, "device_serial_number", ok);
    if (auto stamp = TextMember(*json, "timestamp", ok)) {
        record.Timestamp = ParseTimestamp(*stamp);
        if (!record.Timestamp) ok = false;
    }
    record.CountryCode = TextMember(*json, "country_code", ok);
    // A boolean member has no null form.
    for (auto [name, field] : {std::pair{"process_data", &record.ProcessData}, std::pair{"managed", &record.Managed}}) {
        // Looked up directly because Member would treat null as absent, while here null must fail
        // the record.
        auto it = json->find(name);
        if (it == json->end()) continue;
        if (!it->is_boolean()) return std::nullopt;
        *field = it->get<bool>();
    }
    record.Tenant = TextMember(*json, "tenant", ok);
    record.ConsentSource = TextMember(*json, "consent_source", ok);
    if (const Json* documents = Member(*json, "privacy_documents", ok, &Json::is_object)) {
        // The name before :: is looked up as a type, so this reaches the class and not the data
        // member of the same name. A none from an object that is present means bad content, so it
        // fails the whole record.
        record.PrivacyDocuments = PrivacyDocuments::FromJsonValue(*documents);
        if (!record.PrivacyDocuments) ok = false;
    }
    if (const Json* permissions = Member(*json, "processing_permissions", ok, &Json::is_object)) {
        record.ProcessingPermissions = ProcessingPermissions::FromJsonValue(*permissions);
        if (!record.ProcessingPermissions) ok = false;
    }
    if (!ok) return std::nullopt;
    return record;
}

}  // namespace QX::Analytics::Consent
