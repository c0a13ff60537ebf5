#pragma once
// "RegistrationModule": product registration with the maker, registration with McAfee and the McAfee
// consent of the first-run setup, through the registration SDK on the network endpoint. The module calls
// the SDK through the proxy IRegistrationModule, whose default (RegistrationModuleHelper) its initializer
// sets.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bridge/sdks/registration/RegistrationEnums.h"
#include "framework/common/ModuleBuilder.h"

template <>
struct QX::AppFramework::Common::EnumTraits<
    Qx::Bridge::Client::SDKs::RegistrationSDK::Enums::RegistrationTransmission> {
    using E = Qx::Bridge::Client::SDKs::RegistrationSDK::Enums::RegistrationTransmission;
    static constexpr std::string_view Name = "RegistrationTransmission";
    static constexpr std::array<EnumMember<E>, 5> Members{
        {{E::WebServiceAckedAndAccepted, "WebServiceAckedAndAccepted"},
         {E::WebServiceAckedButReportedProblem, "WebServiceAckedButReportedProblem"},
         {E::ArgumentInvalid, "ArgumentInvalid"},
         {E::ConnectivityProblem, "ConnectivityProblem"},
         {E::Unknown, "Unknown"}}};
};
template <>
struct QX::AppFramework::Common::EnumTraits<Qx::Bridge::Client::SDKs::RegistrationSDK::Enums::ConsentState> {
    using E = Qx::Bridge::Client::SDKs::RegistrationSDK::Enums::ConsentState;
    static constexpr std::string_view Name = "ConsentState";
    static constexpr std::array<EnumMember<E>, 4> Members{
        {{E::No, "No"}, {E::Yes, "Yes"}, {E::Unknown, "Unknown"}, {E::NotFound, "NotFound"}}};
};

namespace QX::AF::ES::Registration {

namespace React = ::Velmo::Platform::React;
using Text = std::optional<std::string>;

// The registration operations the module uses, each yielding the SDK's enumeration value as its integer.
// Each blocks until the service has answered (the module runs them on the thread pool); a failure is thrown.
class IRegistrationModule {
public:
    virtual ~IRegistrationModule() = default;
    virtual std::int32_t RegisterMcAfee(Text email) = 0;
    virtual std::int32_t RegisterAsync(Text firstName, Text lastName, Text email, Text emailConsent,
                                       Text countryCode) = 0;
    virtual std::int32_t GetMcAfeeConsentFromOobeFile() = 0;
};

// A new RegistrationHelper for each call. The endpoint's shared connection stays open afterwards.
class RegistrationModuleHelper final : public IRegistrationModule {
public:
    std::int32_t RegisterMcAfee(Text email) override;
    // Without parameters when all five are empty (absent or ""), else with the five as they are.
    std::int32_t RegisterAsync(Text firstName, Text lastName, Text email, Text emailConsent, Text countryCode) override;
    std::int32_t GetMcAfeeConsentFromOobeFile() override;
};

class RegistrationModule {
public:
    static constexpr std::string_view ModuleName = "RegistrationModule";

    // The provider's: the initializer sets the default proxy.
    RegistrationModule() = default;
    // With a substitute proxy, which the initializer keeps.
    explicit RegistrationModule(std::shared_ptr<IRegistrationModule> proxy) : _registrationProxy(std::move(proxy)) {}

    static void Register(AppFramework::Common::ModuleBuilder<RegistrationModule>& m);
    void Initializer(const React::ReactContext& context);

    std::int32_t RegisterMcAfee(Text email);
    std::int32_t RegisterAsync(Text firstName, Text lastName, Text email, Text emailConsent, Text countryCode);
    std::int32_t GetMcAfeeConsentFromOobeFile();

private:
    IRegistrationModule& Proxy() const;

    std::shared_ptr<IRegistrationModule> _registrationProxy;
};

// The package provider of "RegistrationModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AF::ES::Registration
