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
    TessalHost() : ViewHost({MakeReactPackageProvider()}, VELMO_TESSAL_ASSETS) {}
};

}  // namespace QX::ReactNativeTessal::Testing
