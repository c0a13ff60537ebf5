#pragma once
// Frames of the RPC wire. Every frame is a little-endian u32 length of what follows (at most
// MaxFrameLength), a u8 type, then the type's fields. A string field is a u32 byte length followed by
// that many bytes of UTF-16LE; integers are little-endian. See README.md beside this file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Velmo::Platform::NativeRpc {

inline constexpr std::uint32_t MaxFrameLength = 16u * 1024u * 1024u;

enum class FrameType : std::uint8_t {
    Open = 0x01,  // client -> host on a new session socket: {clientId: string}
    Exec =
        0x02,  // client -> host on a new command socket: {session: u64, module: string, command: u32, message: string}
    Close = 0x03,     // client -> host on the session socket: {}
    Opened = 0x81,    // {status: i32, session: u64, serverInfo: string}
    Progress = 0x82,  // {text: string}, any number before Result
    Result = 0x83,    // {status: i32, hasReply: u8, reply: string}
    Closed = 0x84,    // {status: i32}
};

// Builds one frame, length prefix included.
class FrameWriter {
public:
    explicit FrameWriter(FrameType type);
    FrameWriter& U8(std::uint8_t value);
    FrameWriter& U32(std::uint32_t value);
    FrameWriter& I32(std::int32_t value);
    FrameWriter& U64(std::uint64_t value);
    FrameWriter& String(std::u16string_view text);
    // The finished frame; nothing when it would exceed MaxFrameLength.
    std::optional<std::string> Finish();  // leaves the writer empty

private:
    std::string bytes_;
    bool tooLong_ = false;
};

// Reads the fields of one frame body (type byte first). A read past the end marks the reader failed and
// yields zero or empty values; Complete() tells whether every read succeeded and nothing is left over.
class FrameReader {
public:
    explicit FrameReader(std::string_view body);
    std::uint8_t RawType() const { return type_; }
    bool Is(FrameType type) const { return type_ == static_cast<std::uint8_t>(type); }
    std::uint8_t U8();
    std::uint32_t U32();
    std::int32_t I32();
    std::uint64_t U64();
    std::u16string String();  // an odd byte length fails the reader
    bool Complete() const { return !failed_ && pos_ == body_.size(); }

private:
    bool Take(std::size_t n);
    std::string_view body_;
    std::size_t pos_ = 0;
    std::uint8_t type_ = 0;
    bool failed_ = false;
};

enum class FrameRead {
    Ok,
    Closed,     // the peer closed the socket before the first byte of a frame
    Lost,       // the socket failed or closed inside a frame
    Malformed,  // a length of 0 or over MaxFrameLength; nothing of the body was read
};

// Called before a read of a frame blocks; `started` tells whether some of the frame has arrived already.
using FrameWait = std::function<void(bool started)>;

// Blocking read of one frame; `body` receives the type byte and the fields. The body grows as its bytes
// arrive, so a length announced but not sent costs no memory. With `beforeWait`, each read is tried without
// blocking first and `beforeWait` is called whenever the read has to wait.
FrameRead ReadFrame(int fd, std::string& body, const FrameWait& beforeWait = {});
// Blocking write of all bytes; false when the socket failed. Never raises SIGPIPE.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace Velmo::Platform::NativeRpc
