/*
 * Turns request text into a JSON object and picks typed members from it, giving nothing for
 * whatever does not fit, and supplies the services' case-blind name comparison and profile error.
 */
#include "tools/services/ServiceSupport.h"

#include <stdexcept>

namespace Velmo::Tools::Services {

std::optional<Json> ParseRequest(const std::string& message) {
    auto request = ::Velmo::Platform::TryParseJson(message);
    if (!request || !request->is_object()) return std::nullopt;
    return request;
}

std::optional<std::string> TextMember(const Json& request, std::string_view name) {
    auto it = request.find(name);
    if (it == request.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int32_t> IntMember(const Json& request, std::string_view name) {
    auto it = request.find(name);
    // A JSON 5.0 is a floating-point number and gives nothing.
    if (it == request.end() || !it->is_number_integer()) return std::nullopt;
    return ::Velmo::Platform::ReadInteger<std::int32_t>(*it);
}

std::string FoldCase(std::string_view text) {
    std::string folded(text);
    // Bytes above 127 stay as they are, whatever the locale.
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// Folding keeps the length, so unequal sizes can skip the copies.
bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && FoldCase(a) == FoldCase(b); }

void BadProfile(std::string_view module, std::string_view what) {
    throw std::invalid_argument("the profile's \"" + std::string(module) + "\" " + std::string(what));
}

}  // namespace Velmo::Tools::Services
