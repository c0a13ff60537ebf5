#pragma once
// A file of the package's folders, known by its full path, and its thumbnail. The thumbnail of a file is a
// one-colour PNG picture whose colour is hashed from the file's extension (ignoring case): min(requested
// size, 256) pixels square, at least 16. Its stream reports its size and is read in parts.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace Velmo::Platform::WinRT {

enum class ThumbnailMode : std::int32_t {
    PicturesView = 0,
    VideosView = 1,
    MusicView = 2,
    DocumentsView = 3,
    ListView = 4,
    SingleItem = 5,
};

// Test seam: what the thumbnail streams made from now on do wrong.
struct ThumbnailFaults {
    std::size_t MaxReadBytes = 0;               // each read gives at most this many bytes (0: no limit)
    std::optional<std::size_t> FailAfterBytes;  // a read past this many bytes fails
    std::size_t MissingBytes = 0;               // the stream ends this many bytes before its reported size
    std::function<void()> BeforeRead;           // runs before each read
};

class StorageItemThumbnail {
public:
    StorageItemThumbnail(std::string bytes, std::uint64_t reportedSize, ThumbnailFaults faults);

    // The size in bytes the stream reports.
    std::uint64_t Size() const { return size_; }
    std::string ContentType() const { return "image/png"; }
    // Up to `count` bytes from the current position (fewer may come); "" at the stream's end. Throws
    // std::runtime_error when the stream fails.
    std::string Read(std::size_t count);
    // The same on the thread pool; the thumbnail must outlive it.
    std::future<std::string> ReadAsync(std::uint32_t count);

    static void SetFaultsForTesting(ThumbnailFaults faults);
    static void ResetForTesting();

private:
    std::string bytes_;
    std::uint64_t size_;
    ThumbnailFaults faults_;
    std::size_t position_ = 0;
};

class StorageFile {
public:
    explicit StorageFile(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& Path() const { return path_; }
    // The extension with its dot (".EXE"), "" without one.
    std::string FileType() const { return path_.extension().string(); }

    // Throws std::runtime_error when the file does not exist.
    std::shared_ptr<StorageItemThumbnail> GetThumbnail(ThumbnailMode mode, std::uint32_t requestedSize) const;
    // The same on the thread pool.
    std::future<std::shared_ptr<StorageItemThumbnail>> GetThumbnailAsync(ThumbnailMode mode,
                                                                         std::uint32_t requestedSize) const;

private:
    std::filesystem::path path_;
};

// The one-colour PNG picture, `side` pixels square (stored deflate blocks, CRC-32, Adler-32).
std::string OneColourPng(std::uint32_t side, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace Velmo::Platform::WinRT
