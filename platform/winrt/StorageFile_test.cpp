/*
 * Takes the generated pictures apart byte by byte, then reads thumbnails of files made in a
 * temporary folder. ChunksOf splits a picture into its chunks, Unstored unpacks the image data,
 * and BigEndian reads the numbers for both. Stream faults are static state that a thumbnail takes
 * up when it is made, so a test sets them before asking for the thumbnail and the fixture resets
 * them afterwards.
 */
#include "platform/winrt/StorageFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/winrt/testhelper/TestEnvironment.h"

namespace Velmo::Platform::WinRT {
namespace {

// The cast to an unsigned byte keeps a char of 0x80 or more from spreading its sign over the
// higher bits. The bytes 00 00 01 00 give 256.
std::uint32_t BigEndian(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

struct Chunk {
    std::string type;
    std::string data;
    std::uint32_t crc;
};

std::vector<Chunk> ChunksOf(const std::string& png) {
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    std::vector<Chunk> chunks;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes surround
    // the data. The 13 data bytes of IHDR put the second chunk at 8 + 12 + 13 = 33.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t size = BigEndian(png, at);
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, size), BigEndian(png, at + 8 + size)});
        at += 12 + size;
    }
    return chunks;
}

// The image data of a zlib stream of stored blocks, and its Adler-32.
std::pair<std::string, std::uint32_t> Unstored(const std::string& zlib) {
    EXPECT_EQ(zlib.substr(0, 2), "\x78\x01");
    std::string raw;
    std::size_t at = 2;
    // Bit 0 of a block's first byte marks the last block. The 16-bit length allows 65,535 bytes a
    // block, so the 196,864 raw bytes of a 256-pixel picture need at least four.
    for (bool last = false; !last;) {
        last = zlib[at] & 1;
        const auto len = static_cast<std::size_t>(static_cast<std::uint8_t>(zlib[at + 1]) |
                                                  static_cast<std::uint8_t>(zlib[at + 2]) << 8);
        const auto nlen = static_cast<std::size_t>(static_cast<std::uint8_t>(zlib[at + 3]) |
                                                   static_cast<std::uint8_t>(zlib[at + 4]) << 8);
        // The second length is the complement of the first: 784 bytes are 0x0310 and 0xFCEF, which
        // together set all 16 bits.
        EXPECT_EQ(len ^ nlen, 0xFFFFu);
        raw += zlib.substr(at + 5, len);
        at += 5 + len;
    }
    EXPECT_EQ(at + 4, zlib.size());
    return {raw, BigEndian(zlib, at)};
}

TEST(OneColourPngTest, IsAValidPictureOfOneColourInStoredBlocks) {
    // Known answers from an independent implementation (zlib).
    auto small = ChunksOf(OneColourPng(16, 1, 2, 3));
    ASSERT_EQ(small.size(), 3u);
    EXPECT_EQ(small[0].type, "IHDR");
    EXPECT_EQ(small[0].crc, 0x90916836u);
    EXPECT_EQ(Unstored(small[1].data).second, 0x31970601u);
    EXPECT_EQ(small[2].type, "IEND");
    EXPECT_EQ(small[2].crc, 0xAE426082u);

    auto large = ChunksOf(OneColourPng(256, 1, 2, 3));
    EXPECT_EQ(BigEndian(large[0].data, 0), 256u);
    auto [raw, adler] = Unstored(large[1].data);
    EXPECT_EQ(adler, 0x35F8005Bu);
    // A row is one filter byte, 0 for unfiltered, and three bytes a pixel: 1 + 3 * 256 = 769.
    std::string row(1, '\0');
    for (int i = 0; i < 256; ++i) row += "\x01\x02\x03";
    ASSERT_EQ(raw.size(), row.size() * 256);
    for (std::size_t y = 0; y < 256; ++y) ASSERT_EQ(raw.compare(y * row.size(), row.size(), row), 0) << y;
}

class ThumbnailTest : public ::testing::Test {
protected:
    ~ThumbnailTest() override { StorageItemThumbnail::ResetForTesting(); }

    StorageFile File(const std::string& name) {
        // Opening the stream creates the empty file that GetThumbnail requires; the colour depends
        // on the name alone.
        std::ofstream(folder.Path() / name).flush();
        return StorageFile(folder.Path() / name);
    }
    static std::string ReadWhole(StorageItemThumbnail& t) {
        std::string all;
        for (std::string part; !(part = t.Read(1 << 20)).empty();) all += part;
        return all;
    }

    Testing::TempFolder folder;
};

TEST_F(ThumbnailTest, TheSideIsTheRequestedSizeWithinSixteenTo256AndTheColourFollowsTheExtension) {
    for (auto [requested, side] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 16}, {8, 16}, {32, 32}, {256, 256}, {4000, 256}}) {
        auto t = File("dummy.EXE").GetThumbnailAsync(ThumbnailMode::SingleItem, requested).get();
        std::string png = ReadWhole(*t);
        EXPECT_EQ(png.size(), t->Size());
        // Bytes 4 to 7 of IHDR hold the height; the width comes before it.
        EXPECT_EQ(BigEndian(ChunksOf(png)[0].data, 4), side) << requested;
    }
    auto colour = [&](const std::string& name) {
        auto t = File(name).GetThumbnail(ThumbnailMode::SingleItem, 16);
        // Skips the filter byte of the first row to get the red, green and blue of its first
        // pixel.
        return Unstored(ChunksOf(ReadWhole(*t))[1].data).first.substr(1, 3);
    };
    EXPECT_EQ(colour("a.EXE"), colour("b.exe"));
    EXPECT_NE(colour("a.exe"), colour("a.txt"));
    EXPECT_THROW(StorageFile(folder.Path() / "missing.exe").GetThumbnail(ThumbnailMode::SingleItem, 16),
                 std::runtime_error);
}

TEST_F(ThumbnailTest, TheSeamGivesShortReadsAFailurePartWayAndFewerBytesThanReported) {
    StorageItemThumbnail::SetFaultsForTesting({.MaxReadBytes = 7});
    auto shortReads = File("x.png").GetThumbnail(ThumbnailMode::SingleItem, 16);
    EXPECT_EQ(shortReads->ReadAsync(100).get().size(), 7u);

    StorageItemThumbnail::SetFaultsForTesting({.FailAfterBytes = 10});
    auto failing = File("x.png").GetThumbnail(ThumbnailMode::SingleItem, 16);
    // The limit falls inside this read, which still gives the 10 bytes before it; the next read
    // starts at the limit and throws.
    EXPECT_EQ(failing->Read(100).size(), 10u);
    EXPECT_THROW(failing->Read(100), std::runtime_error);

    StorageItemThumbnail::SetFaultsForTesting({.MissingBytes = 5});
    auto truncated = File("x.png").GetThumbnail(ThumbnailMode::SingleItem, 16);
    EXPECT_EQ(ReadWhole(*truncated).size() + 5, truncated->Size());
}

}  // namespace
}  // namespace Velmo::Platform::WinRT
