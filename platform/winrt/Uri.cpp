/*
 * Checks a text's scheme and characters, then cuts it into a lower-cased scheme, an authority and
 * the remainder, keeping the original text unchanged for comparison.
 */
#include "platform/winrt/Uri.h"

#include <cctype>

#include "platform/core/Text.h"

namespace Velmo::Platform::WinRT {

namespace {
bool SchemeChar(char c, bool first) {
    // The cast matters: isalpha and isdigit are undefined for a negative char.
    auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) return true;
    return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}
}  // namespace

Uri::Uri(std::string_view text) {
    // The text itself is never quoted: an address may carry a secret.
    auto fail = [] { return UriFormatError("Invalid URI: the text is not an absolute URI."); };
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) throw fail();
    for (std::size_t i = 0; i < colon; ++i)
        if (!SchemeChar(text[i], i == 0)) throw fail();
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == ' ') throw fail();
    std::string_view rest = text.substr(colon + 1);
    text_ = std::string(text);
    scheme_ = Text::AsciiLower(text.substr(0, colon));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto slash = rest.find('/');
        host_ = std::string(rest.substr(0, slash));
        path_ = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
    } else {
        if (rest.empty()) throw fail();
        path_ = std::string(rest);
    }
}

}  // namespace Velmo::Platform::WinRT
