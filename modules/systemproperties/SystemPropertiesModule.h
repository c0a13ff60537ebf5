#pragma once
// "SystemPropertiesModule": the product-registration state, S mode, installed packages, event
// subscriptions and launch requests of the system-properties service on the system-information endpoint.
// Every method is one SDK call; "closeRPCConnection" closes that endpoint's connection for every SDK on it.
#include <cstdint>
#include <memory>

#include "bridge/sdks/systemproperties/SystemPropertiesEnums.h"
#include "framework/common/ModuleBuilder.h"

namespace QX::AF::ES::SysProp {

// The starting point the service chose for a launch, as the JavaScript compares it (the SDK's
// enumeration has the same members on an unsigned base).
enum class VelmoStartingPointInt32 : std::int32_t { None = 0, Main = 1, Registration = 2, SoftwareBundle = 3 };

}  // namespace QX::AF::ES::SysProp

template <>
struct QX::AppFramework::Common::EnumTraits<Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums::RegistrationState> {
    using E = Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums::RegistrationState;
    static constexpr std::string_view Name = "RegistrationState";
    static constexpr std::array<EnumMember<E>, 5> Members{{{E::Done, "Done"},
                                                           {E::WillNotDo, "WillNotDo"},
                                                           {E::CanBeDone, "CanBeDone"},
                                                           {E::Pending, "Pending"},
                                                           {E::Unknown, "Unknown"}}};
};
template <>
struct QX::AppFramework::Common::EnumTraits<QX::AF::ES::SysProp::VelmoStartingPointInt32> {
    using E = QX::AF::ES::SysProp::VelmoStartingPointInt32;
    static constexpr std::string_view Name = "VelmoStartingPointInt32";
    static constexpr std::array<EnumMember<E>, 4> Members{{{E::None, "None"},
                                                           {E::Main, "Main"},
                                                           {E::Registration, "Registration"},
                                                           {E::SoftwareBundle, "SoftwareBundle"}}};
};

namespace QX::AF::ES::SysProp {

namespace React = ::Velmo::Platform::React;

class SystemPropertiesModule {
public:
    static constexpr std::string_view ModuleName = "SystemPropertiesModule";
    static void Register(AppFramework::Common::ModuleBuilder<SystemPropertiesModule>& m);
};

// The package provider of "SystemPropertiesModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AF::ES::SysProp
