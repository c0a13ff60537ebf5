/*
 * Registers one promise method that forwards its two optional texts to a decryption call of the
 * SDK and answers with an object holding only the `information` field.
 */
#include "modules/cryptography/CryptographyUtilityModule.h"

#include <optional>
#include <string>

#include "bridge/sdks/cryptography/CryptographyUtilityHelper.h"

namespace QX::AF::ES::CryptographyUtility {

using namespace AppFramework::Common;
using Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::CryptographyUtilityHelper;
using Qx::Bridge::Client::SDKs::CryptographyUtilitySDK::JsonObjects::DecryptInformationResponse;
using Text = std::optional<std::string>;

namespace {
// A helper of its own for each call.
DecryptInformationResponse Decrypt(Text cipherText, Text configurationId) {
    // Both texts are moved out, so neither may be read after this call. An absent text travels on
    // as nullopt and is not turned into "", because the SDK refuses the two cases with different
    // messages.
    return CryptographyUtilityHelper().DecryptInformation(std::move(cipherText), std::move(configurationId));
}
}  // namespace

void CryptographyUtilityModule::Register(ModuleBuilder<CryptographyUtilityModule>& m) {
    m.Row<Text, Text>("decryptInformation", &Decrypt,
                      AsObject(Member("information", &DecryptInformationResponse::Information)),
                      "CryptographyUtilityModule.DecryptInformation");
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<CryptographyUtilityModule>("QX.AF.ES.CryptographyUtility.ReactPackageProvider");
}

}  // namespace QX::AF::ES::CryptographyUtility
