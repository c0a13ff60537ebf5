#pragma once
// The status of every analytics operation, the error names the agent writes in its replies, and how a
// reply of the agent becomes a status.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace QX::Analytics {

enum class AnalyticsResult : std::int32_t {
    Success = 0,
    GenericError = 1,
    ArgumentError = 2,
    ServerNotSigned = 3,
    TAClientNotRunning = 4,
    NamedPipeBroken = 5,
    NegativeSessionDurationError = 6,
    FutureSessionStartNotAllowed = 7,
    ApplicationIsNotConnected = 8,
    ApplicationAlreadyConnectedInOtherPipe = 9,
    ApplicationPipeNotMatch = 10,
    ApplicationIsNotAuthorizedToConnect = 11,
    DataclassIsNotAuthorizedForThisApplication = 12,
    InvalidDataclassRegistration = 13,
    MalformedDataclass = 14,
    MalformedJson = 15,
    UnregisteredDataclass = 16,
    DataclassNotFollowRegisteredFormat = 17,
    NotRightAccessToWrite = 18,
    UnableToSetConsentForManagedDevice = 19,
    MalformedOrUnknownMessage = 20,
    UnknownDataclass = 21,
    RPCServerUnavailable = 22,
    ApplicationNotSigned = 23,
    QuotaExceeded = 24,
    MaxNumberOfClientConnectionsReached = 25,
    ErrorIODataclassRegistration = 26,
    InvalidDatetimeFormat = 27,
    DateTimeFieldIsRequired = 28,
    EnumTooLong = 29,
    StringTooLong = 30,
    StringTypeNotSpecified = 31,
    StringTypeInvalid = 32,
    RPCAccessDenied = 33,
};

constexpr std::int32_t ToInt(AnalyticsResult result) { return static_cast<std::int32_t>(result); }

// The member name of a status ("QuotaExceeded"), or its decimal number when no member has that value.
std::string AnalyticsResultName(AnalyticsResult result);

// The error names the agent writes after "ErrorCode :", in declaration order, with the status each stands for.
struct TaOutputError {
    std::string_view Name;
    AnalyticsResult Value;
};
std::span<const TaOutputError> TaOutputErrorMap();

class AnalyticsResultMethods {
public:
    static bool Success(AnalyticsResult result) { return result == AnalyticsResult::Success; }
    // The status of an agent reply: 0 for a success marker, else the error name's (or a whole
    // non-standard reply's) status, else 1.
    static AnalyticsResult MessageToStatusCode(std::string_view pMessage);
    // The error name after the first "ErrorCode :", up to the next double quote (or the end), trimmed;
    // the empty text when the reply holds no "ErrorCode :".
    static std::string ParseErrorCode(std::string_view pMessage);
    // The status of a reply that is one of the agent's two plain texts, if it is one.
    static std::optional<AnalyticsResult> NonStandardResult(std::string_view pMessage);
};

}  // namespace QX::Analytics
