/*
 * Builds, sends, receives and parses frames: a four-byte little-endian length, then a body of one
 * type byte and its fields. FrameWriter collects fields and Finish fills in the length, after
 * which WriteAll can send the bytes. On the other side ReadFrame fetches one body, which
 * FrameReader then takes apart in the same field order. Both classes remember a failure, so
 * callers can chain fields and check once at the end.
 */
#include "platform/nativerpc/RpcFrame.h"

#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

namespace Velmo::Platform::NativeRpc {

namespace {

// Lowest byte first: 0x0102 in two bytes becomes 02 01.
void PutLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller must make sure that `pos + bytes` lies within `in`. The cast to unsigned char stops
// bytes from 0x80 up from being sign-extended over the higher ones.
std::uint64_t GetLe(std::string_view in, std::size_t pos, int bytes) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(bytes); ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    return v;
}

// The most a body grows by in one step beyond what has arrived.
constexpr std::size_t GrowthStep = 64 * 1024;

// One receive into `data`; waits (after telling `beforeWait`) when nothing is there yet.
ssize_t Receive(int fd, char* data, std::size_t n, const FrameWait& beforeWait, bool started) {
    // With a `beforeWait`, the first try does not block, so the hook runs only when there is
    // really nothing to read, and at most once per call. Without one, the first recv simply
    // blocks.
    for (;;) {
        ssize_t r = ::recv(fd, data, n, beforeWait ? MSG_DONTWAIT : 0);
        if (r >= 0) return r;
        if (errno == EINTR) continue;
        if (!beforeWait || (errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
        beforeWait(started);
        do {
            r = ::recv(fd, data, n, 0);
        } while (r < 0 && errno == EINTR);
        return r;
    }
}

// 1 when `n` bytes were read, 0 on end of stream before the first byte, -1 on failure or a short read.
int ReadExact(int fd, char* data, std::size_t n, const FrameWait& beforeWait, bool started) {
    std::size_t got = 0;
    while (got < n) {
        // The flag turns true once any byte of the frame has arrived, which lets the hook tell an
        // idle connection from a half-received frame.
        ssize_t r = Receive(fd, data + got, n - got, beforeWait, started || got > 0);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
        } else {
            return (r == 0 && got == 0 && !started) ? 0 : -1;
        }
    }
    return 1;
}

}  // namespace

FrameWriter::FrameWriter(FrameType type) {
    // Four bytes are held for the length, which is unknown until Finish.
    bytes_.assign(4, '\0');
    bytes_.push_back(static_cast<char>(type));
}

FrameWriter& FrameWriter::U8(std::uint8_t value) {
    PutLe(bytes_, value, 1);
    return *this;
}

FrameWriter& FrameWriter::U32(std::uint32_t value) {
    PutLe(bytes_, value, 4);
    return *this;
}

FrameWriter& FrameWriter::I32(std::int32_t value) {
    PutLe(bytes_, static_cast<std::uint32_t>(value), 4);
    return *this;
}

FrameWriter& FrameWriter::U64(std::uint64_t value) {
    PutLe(bytes_, value, 8);
    return *this;
}

FrameWriter& FrameWriter::String(std::u16string_view text) {
    // A text that cannot fit a frame is not copied; Finish() refuses the frame.
    std::size_t used = bytes_.size() - 4;
    // Testing `used` first keeps the subtraction from wrapping, and dividing the room by two
    // avoids doubling a huge size. The text's own four-byte length is not counted here; Finish
    // catches that overrun.
    if (tooLong_ || used > MaxFrameLength || text.size() > (MaxFrameLength - used) / 2) {
        tooLong_ = true;
        return *this;
    }
    // The prefix counts bytes, not characters: u"Ok" is written as 04 00 00 00 4F 00 6B 00.
    PutLe(bytes_, static_cast<std::uint32_t>(text.size() * 2), 4);
    bytes_.reserve(bytes_.size() + text.size() * 2);
    for (char16_t c : text) PutLe(bytes_, c, 2);
    return *this;
}

std::optional<std::string> FrameWriter::Finish() {
    std::size_t length = bytes_.size() - 4;
    if (tooLong_ || length > MaxFrameLength) return std::nullopt;
    for (std::size_t i = 0; i < 4; ++i) bytes_[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    // The buffer is moved out, so the writer must not be used again after this.
    return std::move(bytes_);
}

FrameReader::FrameReader(std::string_view body) : body_(body) {
    if (body_.empty()) {
        failed_ = true;
    } else {
        type_ = static_cast<std::uint8_t>(body_[0]);
        pos_ = 1;
    }
}

bool FrameReader::Take(std::size_t n) {
    // `pos_` never passes the end of the body, so the subtraction cannot wrap. Once a read fails,
    // all later ones fail too and return zero or empty values.
    if (failed_ || body_.size() - pos_ < n) {
        failed_ = true;
        return false;
    }
    return true;
}

std::uint8_t FrameReader::U8() {
    if (!Take(1)) return 0;
    return static_cast<std::uint8_t>(GetLe(body_, pos_++, 1));
}

std::uint32_t FrameReader::U32() {
    if (!Take(4)) return 0;
    auto v = static_cast<std::uint32_t>(GetLe(body_, pos_, 4));
    pos_ += 4;
    return v;
}

std::int32_t FrameReader::I32() { return static_cast<std::int32_t>(U32()); }

std::uint64_t FrameReader::U64() {
    if (!Take(8)) return 0;
    auto v = GetLe(body_, pos_, 8);
    pos_ += 8;
    return v;
}

std::u16string FrameReader::String() {
    std::uint32_t bytes = U32();
    // The size is checked against the bytes present before the text is allocated, so a false
    // length costs no memory.
    if (failed_ || bytes % 2 != 0 || !Take(bytes)) {
        failed_ = true;
        return {};
    }
    std::u16string text(bytes / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(GetLe(body_, pos_ + 2 * i, 2));
    pos_ += bytes;
    return text;
}

FrameRead ReadFrame(int fd, std::string& body, const FrameWait& beforeWait) {
    char header[4];
    int r = ReadExact(fd, header, sizeof header, beforeWait, false);
    if (r == 0) return FrameRead::Closed;
    if (r < 0) return FrameRead::Lost;
    auto length = static_cast<std::uint32_t>(GetLe(std::string_view(header, 4), 0, 4));
    // A body needs at least its type byte, and the upper limit is applied before any body memory
    // is reserved.
    if (length == 0 || length > MaxFrameLength) return FrameRead::Malformed;
    body.clear();
    while (body.size() < length) {
        // Room for what may come next, never much more than what has come already.
        std::size_t got = body.size();
        // If the limit allows a 300000-byte body, it is read in steps of 65536, 65536, 131072 and
        // 37856 bytes.
        std::size_t step = std::min<std::size_t>(length - got, std::max(got, GrowthStep));
        body.resize(got + step);
        // The header has already arrived, so an end of stream here means Lost, not Closed.
        if (ReadExact(fd, body.data() + got, step, beforeWait, true) != 1) return FrameRead::Lost;
    }
    return FrameRead::Ok;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed peer show up as an error instead of a SIGPIPE; a partial
        // send just continues with the rest.
        ssize_t w = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (w > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(w));
        } else if (w < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace Velmo::Platform::NativeRpc
