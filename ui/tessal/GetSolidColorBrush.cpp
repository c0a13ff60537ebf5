/*
 * Turns colour text or a colour number into a solid brush, and reports unusable input by throwing
 * std::invalid_argument instead of returning null. FromHex wraps the colour that ColorFromHex
 * parses, while FromUint relies on the host's conversion.
 */
#include "ui/tessal/GetSolidColorBrush.h"

#include <stdexcept>

#include "platform/core/Text.h"
#include "platform/react/ViewManager.h"

namespace QX::ReactNativeTessal::Utils {

Xaml::Color GetSolidColorBrush::ColorFromHex(const std::optional<std::string>& hex) {
    if (!hex) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("hex"));
    std::string digits;
    for (char c : *hex)
        if (c != '#') digits += c;
    if (digits.size() < 6) throw std::invalid_argument("'" + *hex + "' is not a colour of six hexadecimal digits.");
    std::uint8_t rgb[3];
    for (std::size_t i = 0; i < 3; ++i) {
        // A negative digit value marks a character that is not hexadecimal. For "1A", hi is 1 and
        // lo is 10, so the byte is 26.
        int hi = Xaml::Detail::HexDigitValue(digits[2 * i]), lo = Xaml::Detail::HexDigitValue(digits[2 * i + 1]);
        if (hi < 0 || lo < 0)
            throw std::invalid_argument("'" + digits.substr(2 * i, 2) + "' of '" + *hex +
                                        "' is not a hexadecimal byte.");
        rgb[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Xaml::Color{255, rgb[0], rgb[1], rgb[2]};
}

Xaml::SolidColorBrushPtr GetSolidColorBrush::FromHex(const std::optional<std::string>& hex) {
    return std::make_shared<Xaml::SolidColorBrush>(ColorFromHex(hex));
}

Xaml::SolidColorBrushPtr GetSolidColorBrush::FromUint(std::optional<std::uint32_t> value) {
    // An absent number is passed on as JSON null. If the conversion gives null or another kind of
    // brush, the cast below yields null and the call throws.
    auto brush = ::Velmo::Platform::React::BrushFromColorValue(value ? ::Velmo::Platform::Json(*value)
                                                                     : ::Velmo::Platform::Json(nullptr));
    auto solid = std::dynamic_pointer_cast<Xaml::SolidColorBrush>(brush);
    if (!solid) throw std::invalid_argument("The colour gives no solid-colour brush.");
    return solid;
}

}  // namespace QX::ReactNativeTessal::Utils
