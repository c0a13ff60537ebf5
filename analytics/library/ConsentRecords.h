#pragma once
// The consent records the analytics agent keeps: the consent record, the links to the privacy documents
// and the three processing permissions.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Json.h"

namespace QX::Analytics::Consent {

enum class ProcessingPermissionValue : std::int32_t { Accepted = 0, Rejected = 1, Unknown = 2 };

// "Accepted", "Rejected" or "Unknown".
std::string_view ProcessingPermissionWord(ProcessingPermissionValue value);
// The value a word names, in any letter case; none for any other text (numbers included).
std::optional<ProcessingPermissionValue> ParseProcessingPermission(std::string_view word);

class ProcessingPermissions {
public:
    ProcessingPermissionValue Marketing = ProcessingPermissionValue::Unknown;
    ProcessingPermissionValue Support = ProcessingPermissionValue::Unknown;
    ProcessingPermissionValue ProductEnhancement = ProcessingPermissionValue::Unknown;

    // The words of the values; the setters take a word in any letter case and throw ArgumentException for
    // a text that names no value.
    std::string MarketingString() const { return std::string(ProcessingPermissionWord(Marketing)); }
    std::string SupportString() const { return std::string(ProcessingPermissionWord(Support)); }
    std::string ProductEnhancementString() const { return std::string(ProcessingPermissionWord(ProductEnhancement)); }
    void SetMarketingString(std::string_view word);
    void SetSupportString(std::string_view word);
    void SetProductEnhancementString(std::string_view word);

    // {"marketing":…,"product_enhancement":…,"support":…}
    std::string ToJson() const;
    // Members by name; none when a member is not one of the three words.
    static std::optional<ProcessingPermissions> FromJsonValue(const ::Velmo::Platform::Json& json);
};

class PrivacyDocuments {
public:
    std::optional<std::string> PrivacyDocumentURL;    // "privacyurl"
    std::optional<std::string> WarrantyDocumentURL;   // "warrantyurl"
    std::optional<std::string> TelemetryDocumentURL;  // "telemetryurl"

    // {"privacyurl":…,"telemetryurl":…,"warrantyurl":…}, absent links as null.
    std::string ToJson() const;
    // None for an absent or unreadable text.
    static std::optional<PrivacyDocuments> FromJson(std::optional<std::string_view> text);
    static std::optional<PrivacyDocuments> FromJsonValue(const ::Velmo::Platform::Json& json);
};

class ConsentObject {
public:
    // The timestamp's text form: the UTC time as yyyyMMddTHHmmssZ.
    static constexpr std::string_view DateTimeFormatString = "yyyyMMddTHHmmssZ";

    std::optional<std::string> DeviceSerialNumber;                        // "device_serial_number"
    std::optional<std::chrono::system_clock::time_point> Timestamp;       // "timestamp", UTC
    std::optional<std::string> CountryCode;                               // "country_code"
    bool ProcessData = false;                                             // "process_data"
    bool Managed = false;                                                 // "managed"
    std::optional<std::string> Tenant;                                    // "tenant"
    std::optional<std::string> ConsentSource;                             // "consent_source"
    std::optional<Consent::PrivacyDocuments> PrivacyDocuments;            // "privacy_documents"
    std::optional<Consent::ProcessingPermissions> ProcessingPermissions;  // "processing_permissions"

    // None for an absent text, invalid JSON, a member of the wrong type, a word that is none of the three,
    // or a timestamp not in the format. Members of other names are ignored.
    static std::optional<ConsentObject> FromJson(std::optional<std::string_view> text);

    // The timestamp form, both ways; the reading gives none for any other text.
    static std::string FormatTimestamp(std::chrono::system_clock::time_point utc);
    static std::optional<std::chrono::system_clock::time_point> ParseTimestamp(std::string_view text);
};

}  // namespace QX::Analytics::Consent
