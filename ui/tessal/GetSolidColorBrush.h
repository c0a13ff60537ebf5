#pragma once
// The library's colour helpers. FromHex removes every "#" and reads the first six characters left as
// red, green and blue (either letter case; what follows the sixth is not read), giving an opaque brush;
// a null text, fewer than six characters or a pair that is not two hexadecimal digits is an error.
// FromUint hands a processed colour number (0xAARRGGBB) to the host's brush conversion.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/xaml/Media.h"

namespace QX::ReactNativeTessal::Utils {

namespace Xaml = ::Velmo::Platform::Xaml;

class GetSolidColorBrush {
public:
    static Xaml::SolidColorBrushPtr FromHex(const std::optional<std::string>& hex);
    static Xaml::Color ColorFromHex(const std::optional<std::string>& hex);
    static Xaml::SolidColorBrushPtr FromUint(std::optional<std::uint32_t> value);
};

}  // namespace QX::ReactNativeTessal::Utils
