#pragma once
// The package-provider list: one row per provider, in the fixed order the host asks them. A row names the
// provider's class and the factory that makes it; a row whose subsystem is not built yet has no factory
// and gets a provider of that name that registers nothing. Plugging a provider in is replacing the null
// factory of its row with the subsystem's MakeReactPackageProvider.
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/react/ReactPackage.h"

namespace QX::Velmo {

using ::Velmo::Platform::React::IReactPackageProvider;
using ProviderFactory = std::shared_ptr<IReactPackageProvider> (*)();

struct PackageProviderEntry {
    std::string_view ClassName;
    ProviderFactory Factory;  // null: not built yet
};

// A provider that registers nothing, known by its class name (community packages, subsystems not built yet).
class NamedPackageProvider final : public IReactPackageProvider {
public:
    explicit NamedPackageProvider(std::string className) : className_(std::move(className)) {}
    void CreatePackage(::Velmo::Platform::React::IReactPackageBuilder&) override {}
    std::string ClassName() const override { return className_; }

private:
    std::string className_;
};

std::shared_ptr<IReactPackageProvider> MakeProvider(const PackageProviderEntry& entry);

class AutolinkedNativeModules {
public:
    // The 44 autolinked providers, in order.
    static std::span<const PackageProviderEntry> Entries();
    // Appends one new instance of each, in order.
    static void RegisterAutolinkedNativeModulePackages(std::vector<std::shared_ptr<IReactPackageProvider>>& providers);
};

}  // namespace QX::Velmo
