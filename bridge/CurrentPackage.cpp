#include "bridge/CurrentPackage.h"

#include <mutex>

namespace Qx::Bridge {
namespace {

struct Override {
    std::mutex mutex;
    bool active = false;
    std::optional<std::string> familyName;
};

Override& TheOverride() {
    static Override* o = new Override;  // never destroyed: read by loggers until exit
    return *o;
}

std::optional<std::string> PlatformFamilyName() {
    // TODO(winrt): read the package identity of the platform stand-in.
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CurrentPackageFamilyName() {
    auto& o = TheOverride();
    {
        std::lock_guard lock(o.mutex);
        if (o.active) return o.familyName;
    }
    return PlatformFamilyName();
}

ScopedPackageFamilyName::ScopedPackageFamilyName(std::optional<std::string> familyName) {
    auto& o = TheOverride();
    std::lock_guard lock(o.mutex);
    hadPrevious_ = o.active;
    previous_ = std::move(o.familyName);
    o.active = true;
    o.familyName = std::move(familyName);
}

ScopedPackageFamilyName::~ScopedPackageFamilyName() {
    auto& o = TheOverride();
    std::lock_guard lock(o.mutex);
    o.active = hadPrevious_;
    o.familyName = std::move(previous_);
}

}  // namespace Qx::Bridge
