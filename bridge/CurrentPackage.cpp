/*
 * Asks the platform for the package family name and turns a missing package identity into an empty
 * optional; other exceptions pass through.
 */
#include "bridge/CurrentPackage.h"

#include "platform/winrt/Package.h"

namespace Qx::Bridge {

std::optional<std::string> CurrentPackageFamilyName() {
    using ::Velmo::Platform::WinRT::Package;
    try {
        return Package::Current().Id().FamilyName();
    } catch (const ::Velmo::Platform::WinRT::NoPackageIdentityError&) {
        return std::nullopt;
    }
}

}  // namespace Qx::Bridge
