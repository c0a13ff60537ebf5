/*
 * Supplies the texts for the WMI service's error statuses and for the two sets of BIOS event
 * result codes. Each function keeps its table in a local static that is built on the first call,
 * which C++ makes thread-safe, and returns a reference to it, so callers share one copy. The
 * entries are keyed by the header's constants, so a text follows its code if the number changes.
 */
#include "bridge/sdks/wmi/WMIEnums.h"

namespace Qx::Bridge::Client::SDKs::WMISDK::Enums {

// Holds a text for each of the 28 error constants and none for QxHsaSuccess. A new error constant
// needs a row here as well, or its status has no text to show. Several tests compare these texts
// literally, so a change of wording has to be made there too.
const Error::ErrorTable& WMIServiceErrors::ErrorMessages() {
    static const Error::ErrorTable table{
        {FunctionNotFoundError, "function is not supported"},
        {InternalError, "internal service error"},
        {CommandNullError, "unable to do operation with null command"},
        {CommandTypeNullError, "unable to do operation with null command type"},
        {InputDataSizeNullError, "unable to do operation with null input data size"},
        {InputDataNullError, "unable to do operation with null input data"},
        {InputDataInvalidError, "input data is invalid, such input data and input data size are inconsistent"},
        {ReturnDataSizeNullError, "unable to do operation with null return data size"},
        {ReturnDataSizeInvalidError, "return data size is invalid, the size must be 0, 4, 128, 1024, or 4096"},
        {BiosWmiEventNotificationAlreadyRegisteredError, "BIOS event notification is already registered"},
        {BiosWmiEventNotificationNotRegisteredError, "BIOS event notification is not registered"},
        {GetWmiPropertyNullError, "unable to do operation with null property name"},
        {GetWmiPropertyInvalidError, "property name is invalid"},
        {GetWmiClassNullError, "unable to do operation with null WMI class name"},
        {GetWmiClassInvalidError, "WMI class name is invalid"},
        {GetWmiFilterInvalidError, "filter for querying WMI is invalid"},
        {GetWmiNamespaceNullError, "unable to do operation with null WMI namespace"},
        {GetWmiNamespaceInvalidError, "WMI namespace is invalid"},
        {BiosWmiFilterEventInvalidError, "specified BIOS event id for filtering is invalid"},
        {SetBiosSettingNameNullError, "unable to do operation with null name"},
        {SetBiosSettingValueNullError, "unable to do operation with null value"},
        {FailedToParseJsonError, "The sent JSON message was invalid or had an unexpected format"},
        {OverMaxOutputMessageSizeError, "Output message is larger than max output message size"},
        {NotImplementedOnThisOS, "Not implementednon this OS"},
        {SMBiosRequestTypeUnknownError, "Requested SMBios structure type is unknown"},
        {SMBiosRequestIndexNotSupportError, "Requested index of the SMBios structure is not supported"},
        {QxAcpiCreateFileError, "QX ACPI Create File Error"},
        {QxAcpiDeviceIoControlError, "QX ACPI Device IO Control Error"},
    };
    return table;
}

// For the result of command 4. The unregistration map uses the same numbers 0 to 3 with other
// meanings: 1 is "Specified Event Id Was Added" here and "Specified Event Id Was Removed" there,
// so the map has to be picked by the command that was sent. The map is const, so look codes up
// with find or at, and expect no entry for a number outside 0 to 3.
const std::map<std::int32_t, std::string>& BiosWmiEventNotificationResult::RegistrationTexts() {
    static const std::map<std::int32_t, std::string> texts{
        {EventListeningStopped, "Event Listening Stopped"},
        {SpecifiedEventIdWasAdded, "Specified Event Id Was Added"},
        {ChangedToAllEventsListening, "Changed To All Events Listening"},
        {SpecifiedEventIdIsAlreadyRegistered, "Specified Event Id Is Already Registered"},
    };
    return texts;
}

// For the result of command 8; here 0 means that the stop was requested, while in the registration
// map 0 means that listening has stopped.
const std::map<std::int32_t, std::string>& BiosWmiEventNotificationResult::UnregistrationTexts() {
    static const std::map<std::int32_t, std::string> texts{
        {RequestedStopEventListening, "Requested Stop Event Listening"},
        {SpecifiedEventIdWasRemoved, "Specified Event Id Was Removed"},
        {BiosEventNotificationNotRegistered, "Bios Event Notification Not Registered"},
        {SpecifiedEventIdIsNotRegistered, "Specified Event Id Is Not Registered"},
    };
    return texts;
}

}  // namespace Qx::Bridge::Client::SDKs::WMISDK::Enums
