/*
 * Connects JavaScript method names to calls of the system-properties SDK, mostly as table rows
 * without code of their own. A row names the arguments taken from the JavaScript, the SDK call,
 * how its result is turned into a value and the text that begins a rejection. Two enumerations are
 * published as constants so that the JavaScript can compare results with them.
 */
#include "modules/systemproperties/SystemPropertiesModule.h"

#include <optional>
#include <string>

#include "bridge/sdks/systemproperties/SystemPropertiesHelper.h"

namespace QX::AF::ES::SysProp {

using namespace AppFramework::Common;
using Qx::Bridge::Client::SDKs::SystemPropertiesSDK::SystemPropertiesHelper;
using Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums::RegistrationState;
using Qx::Bridge::Client::SDKs::SystemPropertiesSDK::JsonObjects::GetSubscriptionsResponse;
using Text = std::optional<std::string>;

namespace {
// Pairs the names the JavaScript sees with the response's members, whose own names are spelled
// differently.
constexpr auto Subscriptions = AsObject(Member("corvelEvents", &GetSubscriptionsResponse::corvel_events),
                                        Member("powerEvents", &GetSubscriptionsResponse::power_events));

// Converts the SDK's unsigned enumeration to the signed one published as constants. The cast goes
// by number, so the members of both have to keep the same values.
VelmoStartingPointInt32 LaunchIfNeeded() {
    return static_cast<VelmoStartingPointInt32>(SystemPropertiesHelper::LaunchVelmoUwpIfNeeded.Run());
}
}  // namespace

void SystemPropertiesModule::Register(ModuleBuilder<SystemPropertiesModule>& m) {
    m.Constants(&ReactModuleTools::RegisterEnum<RegistrationState>);
    m.Constants(&ReactModuleTools::RegisterEnum<VelmoStartingPointInt32>);
    // Has no promise and no error text, unlike the rows below, so the JavaScript is not told how
    // the closing went.
    m.FireAndForget("closeRPCConnection", &SystemPropertiesHelper::CloseRPCConnection);
    m.Row<>("getSubscriptions", SystemPropertiesHelper::GetSubscriptions, Subscriptions,
            "SystemPropertiesModule.GetSubscriptions error");
    m.Row<>("copyRegistrationSubset", SystemPropertiesHelper::CopyRegistrationSubset, AsValue,
            "SystemPropertiesModule.CopyRegistrationSubset error");
    // The argument is optional text, so a call without a value still reaches the SDK, as an absent
    // value.
    m.Row<Text>("skipAutoLaunchFor", SystemPropertiesHelper::SkipAutoLaunchFor, AsValue,
                "SystemPropertiesModule.SkipAutoLaunchFor error");
    m.Row<>("getRegistrationState", SystemPropertiesHelper::GetRegistrationStateAsync, AsValue,
            "SystemPropertiesModule.GetRegistrationStateAsync error");
    m.Row<>("getHasBeenInSMode", SystemPropertiesHelper::GetHasBeenInSMode, AsValue,
            "SystemPropertiesModule.GetHasBeenInSMode error");
    m.Row<Text>("isUwpInstalled", SystemPropertiesHelper::IsUwpInstalled, AsValue,
                "SystemPropertiesModule.IsUwpInstalled error");
    // Always the launch with a parameter, also for an empty or absent one.
    m.Row<Text>("launchVelmoUwp", SystemPropertiesHelper::LaunchVelmoUwp, AsValue,
                "SystemPropertiesModule.LaunchVelmoUwp error");
    // Goes through the function above instead of naming the SDK call directly, because the result
    // has to change its type first.
    m.Row<>("launchVelmoUwpIfNeeded", &LaunchIfNeeded, AsValue, "SystemPropertiesModule.LaunchVelmoUwpIfNeeded error");
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<SystemPropertiesModule>("QX.AF.ES.SysProp.ReactPackageProvider");
}

}  // namespace QX::AF::ES::SysProp
