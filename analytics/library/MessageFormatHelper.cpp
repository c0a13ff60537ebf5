/*
 * Builds the protocol's messages by putting the application's name, a marker and an optional body
 * one after another. Each formatter picks its marker and passes it to Join, and the two that take
 * consent objects turn them into JSON first. Nothing is kept between calls.
 */
#include "analytics/library/MessageFormatHelper.h"

#include "analytics/library/ConsentRecords.h"

namespace QX::Analytics {

namespace {
// Copies the parts as they are, with no escaping or checks: "Kaviro", "::SET_CONSENT::" and "{}"
// give "Kaviro::SET_CONSENT::{}". The size is reserved first, so the appends need no further
// allocation.
std::string Join(std::string_view appName, std::string_view marker, std::string_view body = {}) {
    std::string out;
    out.reserve(appName.size() + marker.size() + body.size());
    out += appName;
    out += marker;
    out += body;
    return out;
}
}  // namespace

std::string MessageFormatHelper::FormatConnectAppMessage(std::string_view appName) {
    return Join(appName, ConnectAppMessage);
}
std::string MessageFormatHelper::FormatRegisterDataclassMessage(std::string_view appName,
                                                                std::string_view registrationClass) {
    return Join(appName, RegisterDataclassMessage, registrationClass);
}
std::string MessageFormatHelper::FormatSendEventsMessage(std::string_view appName, std::string_view events) {
    return Join(appName, CollectDataclassMessage, events);
}
std::string MessageFormatHelper::FormatGetConsentMessage(std::string_view appName) {
    return Join(appName, GetConsentMessage);
}
std::string MessageFormatHelper::FormatSetConsentMessage(std::string_view appName,
                                                         const Consent::ProcessingPermissions& permissions) {
    return Join(appName, SetConsentMessage, permissions.ToJson());
}
std::string MessageFormatHelper::FormatGetPrivacyDocumentsMessage(std::string_view appName) {
    return Join(appName, GetDocumentsMessage);
}
std::string MessageFormatHelper::FormatPrivacyDocumentsMessage(
    std::string_view appName, const std::optional<Consent::PrivacyDocuments>& documents) {
    // Absent documents leave the body empty, so the message ends with its marker.
    return Join(appName, PrivacyDocumentsResponse, documents ? documents->ToJson() : std::string());
}

}  // namespace QX::Analytics
