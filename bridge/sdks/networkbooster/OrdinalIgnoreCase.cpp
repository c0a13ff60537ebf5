/*
 * Both comparisons decode UTF-8 into vectors of upper-cased code points and compare those, so
 * letters whose two cases differ in byte length still match.
 */
#include "bridge/sdks/networkbooster/OrdinalIgnoreCase.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK {

namespace {

std::vector<UChar32> UpperCodePoints(std::string_view text) {
    std::vector<UChar32> out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT moves i forward and gives a negative c for ill-formed bytes. These become
        // U+FFFD, so different malformed sequences can compare equal.
        out.push_back(c < 0 ? 0xFFFD : u_toupper(c));
    }
    return out;
}

}  // namespace

bool EqualsOrdinalIgnoreCase(std::string_view a, std::string_view b) {
    return UpperCodePoints(a) == UpperCodePoints(b);
}

bool ContainsOrdinalIgnoreCase(std::string_view text, std::string_view part) {
    if (part.empty()) return true;
    auto t = UpperCodePoints(text);
    auto p = UpperCodePoints(part);
    return std::search(t.begin(), t.end(), p.begin(), p.end()) != t.end();
}

}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK
