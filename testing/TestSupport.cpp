/*
 * Temporary folders and environment overrides that are undone by their destructors.
 */
#include "testing/TestSupport.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace Velmo::Testing {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmo-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the path is taken from the buffer afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

EnvVar::EnvVar(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // Copied before the change; an empty old_ records that the variable was unset.
    if (const char* v = std::getenv(name_.c_str())) old_ = v;
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

EnvVar::~EnvVar() {
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

}  // namespace Velmo::Testing
