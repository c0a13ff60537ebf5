/*
 * Adapts an unregistration's request text to the service's version. The connection must be opened
 * beforehand, as Registration::Begin does, because the version is the one reported at the last
 * open.
 */
#include "bridge/sdks/systemproperties/SystemPropertiesService.h"

#include "bridge/HsaClientException.h"

namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Detail {

using Exceptions::HsaClientException;
using ::Velmo::Platform::Json;

std::string RemoveOptionalParameters(const std::string& request) {
    auto version = GetVersion();
    // A missing version is not "older": without it nothing can be decided, so nothing is sent.
    if (!version) throw HsaClientException("The service did not report its version.");
    // 1.21 and 2.0 return here; 1.20 goes on, and so does 0.30, since the minor number counts only
    // under major 1.
    if (version->Major > 1 || (version->Major == 1 && version->Minor >= 21)) return request;

    Json json = ::Velmo::Platform::ParseJson(request);
    bool removed = false;
    if (json.is_object()) {
        auto params = json.find("commandParams");
        // A request without a parameter carries null here, hence the object test.
        if (params != json.end() && params->is_object() && params->contains("delayDeliverySec")) {
            params->erase("delayDeliverySec");
            removed = true;
        }
    }
    return removed ? JsonObjects::Serialize(json) : request;
}

}  // namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Detail
