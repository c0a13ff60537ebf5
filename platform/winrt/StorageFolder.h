#pragma once
// A folder of the package or of its application data, known by its full path.
#include <filesystem>
#include <utility>

namespace Velmo::Platform::WinRT {

class StorageFolder {
public:
    explicit StorageFolder(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace Velmo::Platform::WinRT
