#pragma once
// The client of the "SystemPropertiesService" module on the system-information endpoint: questions about
// the machine (S mode, product registration, auto-launch criteria, sleep state), launches of the
// application, and the registrations through which the service later acts for the application when a
// power event, a companion-component event or a package-catalogue event occurs (it wakes an app service
// or starts a program).
//
// Each operation is a row: Op(args...) gives a std::future, Op.Run(args...) is the synchronous core for
// work already on the pool (see SystemPropertiesService.h for what each shape does and raises).
#include <optional>
#include <string>
#include <string_view>

#include "bridge/sdks/systemproperties/SystemPropertiesService.h"

namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK {

// Launches the application: () sends command 11, (parameter) command 17 with the parameter, even empty.
struct LaunchVelmoUwpCommand {
    Query<Field<&JsonObjects::LaunchVelmoUwpResponse::Launched>> Plain{
        Enums::SystemPropertiesServiceCommands::LaunchVelmoUwp, "LaunchVelmoUwp"};
    Query<Field<&JsonObjects::LaunchVelmoUwpResponse::Launched>, JsonObjects::LaunchVelmoWithParameterRequest>
        WithParameter{Enums::SystemPropertiesServiceCommands::LaunchVelmoUwpWithParameter, "LaunchVelmoUwp"};

    std::future<bool> operator()() const { return Plain(); }
    std::future<bool> operator()(JsonObjects::Text parameter) const { return WithParameter(std::move(parameter)); }
    bool Run() const { return Plain.Run(); }
    bool Run(JsonObjects::Text parameter) const { return WithParameter.Run(std::move(parameter)); }
};

class SystemPropertiesHelper {
    using Cmd = Enums::SystemPropertiesServiceCommands;

public:
    static constexpr std::string_view ServiceName = SystemPropertiesService.ServiceName;
    static constexpr std::string_view RpcClientEndPointName = SystemPropertiesService.Endpoint;
    using Sdk = ServiceSdk<SystemPropertiesService>;

    SystemPropertiesHelper() = default;

    // (PowerEvent, EventAction, CommandParameter)
    static constexpr Registration<JsonObjects::RegisterPowerEventRequest> RegisterPowerEvent{Cmd::RegisterPowerEvent};
    static constexpr Unregistration<JsonObjects::UnregisterPowerEventRequest> UnregisterPowerEvent{
        Cmd::UnregisterPowerEvent};
    // (CorvelEvent, CorvelEventAction, CommandParameter)
    static constexpr Registration<JsonObjects::RegisterCorvelEventRequest> RegisterCorvelEvent{
        Cmd::RegisterCorvelEvent};
    static constexpr Unregistration<JsonObjects::UnregisterCorvelEventRequest> UnregisterCorvelEvent{
        Cmd::UnregisterCorvelEvent};
    // (PackageCatalogEvent, PackageCatalogEventAction, packageFamilyName, CommandParameter)
    static constexpr Registration<JsonObjects::RegisterAppPackageEventRequest> RegisterAppPackageEvent{
        Cmd::RegisterAppPackageEvent};

    // () -> the service's subscriptions
    static constexpr Query<&JsonObjects::GetSubscriptionsResponse::FromJson> GetSubscriptions{Cmd::GetSubscriptions,
                                                                                              "GetSubscriptions"};

    // () -> the S-mode state ("sMode")
    static constexpr Query<Field<&JsonObjects::GetSModeResponse::SMode>> GetSMode{Cmd::GetSMode, "GetSMode"};
    // () -> the product-registration state ("registrationState")
    static constexpr Query<Field<&JsonObjects::GetRegistrationStateResponse::RegistrationState>>
        GetRegistrationStateAsync{Cmd::GetRegistrationState, "GetRegistrationStateAsync"};
    // (keyName) -> the service stored the skip criterion ("setOperationOkay")
    static constexpr Query<Field<&JsonObjects::SkipAutoLaunchResponse::SetOperationOkay>,
                           JsonObjects::SkipAutoLaunchRequest>
        SkipAutoLaunchFor{Cmd::SkipAutoLaunchForCriteria, "SkipAutoLaunchFor"};
    // () -> the machine was ever in S mode ("hasBeenInSMode")
    static constexpr Query<Field<&JsonObjects::GetHasBeenInSModeResponse::HasBeenInSMode>> GetHasBeenInSMode{
        Cmd::GetHasBeenInSMode, "GetHasBeenInSMode"};
    // (keyName) -> the skip criterion is set ("skip")
    static constexpr Query<Field<&JsonObjects::GetSkipAutoLaunchResponse::Skip>, JsonObjects::SkipAutoLaunchRequest>
        GetSkipAutoLaunchFor{Cmd::GetSkipAutoLaunchForCriteria, "GetSkipAutoLaunchFor"};
    // (packageFamilyName) -> the package is installed ("installed")
    static constexpr Query<Field<&JsonObjects::IsUwpInstalledResponse::Installed>, JsonObjects::IsUwpInstalledRequest>
        IsUwpInstalled{Cmd::IsUwpInstalled, "IsUwpInstalled"};
    // () -> the registration subset was copied ("copied")
    static constexpr Query<Field<&JsonObjects::CopyRegistrationSubsetResponse::Copied>> CopyRegistrationSubset{
        Cmd::CopyRegistrationSubset, "CopyRegistrationSubset"};
    // () -> the starting point the service chose ("startingPoint")
    static constexpr Query<Field<&JsonObjects::LaunchVelmoUwpIfNeededResponse::StartingPoint>> LaunchVelmoUwpIfNeeded{
        Cmd::LaunchVelmoUwpIfNeeded, "LaunchVelmoUwpIfNeeded"};
    // () -> launched ("launched"), command 11; (parameter) -> the same with the parameter, command 17.
    static constexpr LaunchVelmoUwpCommand LaunchVelmoUwp{};
    // () -> the McAfee stub's executed state ("launched")
    static constexpr Query<Field<&JsonObjects::GetMcAfeeStubExecutedStateResponse::launched>>
        GetMcAfeeStubExecutedState{Cmd::GetMcAfeeStubExecutedState, "GetMcAfeeStubExecutedState"};
    // (newState) -> the service's result code ("result"); opens the connection itself first
    static constexpr Query<Field<&JsonObjects::SetMcAfeeStubExecutedStateResponse::result>,
                           JsonObjects::SetMcAfeeStubExecutedStateRequest>
        SetMcAfeeStubExecutedState{Cmd::SetMcAfeeStubExecutedState, "SetMcAfeeStubExecutedState", true};
    // () -> the sleep state ("sleepState")
    static constexpr Query<Field<&JsonObjects::GetSleepStateResponse::sleepState>> GetSleepState{Cmd::GetSleepState,
                                                                                                 "GetSleepState"};

    // Opens the connection and gives the version the service reported; absent when it reported none.
    // A failed open throws HsaClientException with its status.
    static std::optional<Version> GetVersion() { return Detail::GetVersion(); }

    // Closes the endpoint's connection, shared by every SDK on it; the next operation opens it again.
    static void CloseRPCConnection() { Sdk::CloseRPCConnection(); }
    void Dispose() { CloseRPCConnection(); }
};

}  // namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK
