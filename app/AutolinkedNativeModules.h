#pragma once
// The package-provider list: one row per provider, in the fixed order the host asks them. A row is either
// the factory of a built provider (`&Subsystem::MakeReactPackageProvider`, whose provider carries its own
// class name) or the class name of a provider not built yet, which gets a provider of that name that
// registers nothing. Plugging a provider in is replacing the class name of its row with its factory.
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/react/ReactPackage.h"

namespace QX::Velmo {

using ::Velmo::Platform::React::IReactPackageProvider;
using ProviderFactory = std::shared_ptr<IReactPackageProvider> (*)();

struct PackageProviderEntry {
    constexpr PackageProviderEntry(ProviderFactory factory) : Factory(factory) {}
    constexpr PackageProviderEntry(const char* className) : ClassName(className) {}

    std::string_view ClassName;         // in a table as written, empty for a built provider
    ProviderFactory Factory = nullptr;  // null: not built yet
};

// A table of rows as written, each row with its class name (a built provider's asked of it once).
class ProviderTable {
public:
    explicit ProviderTable(std::span<const PackageProviderEntry> rows);
    std::span<const PackageProviderEntry> Rows() const { return rows_; }

private:
    std::deque<std::string> names_;  // stable addresses for the rows' views
    std::vector<PackageProviderEntry> rows_;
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
    // The 44 autolinked providers, in order, each with its class name.
    static std::span<const PackageProviderEntry> Entries();
    // Appends one new instance of each, in order.
    static void RegisterAutolinkedNativeModulePackages(std::vector<std::shared_ptr<IReactPackageProvider>>& providers);
};

}  // namespace QX::Velmo
