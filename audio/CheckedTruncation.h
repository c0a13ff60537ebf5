#pragma once
// Truncation of a component's number toward zero to a 32-bit integer, checked: a value that is not finite
// or does not fit fails instead of converting undefinedly.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "platform/core/Text.h"

namespace QX::AudioControl {

template <class F>
std::int32_t TruncateToInt32(F value) {
    static_assert(std::is_floating_point_v<F>);
    double t = std::trunc(static_cast<double>(value));
    if (!(t >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          t <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        throw std::overflow_error("The value " + ::Velmo::Platform::Text::Double(static_cast<double>(value)) +
                                  " cannot be truncated to a 32-bit integer.");
    return static_cast<std::int32_t>(t);
}

}  // namespace QX::AudioControl
