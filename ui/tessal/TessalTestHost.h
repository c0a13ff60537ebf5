#pragma once
// Test fixture of the library's views: the view fixture with the library's provider and its assets as the
// package folder.
#include "testing/ViewTestHost.h"
#include "ui/tessal/ReactPackageProvider.h"

namespace QX::ReactNativeTessal::Testing {

using ::Velmo::Platform::Json;
using ::Velmo::Testing::ConsoleLines;
using ::Velmo::Testing::FindNamed;
using ::Velmo::Testing::Part;

class TessalHost : public ::Velmo::Testing::ViewHost {
public:
    // The library's assets are the package folder, or a folder the test made (holding them and files of its own).
    explicit TessalHost(const std::string& packageFolder = VELMO_TESSAL_ASSETS)
        : ViewHost({MakeReactPackageProvider()}, packageFolder) {}
};

}  // namespace QX::ReactNativeTessal::Testing
