#pragma once
// Test support of this folder: a private endpoint folder per test, calls through the loaded client
// library, and a bare wire peer written straight from the frame layout (independent of RpcFrame.h),
// for servers and clients that no code of ours wrote.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/nativerpc/NativeRpcLibrary.h"

namespace Velmo::Platform::NativeRpc::Testing {

// Creates `folder` (and missing parents) with mode 0700, as an endpoint folder must be.
inline void CreatePrivateFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

// Points VELMO_RPC_DIR at a fresh folder (not yet created) inside a temporary one, removed afterwards.
class TempRpcFolder {
public:
    TempRpcFolder() {
        char pattern[] = "/tmp/velmo-rpc-test-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        folder_ = root_ + "/rpc";
        ::setenv("VELMO_RPC_DIR", folder_.c_str(), 1);
    }
    ~TempRpcFolder() {
        ::unsetenv("VELMO_RPC_DIR");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::string& Folder() const { return folder_; }
    std::string PathOf(const std::string& endpoint) const { return folder_ + "/" + endpoint; }
    // Creates the folder as the client and the host would: private to this user.
    void Create() const { CreatePrivateFolder(folder_); }

private:
    std::string root_;
    std::string folder_;
};

inline const NativeRpcLibrary& Library() {
    static auto table = NativeRpcLibrary::Default();
    if (!table->Loaded()) throw std::runtime_error(table->Error);
    return *table;
}

inline void* const Garbage = reinterpret_cast<void*>(std::uintptr_t{0x5a5a5a5a});

struct OpenOutcome {
    std::int32_t Status = -1;
    void* Binding = Garbage;
    void* Context = Garbage;
    std::u16string Info;
};

inline OpenOutcome Open(const std::u16string& endpoint, const std::u16string& clientId = u"Velmo.Test_8wekyb3d8bbwe",
                        std::int32_t serverInfoSize = 128) {
    OpenOutcome out;
    std::vector<char16_t> info(static_cast<std::size_t>(serverInfoSize) + 1, u'#');
    out.Status = Library().OpenRpcConnection(endpoint.c_str(), clientId.c_str(), serverInfoSize, info.data(),
                                             &out.Binding, &out.Context);
    out.Info = info.data();
    return out;
}

struct ExecOutcome {
    std::int32_t Status = -1;
    std::vector<std::u16string> Progress;
    bool ResultWritten = false;
    std::optional<std::u16string> Reply;  // what the result cell held, when written
};

namespace Detail {
struct Collector {
    ExecOutcome* out;
    const std::function<void(const std::u16string&)>* onProgress;
};
inline thread_local Collector* currentCollector = nullptr;
inline void Collect(const char16_t* data) {
    // The library calls back on the thread that runs the command.
    currentCollector->out->Progress.emplace_back(data);
    if (*currentCollector->onProgress) (*currentCollector->onProgress)(data);
}
}  // namespace Detail

inline ExecOutcome Exec(void* context, const std::u16string& module, std::uint32_t command,
                        const std::u16string& message, std::function<void(const std::u16string&)> onProgress = {}) {
    ExecOutcome out;
    Detail::Collector collector{&out, &onProgress};
    Detail::currentCollector = &collector;
    char16_t sentinel = u'!';
    char16_t* result = &sentinel;
    out.Status =
        Library().RpcExecuteCommand(context, module.c_str(), command, message.c_str(), Detail::Collect, &result);
    Detail::currentCollector = nullptr;
    out.ResultWritten = result != &sentinel;
    if (out.ResultWritten && result) {
        out.Reply = std::u16string(result);
        Library().RpcUserFreeMem(result);
    } else if (out.ResultWritten) {
        out.Reply = std::nullopt;
    }
    return out;
}

inline std::int32_t Close(void*& binding, void*& context) { return Library().CloseRpcConnection(&binding, &context); }

// ---- The wire, byte by byte ----

inline std::string Le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}
inline std::string Le64(std::uint64_t v) {
    return Le32(static_cast<std::uint32_t>(v)) + Le32(static_cast<std::uint32_t>(v >> 32));
}
inline std::string Utf16Le(const std::u16string& text) {
    std::string s;
    for (char16_t c : text) {
        s.push_back(static_cast<char>(c & 0xFF));
        s.push_back(static_cast<char>(c >> 8));
    }
    return s;
}
inline std::string Str(const std::u16string& text) {
    return Le32(static_cast<std::uint32_t>(text.size() * 2)) + Utf16Le(text);
}
inline std::string Frame(std::uint8_t type, const std::string& fields = {}) {
    return Le32(static_cast<std::uint32_t>(1 + fields.size())) + static_cast<char>(type) + fields;
}
inline std::string Opened(std::int32_t status, std::uint64_t session, const std::u16string& info) {
    return Frame(0x81, Le32(static_cast<std::uint32_t>(status)) + Le64(session) + Str(info));
}
inline std::string Progress(const std::u16string& text) { return Frame(0x82, Str(text)); }
inline std::string Result(std::int32_t status, bool hasReply, const std::u16string& reply = {}) {
    return Frame(0x83, Le32(static_cast<std::uint32_t>(status)) + std::string(1, hasReply ? '\1' : '\0') + Str(reply));
}
inline std::string ClosedFrame(std::int32_t status) { return Frame(0x84, Le32(static_cast<std::uint32_t>(status))); }

// Reads fields of a received frame body (type byte first).
class Fields {
public:
    explicit Fields(std::string body) : body_(std::move(body)) {}
    std::uint8_t Type() const { return static_cast<std::uint8_t>(body_.at(0)); }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(body_.at(pos_ + i))) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::uint64_t U64() {
        std::uint64_t lo = U32();
        return lo | (static_cast<std::uint64_t>(U32()) << 32);
    }
    std::u16string Str() {
        std::uint32_t n = U32();
        std::u16string s;
        for (std::uint32_t i = 0; i < n; i += 2)
            s.push_back(static_cast<char16_t>(static_cast<unsigned char>(body_.at(pos_ + i)) |
                                              (static_cast<unsigned char>(body_.at(pos_ + i + 1)) << 8)));
        pos_ += n;
        return s;
    }
    bool AtEnd() const { return pos_ == body_.size(); }

private:
    std::string body_;
    std::size_t pos_ = 1;
};

// One connected socket of a bare peer.
class RawPeer {
public:
    explicit RawPeer(int fd = -1) : fd_(fd) {}
    RawPeer(RawPeer&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    RawPeer& operator=(RawPeer&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~RawPeer() { Close(); }

    static RawPeer Connect(const std::string& path) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            throw std::runtime_error("connect failed: " + path);
        }
        return RawPeer(fd);
    }

    void Send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("send failed");
            done += static_cast<std::size_t>(n);
        }
    }
    // The next frame's body (type and fields); throws at the end of the stream.
    Fields Read() {
        std::string header = ReadBytes(4);
        std::uint32_t length = Fields(" " + header).U32();
        return Fields(ReadBytes(length));
    }
    // True when something arrives (or the other side closes) within `ms` milliseconds.
    bool WaitReadable(int ms) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    }
    // True when the other side closed the socket and nothing more arrives.
    bool AtEof() {
        char c;
        return ::recv(fd_, &c, 1, 0) == 0;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    std::string ReadBytes(std::size_t n) {
        std::string s(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            ssize_t r = ::recv(fd_, s.data() + got, n - got, 0);
            if (r <= 0) throw std::runtime_error("stream ended");
            got += static_cast<std::size_t>(r);
        }
        return s;
    }
    int fd_;
};

// A listening endpoint socket of a bare host; the test accepts and answers each connection itself.
class RawEndpoint {
public:
    explicit RawEndpoint(const std::string& path) : path_(path) {
        CreatePrivateFolder(std::filesystem::path(path).parent_path());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            throw std::runtime_error("cannot listen at " + path);
    }
    ~RawEndpoint() { StopListening(); }
    RawPeer Accept() { return RawPeer(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)); }
    // True when a client connected and was not accepted yet. Asked after the client call returned.
    bool HasPendingConnection() {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
    // Closes the listening socket and leaves its file behind: nobody listens there.
    void StopListening() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace Velmo::Platform::NativeRpc::Testing
