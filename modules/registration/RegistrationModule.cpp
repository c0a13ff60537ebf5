/*
 * Carries registration calls from JavaScript to the registration SDK and returns its enumeration
 * values as integers. A call goes from RegistrationModule through Proxy() to
 * RegistrationModuleHelper, which makes a new SDK helper and blocks for the answer. Register also
 * publishes both enumerations as constants, so scripts can compare the integers with names.
 * Initializer must run before the first call unless a proxy was given to the constructor.
 */
#include "modules/registration/RegistrationModule.h"

#include <stdexcept>

#include "bridge/sdks/registration/RegistrationHelper.h"
#include "platform/core/Text.h"

namespace QX::AF::ES::Registration {

using namespace AppFramework::Common;
using Qx::Bridge::Client::SDKs::RegistrationSDK::RegistrationHelper;
using Qx::Bridge::Client::SDKs::RegistrationSDK::Enums::ConsentState;
using Qx::Bridge::Client::SDKs::RegistrationSDK::Enums::RegistrationTransmission;

namespace {
template <class E>
std::int32_t ValueOf(E value) {
    return static_cast<std::int32_t>(value);
}
// The test for absence comes first, so an empty optional is never dereferenced.
bool IsEmpty(const Text& text) { return !text || text->empty(); }
}  // namespace

std::int32_t RegistrationModuleHelper::RegisterMcAfee(Text email) {
    return ValueOf(RegistrationHelper().RegisterMcAfeeSync(std::move(email)));
}

std::int32_t RegistrationModuleHelper::RegisterAsync(Text firstName, Text lastName, Text email, Text emailConsent,
                                                     Text countryCode) {
    RegistrationHelper helper;
    // One non-empty field is enough to send all five: with only countryCode "DE", the other four
    // go along as they are, empty or absent. The fields are moved only after this check.
    if (IsEmpty(firstName) && IsEmpty(lastName) && IsEmpty(email) && IsEmpty(emailConsent) && IsEmpty(countryCode))
        return ValueOf(helper.RegisterSync());
    return ValueOf(helper.RegisterSync(std::move(firstName), std::move(lastName), std::move(email),
                                       std::move(emailConsent), std::move(countryCode)));
}

std::int32_t RegistrationModuleHelper::GetMcAfeeConsentFromOobeFile() {
    return ValueOf(RegistrationHelper().GetMcAfeeConsentFromOobeFileSync());
}

void RegistrationModule::Register(ModuleBuilder<RegistrationModule>& m) {
    using M = RegistrationModule;
    m.Constants(&ReactModuleTools::RegisterEnum<RegistrationTransmission>);
    m.Constants(&ReactModuleTools::RegisterEnum<ConsentState>);
    m.Promise("registerMcAfee", &M::RegisterMcAfee, "RegistrationModule.RegisterMcAfee error");
    // The script name "register" differs from the C++ name, which the error prefix uses.
    m.Promise("register", &M::RegisterAsync, "RegistrationModule.RegisterAsync error");
    m.Promise("getMcAfeeConsentFromOobeFile", &M::GetMcAfeeConsentFromOobeFile,
              "RegistrationModule.GetMcAfeeConsentFromOobeFile error");
    m.Initializer(&M::Initializer);
}

void RegistrationModule::Initializer(const React::ReactContext&) {
    // Fills only an empty slot, so a substitute from the constructor survives.
    if (!_registrationProxy) _registrationProxy = std::make_shared<RegistrationModuleHelper>();
}

IRegistrationModule& RegistrationModule::Proxy() const {
    // A call made before Initializer fails with an exception instead of dereferencing null.
    if (!_registrationProxy) throw std::logic_error(::Velmo::Platform::Text::NullReferenceText());
    return *_registrationProxy;
}

std::int32_t RegistrationModule::RegisterMcAfee(Text email) { return Proxy().RegisterMcAfee(std::move(email)); }

std::int32_t RegistrationModule::RegisterAsync(Text firstName, Text lastName, Text email, Text emailConsent,
                                               Text countryCode) {
    return Proxy().RegisterAsync(std::move(firstName), std::move(lastName), std::move(email), std::move(emailConsent),
                                 std::move(countryCode));
}

std::int32_t RegistrationModule::GetMcAfeeConsentFromOobeFile() { return Proxy().GetMcAfeeConsentFromOobeFile(); }

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    // No factory is passed, so the proxy is left for Initializer to set.
    return ProviderOf<RegistrationModule>("QX.AF.ES.Registration.ReactPackageProvider");
}

}  // namespace QX::AF::ES::Registration
