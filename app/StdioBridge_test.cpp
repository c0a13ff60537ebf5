#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "app/StdioBridge.h"

namespace {

using QX::Velmo::LineReader;

// Feeds `input` through a pipe in writes of `chunk` bytes and collects what the reader hands over.
struct Read {
    std::vector<std::string> lines;  // an overlong line shows as "<overlong>"
    bool ended = false;
};
Read ReadThroughPipe(const std::string& input, std::size_t chunk, std::size_t maxLine = LineReader::MaxLineLength) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        for (std::size_t at = 0; at < input.size(); at += chunk) {
            auto n = std::min(chunk, input.size() - at);
            EXPECT_EQ(::write(fds[1], input.data() + at, n), static_cast<ssize_t>(n));
        }
        ::close(fds[1]);
    });
    Read out;
    LineReader reader(fds[0], maxLine);
    out.ended = reader.Run([&](std::string_view l) { out.lines.emplace_back(l); },
                           [&] { out.lines.emplace_back("<overlong>"); });
    writer.join();
    ::close(fds[0]);
    return out;
}

TEST(LineReader, HandsOverLinesSplitAcrossReadsAndTheLastOneWithoutAnEnd) {
    auto r = ReadThroughPipe("a\n\nbc\r\nde\nlast", 3);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"a", "", "bc\r", "de", "last"}));
}

TEST(LineReader, ALineOverTheBoundIsRefusedOnceAndSkippedAndTheNextLinesAreServed) {
    // The bound is met exactly, passed inside one read and across reads, and by a last line without an end.
    const std::string input = "12345\n123456\nok\n1234567890123\nnext\n1234567";
    for (std::size_t chunk : {1u, 2u, 4u, 7u, 64u}) {
        auto r = ReadThroughPipe(input, chunk, 5);
        EXPECT_EQ(r.lines, (std::vector<std::string>{"12345", "<overlong>", "ok", "<overlong>", "next", "<overlong>"}))
            << "reads of " << chunk;
    }
}

}  // namespace
