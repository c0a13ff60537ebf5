// Any analytics agent reply read as a status, and any record text read as a consent record or as privacy
// documents: a status or none, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analytics/library/AnalyticsResult.h"
#include "analytics/library/ConsentRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view reply(reinterpret_cast<const char*>(data), size);
    (void)QX::Analytics::AnalyticsResultMethods::MessageToStatusCode(reply);
    (void)QX::Analytics::AnalyticsResultMethods::ParseErrorCode(reply);
    (void)QX::Analytics::Consent::ConsentObject::FromJson(reply);
    (void)QX::Analytics::Consent::PrivacyDocuments::FromJson(reply);
    return 0;
}
