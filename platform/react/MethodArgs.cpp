/*
 * Supplies the error texts for typed argument reads and the untyped read, which yields a shared
 * null for a position past the end.
 */
#include "platform/react/MethodArgs.h"

namespace Velmo::Platform::React {

namespace Detail {
std::string ArgText(std::size_t index, const char* what) {
    // Get passes a null `what` for an absent argument.
    if (!what) return "Argument " + std::to_string(index) + " is missing.";
    return "Argument " + std::to_string(index) + " must be " + what + ".";
}
}  // namespace Detail

const JSValue& MethodArgs::Raw(std::size_t i) const {
    static const JSValue null;
    return Has(i) ? args_[i] : null;
}

}  // namespace Velmo::Platform::React
