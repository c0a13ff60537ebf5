/*
 * Makes a file's thumbnail from its extension alone: a square PNG of one colour taken from a hash,
 * so files of one type look alike. GetThumbnail builds the image through the checksum and chunk
 * helpers and wraps it in a StorageItemThumbnail, which hands the bytes out in order from a moving
 * position. The faults set for tests are shared under a mutex and copied into each thumbnail as it
 * is made, so a later change does not reach thumbnails that exist already.
 */
#include "platform/winrt/StorageFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"

namespace Velmo::Platform::WinRT {
namespace {

std::mutex faultsMutex;
ThumbnailFaults faultsForTesting;

const std::array<std::uint32_t, 256>& CrcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// The register starts as all ones and is inverted at the end, as PNG requires; no bytes at all
// give 0.
std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes) c = CrcTable()[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::string_view bytes) {
    std::uint32_t a = 1, b = 0;
    for (char c : bytes) {
        // Reducing at every byte keeps both sums below 65521, so each fits its 16-bit half of the
        // result.
        a = (a + static_cast<std::uint8_t>(c)) % 65521u;
        b = (b + a) % 65521u;
    }
    return b << 16 | a;
}

void PutBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void PutChunk(std::string& out, std::string_view type, std::string_view data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    out += typed;
    // The checksum covers the type and the data but not the length, which is why those two are
    // joined first.
    PutBigEndian(out, Crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string StoredZlib(std::string_view raw) {
    std::string out = "\x78\x01";
    // A stored block holds at most 65535 bytes. A side of 256 gives 256 rows of 769 bytes, 196864
    // in all: three full blocks and a last one of 259. The test comes at the end so that empty
    // input still gets its final block.
    do {
        const std::size_t n = std::min<std::size_t>(raw.size(), 65535);
        const bool last = n == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        const auto len = static_cast<std::uint16_t>(n);
        // The complement follows the length, both low byte first: 784 is 0x0310 and is written as
        // 10 03 EF FC.
        const auto nlen = static_cast<std::uint16_t>(~len);
        out += static_cast<char>(len & 0xFF);
        out += static_cast<char>(len >> 8);
        out += static_cast<char>(nlen & 0xFF);
        out += static_cast<char>(nlen >> 8);
        out.append(raw.substr(0, n));
        raw.remove_prefix(n);
    } while (!raw.empty());
    return out;
}

// FNV-1a of the extension in lower case.
std::uint32_t ColourOf(std::string_view extension) {
    std::uint32_t h = 2166136261u;
    for (char c : Text::AsciiLower(extension)) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return h;
}

}  // namespace

std::string OneColourPng(std::uint32_t side, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::string header;
    PutBigEndian(header, side);
    PutBigEndian(header, side);
    // The length is passed because the literal holds zero bytes, which would otherwise end the
    // string early.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, not interlaced
    std::string row(1, '\0');                          // filter type none
    for (std::uint32_t x = 0; x < side; ++x) {
        row += static_cast<char>(red);
        row += static_cast<char>(green);
        row += static_cast<char>(blue);
    }
    std::string raw;
    raw.reserve(row.size() * side);
    for (std::uint32_t y = 0; y < side; ++y) raw += row;
    std::string zlib = StoredZlib(raw);
    // StoredZlib leaves off the stream's closing checksum. It is taken over the raw rows, not the
    // blocks, and goes high byte first.
    PutBigEndian(zlib, Adler32(raw));

    std::string png("\x89PNG\r\n\x1A\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", "");
    return png;
}

StorageItemThumbnail::StorageItemThumbnail(std::string bytes, std::uint64_t reportedSize, ThumbnailFaults faults)
    : bytes_(std::move(bytes)), size_(reportedSize), faults_(std::move(faults)) {}

std::string StorageItemThumbnail::Read(std::size_t count) {
    if (faults_.BeforeRead) faults_.BeforeRead();
    // Missing bytes are cut from the end while the reported size stays as given, so a reader sees
    // the stream end early.
    const std::size_t available = bytes_.size() - std::min(bytes_.size(), faults_.MissingBytes);
    if (faults_.FailAfterBytes && position_ >= *faults_.FailAfterBytes)
        throw std::runtime_error("The thumbnail stream failed.");
    std::size_t n = std::min(count, available - std::min(available, position_));
    if (faults_.MaxReadBytes) n = std::min(n, faults_.MaxReadBytes);
    // The check above has thrown if the position reached the limit, so this cannot wrap below
    // zero. With a limit of 10, reads of 8 return 8, then 2, then throw.
    if (faults_.FailAfterBytes) n = std::min(n, *faults_.FailAfterBytes - position_);
    std::string out = bytes_.substr(position_, n);
    position_ += n;
    return out;
}

std::future<std::string> StorageItemThumbnail::ReadAsync(std::uint32_t count) {
    // The task holds a bare pointer, so the thumbnail must outlive the future's completion. Reads
    // must not overlap either, since the position moves without a lock.
    return ThreadPool::Default().Run([this, count] { return Read(count); });
}

void StorageItemThumbnail::SetFaultsForTesting(ThumbnailFaults faults) {
    std::lock_guard lock(faultsMutex);
    faultsForTesting = std::move(faults);
}

void StorageItemThumbnail::ResetForTesting() { SetFaultsForTesting({}); }

std::shared_ptr<StorageItemThumbnail> StorageFile::GetThumbnail(ThumbnailMode, std::uint32_t requestedSize) const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) throw std::runtime_error("The system cannot find the file specified.");
    const std::uint32_t side = std::clamp<std::uint32_t>(requestedSize, 16, 256);
    std::string extension = FileType();
    if (!extension.empty()) extension.erase(0, 1);
    // The top byte of the hash is dropped. An empty extension hashes to 0x811C9DC5, which gives
    // red 0x1C, green 0x9D and blue 0xC5.
    const std::uint32_t colour = ColourOf(extension);
    std::string png = OneColourPng(side, static_cast<std::uint8_t>(colour >> 16),
                                   static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour));
    ThumbnailFaults faults;
    {
        std::lock_guard lock(faultsMutex);
        faults = faultsForTesting;
    }
    const std::uint64_t size = png.size();
    return std::make_shared<StorageItemThumbnail>(std::move(png), size, std::move(faults));
}

std::future<std::shared_ptr<StorageItemThumbnail>> StorageFile::GetThumbnailAsync(ThumbnailMode mode,
                                                                                  std::uint32_t requestedSize) const {
    // The file object is copied into the task, so the caller's own may be gone before it runs.
    return ThreadPool::Default().Run(
        [file = *this, mode, requestedSize] { return file.GetThumbnail(mode, requestedSize); });
}

}  // namespace Velmo::Platform::WinRT
