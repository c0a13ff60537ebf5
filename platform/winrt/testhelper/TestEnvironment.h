#pragma once
// The shared test fixtures under the names these tests use.
#include "testing/TestSupport.h"

namespace Velmo::Platform::WinRT::Testing {

using ScopedEnv = ::Velmo::Testing::EnvVar;
using TempFolder = ::Velmo::Testing::TempDir;

}  // namespace Velmo::Platform::WinRT::Testing
