#pragma once
// The Store's view of this application: which updates of the package and its optional packages are pending.
// A test surface says what the Store reports; by default nothing is pending.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmo::Platform::WinRT {

struct StorePackageUpdate {
    std::optional<std::string> PackageFamilyName;  // none when the Store names no package
    bool Mandatory = false;
};

class StoreContext {
public:
    // The current user's Store context.
    static std::shared_ptr<StoreContext> GetDefault();
    // Blocking (callers run it on the pool); throws std::runtime_error when the Store cannot be reached.
    std::vector<StorePackageUpdate> GetAppAndOptionalStorePackageUpdates() const;

    // Test surface.
    static void SetPendingUpdates(std::vector<StorePackageUpdate> updates);
    static void SetFailure(std::string message);  // empty: the Store answers
    static void ResetForTesting();
};

}  // namespace Velmo::Platform::WinRT
