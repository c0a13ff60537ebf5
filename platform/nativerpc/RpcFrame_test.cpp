// Reading frames off a socket: growth as bytes arrive, and the wait hook the host times reads with.
#include "platform/nativerpc/RpcFrame.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/nativerpc/NativeRpcTestSupport.h"

namespace Velmo::Platform::NativeRpc::Testing {
namespace {

// Owns both ends of a connected stream socket, so one test can play peer and reader; a test may
// close the writing end early.
struct SocketPair {
    int reader = -1;
    int writer = -1;
    SocketPair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        reader = fds[0];
        writer = fds[1];
    }
    ~SocketPair() {
        ::close(reader);
        CloseWriter();
    }
    void Write(const std::string& bytes) const { ASSERT_TRUE(WriteAll(writer, bytes)); }
    void CloseWriter() {
        if (writer >= 0) ::close(writer);
        // The destructor calls this again, and the -1 keeps it from closing a descriptor number
        // that may have been reused.
        writer = -1;
    }
};

TEST(ReadFrame, AnAnnouncedLengthCostsNoMemoryUntilItsBytesArrive) {
    SocketPair pair;
    pair.Write(Le32(MaxFrameLength) + std::string(10, 'x'));
    // Ends the stream 10 bytes into the body; with the writer open, the blocking read would wait
    // forever.
    pair.CloseWriter();
    std::string body;
    EXPECT_EQ(ReadFrame(pair.reader, body), FrameRead::Lost);
    EXPECT_LT(body.capacity(), 1024u * 1024u);
}

TEST(ReadFrame, ALargeFrameSentInPiecesArrivesWhole) {
    SocketPair pair;
    std::string fields(700 * 1024 + 3, '\0');
    // The pattern repeats every 256 bytes and 50000 is no multiple of that, so a lost or swapped
    // full piece changes the content.
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = static_cast<char>(i * 7);
    const std::string frame = Frame(0x02, fields);
    // Writing needs its own thread: a blocking write can fill the socket buffer and stall until
    // this thread reads.
    std::thread sender([&] {
        for (std::size_t at = 0; at < frame.size(); at += 50000) pair.Write(frame.substr(at, 50000));
    });
    std::string body;
    EXPECT_EQ(ReadFrame(pair.reader, body), FrameRead::Ok);
    sender.join();
    EXPECT_EQ(body, frame.substr(4));
}

TEST(ReadFrame, TheWaitHookIsToldWhetherTheFrameHasStarted) {
    SocketPair pair;
    const std::string frame = Frame(0x03);
    std::vector<bool> waits;
    std::string body;
    // Each wait lets the next part of the frame arrive: nothing, then two bytes, then the rest.
    auto result = ReadFrame(pair.reader, body, [&](bool started) {
        waits.push_back(started);
        // The five-byte frame is cut inside its length prefix, so the second wait reports a
        // started frame before any body byte exists.
        pair.Write(waits.size() == 1 ? frame.substr(0, 2) : frame.substr(2));
    });
    EXPECT_EQ(result, FrameRead::Ok);
    EXPECT_EQ(waits, (std::vector<bool>{false, true}));
    EXPECT_EQ(body, "\x03");

    waits.clear();
    pair.CloseWriter();
    // End of stream before a first byte is Closed, not Lost.
    EXPECT_EQ(ReadFrame(pair.reader, body, [&](bool started) { waits.push_back(started); }), FrameRead::Closed);
}

}  // namespace
}  // namespace Velmo::Platform::NativeRpc::Testing
