#pragma once
// Gives the test process the application's package identity ("QX.Velmo") and a fresh data root
// (VELMO_DATA_DIR) for the scope's life, and forgets both afterwards so no state leaks into the next test.
#include "platform/winrt/PackageTestScope.h"
#include "testing/TestSupport.h"

namespace Velmo::Testing {

class PackageScope : public Platform::WinRT::Testing::PackageTestScope {
public:
    explicit PackageScope(Platform::WinRT::PackageVersion version = {1, 2, 3, 0})
        : PackageTestScope(version, "QX.Velmo") {}
};

}  // namespace Velmo::Testing
