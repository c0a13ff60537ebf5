#pragma once
// Command ids, error table and enumerations of the "SystemPropertiesService" module.
#include <cstdint>
#include <string_view>

#include "bridge/ErrorParser.h"

namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK {

struct Constants {
    // The message of every command without parameters.
    static constexpr std::string_view EmptyRequest = "{}";
};

}  // namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK

namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums {

enum class SystemPropertiesServiceCommands : std::int32_t {
    GetSMode = 0,
    GetRegistrationState = 2,
    SkipAutoLaunchForCriteria = 3,
    GetHasBeenInSMode = 4,
    GetSkipAutoLaunchForCriteria = 5,
    IsUwpInstalled = 6,
    RegisterAppPackageEvent = 7,
    CopyRegistrationSubset = 8,
    RegisterPowerEvent = 9,
    LaunchVelmoUwpIfNeeded = 10,
    LaunchVelmoUwp = 11,
    GetMcAfeeStubExecutedState = 12,
    SetMcAfeeStubExecutedState = 13,
    RegisterCorvelEvent = 14,
    UnregisterCorvelEvent = 15,
    LaunchVelmoUwpWithParameter = 17,
    UnregisterPowerEvent = 19,
    GetSubscriptions = 20,
    GetSleepState = 21,
};

struct SystemPropertiesServiceErrors {
    static constexpr std::int32_t QxHsaSuccess = 0;
    static constexpr std::int32_t FunctionNotFoundError = ServiceError(1);
    static constexpr std::int32_t InternalError = ServiceError(2);
    static constexpr std::int32_t FailedToParseJsonError = ServiceError(3);
    static constexpr std::int32_t PackageNotInstalledError = ServiceError(4);
    static constexpr std::int32_t ClientImpersonationFailedError = ServiceError(5);
    static constexpr std::int32_t AppPackageEventNotSupportedError = ServiceError(6);
    static constexpr std::int32_t AppPackageEventCommandNotSupportedError = ServiceError(7);
    static constexpr std::int32_t FailedToPersistRequestError = ServiceError(8);
    static constexpr std::int32_t DuplicateAppPackageEventError = ServiceError(9);

    static const Error::ErrorTable& ErrorMessages();
};

// Power events a registration names; 4 to 0x8013 are the Windows power-broadcast codes of the same names.
enum class PowerEvent : std::uint32_t {
    PBT_APMSUSPEND = 4,
    PBT_APMRESUMESUSPEND = 7,
    PBT_APMPOWERSTATUSCHANGE = 10,
    PBT_APMRESUMEAUTOMATIC = 18,
    PBT_POWERSETTINGCHANGE = 0x8013,
    PBT_SLEEP = 0xF04,
    PBT_WAKEUP = 0xF05,
    PBT_MODERN_SLEEP = 0xF06,
    PBT_MODERN_WAKEUP = 0xF07,
};

// What the service does when a registered event occurs.
enum class EventAction : std::uint32_t {
    Invalid_Action = 0,
    LaunchExe_Action = 1,               // start a program (LaunchCommand)
    AppServiceNotification_Action = 2,  // wake an app service (AppServiceNotificationCommand)
};
enum class CorvelEventAction : std::uint32_t {
    Invalid_Action = 0,
    LaunchExe_Action = 1,
    AppServiceNotification_Action = 2,
};

// Events of the companion component.
enum class CorvelEvent : std::uint32_t {
    SWITCH_10S_TO_10 = 1,
    SYSTEM_BOOTUP = 2,
};

enum class PackageCatalogEvent : std::uint32_t {
    Invalid_Event = 0,
    PackageContentGroupStaging_Event = 1,
    PackageInstalling_Event = 2,
    PackageStaging_Event = 3,
    PackageStatusChanged_Event = 4,
    PackageUninstalling_Event = 5,
    PackageUpdating_Event = 6,
    PackageUninstall_Event_AllUsers = 7,
};

enum class PackageCatalogEventAction : std::uint32_t {
    Invalid_Action = 0,
    LaunchExe_Action = 1,
};

// The S-mode lockdown state of Windows.
enum class WindowsLockdownMode : std::int32_t { Unlocked = 0, Trial = 1, Locked = 2, Max = 3 };

// State of the product registration.
enum class RegistrationState : std::int32_t { Done = 0, WillNotDo = 1, CanBeDone = 2, Pending = 3, Unknown = 99 };

// The starting point the service chose for a launch.
enum class VelmoStartingPoint : std::uint32_t { None = 0, Main = 1, Registration = 2, SoftwareBundle = 3 };

}  // namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums
