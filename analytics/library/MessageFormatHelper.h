#pragma once
// The texts of the agent protocol: each message is the application's name, a marker and, for some markers,
// a JSON body; each reply carries a marker or "ErrorCode :" and an error name.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace QX::Analytics::Consent {
class ProcessingPermissions;
class PrivacyDocuments;
}  // namespace QX::Analytics::Consent

namespace QX::Analytics {

class MessageFormatHelper {
public:
    static constexpr std::string_view ConnectAppMessage = "::CONNECT_APP::";
    static constexpr std::string_view RegisterDataclassMessage = "::REGISTER_DATACLASS::";
    static constexpr std::string_view CollectDataclassMessage = "::COLLECT_DATACLASS::";
    static constexpr std::string_view GetConsentMessage = "::GET_CONSENT::";
    static constexpr std::string_view SetConsentMessage = "::SET_CONSENT::";
    static constexpr std::string_view GetDocumentsMessage = "::GET_PRIVACY_DOCUMENTS::";
    static constexpr std::string_view AckResponse = "::ACK::";
    static constexpr std::string_view SuccessResponse = "::SUCCESS::";
    static constexpr std::string_view ConsentRecordResponse = "::CONSENT_RECORD::";
    static constexpr std::string_view PrivacyDocumentsResponse = "::PRIVACY_DOCUMENTS::";
    static constexpr std::string_view ErrorResponse = "ErrorCode :";

    // The markers whose presence anywhere in a reply makes it a success.
    static constexpr std::array<std::string_view, 4> SuccessMarkers() {
        return {AckResponse, SuccessResponse, ConsentRecordResponse, PrivacyDocumentsResponse};
    }

    static std::string FormatConnectAppMessage(std::string_view appName);
    static std::string FormatRegisterDataclassMessage(std::string_view appName, std::string_view registrationClass);
    static std::string FormatSendEventsMessage(std::string_view appName, std::string_view events);
    static std::string FormatGetConsentMessage(std::string_view appName);
    static std::string FormatSetConsentMessage(std::string_view appName,
                                               const Consent::ProcessingPermissions& permissions);
    static std::string FormatGetPrivacyDocumentsMessage(std::string_view appName);
    // The agent's reply form: app name + "::PRIVACY_DOCUMENTS::" + the documents' JSON ("" without documents).
    static std::string FormatPrivacyDocumentsMessage(std::string_view appName,
                                                     const std::optional<Consent::PrivacyDocuments>& documents);
};

}  // namespace QX::Analytics
