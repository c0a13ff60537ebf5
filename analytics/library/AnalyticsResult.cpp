/*
 * Turns what the agent answers into an AnalyticsResult, and a status back into text.
 * MessageToStatusCode drives the parsing: success markers come first, then the error name that
 * ParseErrorCode cuts out, then a table lookup or a decimal number, with GenericError as the last
 * resort. Replies that yield no error name go through NonStandardResult, which knows two fixed
 * sentences. The tables are constant data and nothing is kept between calls.
 */
#include "analytics/library/AnalyticsResult.h"

#include <array>
#include <charconv>
#include <map>

#include "analytics/library/MessageFormatHelper.h"
#include "platform/core/Text.h"

namespace QX::Analytics {

namespace {

using R = AnalyticsResult;

// Indexed by the numeric status, so the order must follow the enum from 0 to 33. A name inserted
// or moved here without the same change in the enum shifts the text of the statuses after it.
constexpr std::array<std::string_view, 34> kNames{
    "Success",
    "GenericError",
    "ArgumentError",
    "ServerNotSigned",
    "TAClientNotRunning",
    "NamedPipeBroken",
    "NegativeSessionDurationError",
    "FutureSessionStartNotAllowed",
    "ApplicationIsNotConnected",
    "ApplicationAlreadyConnectedInOtherPipe",
    "ApplicationPipeNotMatch",
    "ApplicationIsNotAuthorizedToConnect",
    "DataclassIsNotAuthorizedForThisApplication",
    "InvalidDataclassRegistration",
    "MalformedDataclass",
    "MalformedJson",
    "UnregisteredDataclass",
    "DataclassNotFollowRegisteredFormat",
    "NotRightAccessToWrite",
    "UnableToSetConsentForManagedDevice",
    "MalformedOrUnknownMessage",
    "UnknownDataclass",
    "RPCServerUnavailable",
    "ApplicationNotSigned",
    "QuotaExceeded",
    "MaxNumberOfClientConnectionsReached",
    "ErrorIODataclassRegistration",
    "InvalidDatetimeFormat",
    "DateTimeFieldIsRequired",
    "EnumTooLong",
    "StringTooLong",
    "StringTypeNotSpecified",
    "StringTypeInvalid",
    "RPCAccessDenied",
};

// Matched by exact, case-sensitive comparison. The other 15 statuses have no name here: a reply
// naming StringTooLong becomes GenericError, though the number 30 would still give that status.
constexpr std::array<TaOutputError, 19> kTaOutputErrors{{
    {"ApplicationIsNotConnected", R::ApplicationIsNotConnected},
    {"ApplicationAlreadyConnectedInOtherPipe", R::ApplicationAlreadyConnectedInOtherPipe},
    {"ApplicationPipeNotMatch", R::ApplicationPipeNotMatch},
    {"ApplicationIsNotAuthorizedToConnect", R::ApplicationIsNotAuthorizedToConnect},
    {"DataclassIsNotAuthorizedForThisApplication", R::DataclassIsNotAuthorizedForThisApplication},
    {"InvalidDataclassRegistration", R::InvalidDataclassRegistration},
    {"MalformedDataclass", R::MalformedDataclass},
    {"MalformedJson", R::MalformedJson},
    {"ErrorIODataclassRegistration", R::ErrorIODataclassRegistration},
    {"InvalidDatetimeFormat", R::InvalidDatetimeFormat},
    {"DateTimeFieldIsRequired", R::DateTimeFieldIsRequired},
    {"UnregisteredDataclass", R::UnregisteredDataclass},
    {"DataclassNotFollowRegisteredFormat", R::DataclassNotFollowRegisteredFormat},
    {"NotRightAccessToWrite", R::NotRightAccessToWrite},
    {"MalformedOrUnknownMessage", R::MalformedOrUnknownMessage},
    {"GenericError", R::GenericError},
    {"ApplicationNotSigned", R::ApplicationNotSigned},
    {"UnableToSetConsentForManagedDevice", R::UnableToSetConsentForManagedDevice},
    {"QuotaExceeded", R::QuotaExceeded},
}};

// The two whole replies that carry no marker and no error name (filled once).
const std::map<std::string, AnalyticsResult, std::less<>>& NonStandardResultCodeMap() {
    // Allocated once and not freed, so the reference stays valid even during static destruction.
    // std::less<> lets find take a string_view without building a std::string.
    static const auto* map = new std::map<std::string, AnalyticsResult, std::less<>>{
        {"Certification validation failed for this peer", R::ApplicationNotSigned},
        {"Max number of concurrent connections was reached.", R::MaxNumberOfClientConnectionsReached},
    };
    return *map;
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The result is a view into the caller's text, not a copy; text of white space alone gives an
// empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// 24 gives "QuotaExceeded"; 40 or -1 lies outside the table and gives its digits. Such values can
// occur, because MessageToStatusCode passes on numbers that have no enumerator.
std::string AnalyticsResultName(AnalyticsResult result) {
    auto value = ToInt(result);
    if (value >= 0 && static_cast<std::size_t>(value) < kNames.size())
        return std::string(kNames[static_cast<std::size_t>(value)]);
    return ::Velmo::Platform::Text::Int(value);
}

std::span<const TaOutputError> TaOutputErrorMap() { return kTaOutputErrors; }

// The whole reply must equal the sentence: an added space or line break gives nullopt.
std::optional<AnalyticsResult> AnalyticsResultMethods::NonStandardResult(std::string_view pMessage) {
    const auto& map = NonStandardResultCodeMap();
    auto it = map.find(pMessage);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// For `ErrorCode : QuotaExceeded"` the piece after the marker is ` QuotaExceeded"`; cutting at the
// quote and trimming leaves `QuotaExceeded`.
std::string AnalyticsResultMethods::ParseErrorCode(std::string_view pMessage) {
    constexpr std::string_view marker = MessageFormatHelper::ErrorResponse;
    auto at = pMessage.find(marker);
    if (at == std::string_view::npos) return {};
    std::string_view piece = pMessage.substr(at + marker.size());
    piece = piece.substr(0, piece.find(marker));  // the piece runs to the next occurrence
    // Without a closing quote the name runs to the piece's end.
    piece = piece.substr(0, piece.find('"'));
    return std::string(Trim(piece));
}

// Success markers are searched anywhere in the reply and win over an error name in the same text.
AnalyticsResult AnalyticsResultMethods::MessageToStatusCode(std::string_view pMessage) {
    for (std::string_view marker : MessageFormatHelper::SuccessMarkers())
        if (pMessage.find(marker) != std::string_view::npos) return R::Success;
    std::string name = ParseErrorCode(pMessage);
    // Empty both when the marker is absent and when nothing but white space stands between it and
    // the quote.
    if (name.empty()) {
        if (auto nonStandard = NonStandardResult(pMessage)) return *nonStandard;
        return R::GenericError;
    }
    for (const auto& error : kTaOutputErrors)
        if (error.Name == name) return error.Value;
    // A name of decimal digits is the status number itself.
    if (name.find_first_not_of("0123456789") == std::string::npos) {
        // "24" gives QuotaExceeded and "0" gives Success. "4294967296" does not fit 32 bits, so
        // from_chars reports an error and the result falls through to GenericError.
        std::int32_t value = 0;
        auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
        if (ec == std::errc() && end == name.data() + name.size()) return static_cast<AnalyticsResult>(value);
    }
    return R::GenericError;
}

}  // namespace QX::Analytics
