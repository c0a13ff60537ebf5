/*
 * Holds any combination of the three components in one 32-bit value, with the bitwise operators
 * that a scoped enum lacks.
 */
#pragma once
// Which of the maker's companion components are installed, as a set of flags.
#include <cstdint>

namespace Qx::Bridge::SDKs::CorvelGlobalSdk {

// Each component has its own bit, so values combine without overlap: 5 is 1 | 4, driver and
// analytics without services.
enum class CorvelInstallState : std::int32_t {
    None = 0,
    CorvelDriverInstalled = 1,
    CorvelServicesInstalled = 2,
    QxAnalyticsServiceInstalled = 4,
};

constexpr CorvelInstallState operator|(CorvelInstallState a, CorvelInstallState b) {
    return static_cast<CorvelInstallState>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr CorvelInstallState operator&(CorvelInstallState a, CorvelInstallState b) {
    return static_cast<CorvelInstallState>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr CorvelInstallState& operator|=(CorvelInstallState& a, CorvelInstallState b) { return a = a | b; }

}  // namespace Qx::Bridge::SDKs::CorvelGlobalSdk
