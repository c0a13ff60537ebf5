/*
 * Fixes the numbers that client and service exchange: the command ids going out, and the statuses
 * and result codes coming back. A reply is judged in two steps, first by its status, where 0 is
 * success and other values are looked up in the error table, then by the "result" number inside
 * the message. The numbers are compile-time constants, while the texts come from functions that
 * build their tables on first use.
 */
#pragma once
// The WMI service's command ids, error texts and the result codes of BIOS event registration.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::SDKs::WMISDK::Enums {

// The ids are powers of two from 2 to 0x100, yet a call sends one id as a plain number and does
// not combine them. They travel as std::uint32_t, so callers cast them at the call, and changing a
// value changes which operation the service runs.
enum class WMIServiceCommands : std::int32_t {
    ExecuteBiosWmiCommand = 2,
    RegisterBiosWmiEventNotification = 4,
    UnregisterBiosWmiEventNotification = 8,
    GetWmiPropertyValue = 0x10,
    GetWmiPropertyMultiValues = 0x20,
    SetBiosSetting = 0x40,
    SetBiosSystemDefaults = 0x80,
    GetWmiClassObjectText = 0x100,
};

// The codes are made by ServiceError from the numbers 1 to 28, without gaps or repeats. Add a new
// error at the end: renumbering an existing one would pair the service's status with the wrong
// text.
class WMIServiceErrors {
public:
    static constexpr std::int32_t QxHsaSuccess = 0;
    static constexpr std::int32_t FunctionNotFoundError = ServiceError(1);
    static constexpr std::int32_t InternalError = ServiceError(2);
    static constexpr std::int32_t CommandNullError = ServiceError(3);
    static constexpr std::int32_t CommandTypeNullError = ServiceError(4);
    static constexpr std::int32_t InputDataSizeNullError = ServiceError(5);
    static constexpr std::int32_t InputDataNullError = ServiceError(6);
    static constexpr std::int32_t InputDataInvalidError = ServiceError(7);
    static constexpr std::int32_t ReturnDataSizeNullError = ServiceError(8);
    static constexpr std::int32_t ReturnDataSizeInvalidError = ServiceError(9);
    static constexpr std::int32_t BiosWmiEventNotificationAlreadyRegisteredError = ServiceError(10);
    static constexpr std::int32_t BiosWmiEventNotificationNotRegisteredError = ServiceError(11);
    static constexpr std::int32_t GetWmiPropertyNullError = ServiceError(12);
    static constexpr std::int32_t GetWmiPropertyInvalidError = ServiceError(13);
    static constexpr std::int32_t GetWmiClassNullError = ServiceError(14);
    static constexpr std::int32_t GetWmiClassInvalidError = ServiceError(15);
    static constexpr std::int32_t GetWmiFilterInvalidError = ServiceError(16);
    static constexpr std::int32_t GetWmiNamespaceNullError = ServiceError(17);
    static constexpr std::int32_t GetWmiNamespaceInvalidError = ServiceError(18);
    static constexpr std::int32_t BiosWmiFilterEventInvalidError = ServiceError(19);
    static constexpr std::int32_t SetBiosSettingNameNullError = ServiceError(20);
    static constexpr std::int32_t SetBiosSettingValueNullError = ServiceError(21);
    static constexpr std::int32_t FailedToParseJsonError = ServiceError(22);
    static constexpr std::int32_t OverMaxOutputMessageSizeError = ServiceError(23);
    static constexpr std::int32_t NotImplementedOnThisOS = ServiceError(24);
    static constexpr std::int32_t SMBiosRequestTypeUnknownError = ServiceError(25);
    static constexpr std::int32_t SMBiosRequestIndexNotSupportError = ServiceError(26);
    static constexpr std::int32_t QxAcpiCreateFileError = ServiceError(27);
    static constexpr std::int32_t QxAcpiDeviceIoControlError = ServiceError(28);

    // These three are bare texts without a status of their own, for a reply whose result cannot be
    // used even though the command succeeded. An empty message gives the first; a "result" holding
    // a string where an object is wanted gives the second.
    static constexpr std::string_view ResultEmptyErrorMessage = "result message is empty";
    static constexpr std::string_view ResultDeserializeErrorMessage = "unable to deserialize result object";
    static constexpr std::string_view ResultBadFormatMessage = "unable to retrieve result";

    static const Error::ErrorTable& ErrorMessages();
};

// The "result" of a registration (command 4) and of an unregistration (command 8). The SDK hands the
// numbers back unchanged; the texts are for whoever wants to show one.
class BiosWmiEventNotificationResult {
public:
    // Registration results. They arrive with status 0, so ChangedToAllEventsListening is an
    // ordinary answer and not a failure.
    static constexpr std::int32_t EventListeningStopped = 0;
    static constexpr std::int32_t SpecifiedEventIdWasAdded = 1;
    static constexpr std::int32_t ChangedToAllEventsListening = 2;
    static constexpr std::int32_t SpecifiedEventIdIsAlreadyRegistered = 3;

    // Unregistration results, numbered from 0 again. Comparing with a constant of the other group
    // compiles and can match by accident: 3 is both SpecifiedEventIdIsAlreadyRegistered and
    // SpecifiedEventIdIsNotRegistered.
    static constexpr std::int32_t RequestedStopEventListening = 0;
    static constexpr std::int32_t SpecifiedEventIdWasRemoved = 1;
    static constexpr std::int32_t BiosEventNotificationNotRegistered = 2;
    static constexpr std::int32_t SpecifiedEventIdIsNotRegistered = 3;

    static const std::map<std::int32_t, std::string>& RegistrationTexts();
    static const std::map<std::int32_t, std::string>& UnregistrationTexts();
};

}  // namespace Qx::Bridge::Client::SDKs::WMISDK::Enums
