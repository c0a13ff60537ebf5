/*
 * Converts version text to numbers and back, and builds a ServerInfo from a JSON object by handing
 * its version text to Version::Parse, whose exceptions pass through to the caller.
 */
#include "bridge/ServerInfo.h"

#include <charconv>
#include <stdexcept>
#include <vector>

namespace Qx::Bridge::Client {

Version Version::Parse(std::string_view text) {
    std::vector<std::int32_t> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        std::int32_t value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars accepts "-1", which would read as a part not given, so a minus is refused;
        // the end check refuses "2a", where parsing stops early. The empty test must precede
        // part[0].
        if (part.empty() || part[0] == '-' || ec != std::errc() || end != part.data() + part.size())
            throw std::invalid_argument("The version text is not a version number.");
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        // After a trailing dot, as in "1.2.", start equals the text's size, so the next part is
        // empty and is refused.
        start = dot + 1;
    }
    if (parts.size() < 2 || parts.size() > 4) throw std::invalid_argument("The version text is not a version number.");
    Version v;
    v.Major = parts[0];
    v.Minor = parts[1];
    if (parts.size() > 2) v.Build = parts[2];
    if (parts.size() > 3) v.Revision = parts[3];
    return v;
}

std::string Version::ToString() const {
    std::string s = std::to_string(Major) + "." + std::to_string(Minor);
    if (Build >= 0) s += "." + std::to_string(Build);
    // A revision without a build is dropped: 1, 2, -1, 5 gives "1.2".
    if (Build >= 0 && Revision >= 0) s += "." + std::to_string(Revision);
    return s;
}

ServerInfo ServerInfoConverter::ReadJson(const ::Velmo::Platform::Json& json) {
    if (!json.is_object())
        throw std::runtime_error("ServerInfoConverter can only convert json objects to type ServerInfo");
    std::optional<std::string> version;
    for (const auto& [name, value] : json.items()) {
        if (name != VersionKey) continue;
        if (value.is_null()) throw std::invalid_argument("The version text is absent.");
        // A member that is not text is left out, so a number beside the version does not discard it.
        if (value.is_string()) version = value.get<std::string>();
    }
    // Empty text still counts as a version here, so it throws in Parse instead of giving a
    // ServerInfo without one.
    return version ? ServerInfo(*version) : ServerInfo();
}

void ServerInfoConverter::WriteJson() { throw std::logic_error("WriteJson not implemented"); }

}  // namespace Qx::Bridge::Client
