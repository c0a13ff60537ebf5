#include "platform/nativerpc/ServiceHost.h"

#include "platform/core/ThreadPool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/json/Json.h"
#include "platform/nativerpc/RpcEndpoint.h"
#include "platform/nativerpc/RpcFrame.h"
#include "platform/nativerpc/RpcStatus.h"

namespace Velmo::Platform::NativeRpc {

namespace {

std::system_error SystemError(const std::string& what) { return {errno, std::generic_category(), what}; }

void Send(int fd, std::optional<std::string> frame) {
    if (frame) WriteAll(fd, *frame);
}

std::optional<std::string> ResultFrame(std::int32_t status, const std::optional<std::string>& reply) {
    return FrameWriter(FrameType::Result)
        .I32(status)
        .U8(reply ? 1 : 0)
        .String(reply ? Utf8ToUtf16(*reply) : std::u16string())
        .Finish();
}

// The socket of a running command, shared with its progress sink so that the sink cannot write after
// the command ended (the socket is closed and its number may be reused).
class ProgressChannel {
public:
    explicit ProgressChannel(int fd) : fd_(fd) {}
    void Send(std::string_view text) {
        auto frame = FrameWriter(FrameType::Progress).String(Utf8ToUtf16(text)).Finish();
        if (!frame) return;
        std::lock_guard lock(mutex_);
        if (fd_ >= 0) WriteAll(fd_, *frame);
    }
    void End() {
        std::lock_guard lock(mutex_);
        fd_ = -1;
    }

private:
    std::mutex mutex_;
    int fd_;
};

// Binds and listens at `path`. A stale socket file left by a host that is gone is replaced; a live one
// is not.
UniqueFd Listen(const std::string& path) {
    UniqueFd probe;
    if (ConnectEndpoint(path, probe) == RpcStatus::Success)
        throw std::runtime_error("Another host serves the endpoint socket " + path);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) throw SystemError("socket");
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw SystemError("bind " + path);
    if (::listen(fd.Get(), SOMAXCONN) != 0) {
        auto error = SystemError("listen " + path);
        ::unlink(path.c_str());
        throw error;
    }
    return fd;
}

}  // namespace

struct ServiceHost::Impl {
    struct Endpoint {
        std::string name;
        std::string info;
        std::string path;
        UniqueFd listener;
        std::thread thread;
    };
    struct Connection {
        int fd;
    };
    struct Session {
        std::string endpoint;
        std::uint64_t connection;
        int fd;
    };

    std::mutex control;  // serialises Start and Stop

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::unique_ptr<Endpoint>> endpoints;
    std::map<std::pair<std::string, std::uint32_t>, CommandHandler> handlers;
    std::set<std::string> modules;
    std::int32_t openStatus = 0;
    bool running = false;
    UniqueFd wakeRead, wakeWrite;
    std::unordered_map<std::uint64_t, Connection> connections;
    std::uint64_t nextConnection = 1;
    std::unordered_map<std::uint64_t, Session> sessions;
    std::mt19937_64 random{std::random_device{}()};
    // The records tests read. A long-running host (the simulator) keeps only the latest ones.
    static constexpr std::size_t kMaxRecords = 100000;
    std::deque<OpenRecord> opens;
    std::deque<CommandRecord> commands;
    template <class Records, class Record>
    static void Keep(Records& records, Record record) {
        if (records.size() == kMaxRecords) records.pop_front();
        records.push_back(std::move(record));
    }

    // Every connection is served on a thread of its own while it lasts; threads are reused afterwards
    // (the pool grows whenever all of them are busy, so long commands never hold up others).
    ThreadPool pool{4};

    void ListenLoop(Endpoint& ep) {
        for (;;) {
            pollfd fds[2] = {{ep.listener.Get(), POLLIN, 0}, {wakeRead.Get(), POLLIN, 0}};
            int r = ::poll(fds, 2, -1);
            if (r < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            if (fds[0].revents & (POLLERR | POLLNVAL)) return;
            if (!(fds[0].revents & POLLIN)) continue;
            int fd = ::accept4(ep.listener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            if (!PeerIsTrusted(fd)) {
                ::close(fd);
                continue;
            }
            std::lock_guard lock(mutex);
            if (!running) {
                ::close(fd);
                return;
            }
            std::uint64_t id = nextConnection++;
            // The task's last step takes the lock, so it cannot end before it is registered here.
            connections.emplace(id, Connection{fd});
            pool.Submit([this, id, fd, name = ep.name, info = ep.info] { Serve(id, fd, name, info); });
        }
    }

    void Serve(std::uint64_t id, int fd, std::string endpoint, std::string info) {
        try {
            std::string body;
            if (ReadFrame(fd, body) == FrameRead::Ok) {
                FrameReader frame(body);
                if (frame.Is(FrameType::Open))
                    ServeSession(id, fd, endpoint, info, frame);
                else if (frame.Is(FrameType::Exec))
                    ServeCommand(fd, endpoint, frame);
            }
        } catch (...) {
            // Out of memory or a like failure: the client sees the socket close.
        }
        std::lock_guard lock(mutex);
        connections.erase(id);
        ::close(fd);
        changed.notify_all();
    }

    void Forget(std::uint64_t session, std::uint64_t connection) {
        std::lock_guard lock(mutex);
        auto it = sessions.find(session);
        if (it != sessions.end() && it->second.connection == connection) {
            sessions.erase(it);
            changed.notify_all();
        }
    }

    void ServeSession(std::uint64_t id, int fd, const std::string& endpoint, const std::string& info,
                      FrameReader& open) {
        std::u16string clientId = open.String();
        if (!open.Complete()) return;
        std::int32_t status;
        std::uint64_t session = 0;
        {
            std::lock_guard lock(mutex);
            Keep(opens, OpenRecord{endpoint, Utf16ToUtf8(clientId)});
            status = openStatus;
            if (status == RpcStatus::Success) {
                do {
                    session = random();
                } while (session == 0 || sessions.count(session) != 0);
                sessions.emplace(session, Session{endpoint, id, fd});
            }
        }
        if (status != RpcStatus::Success) {
            Send(fd, FrameWriter(FrameType::Opened).I32(status).U64(0).String(u"").Finish());
            return;
        }
        Send(fd, FrameWriter(FrameType::Opened).I32(status).U64(session).String(Utf8ToUtf16(info)).Finish());

        std::string body;
        if (ReadFrame(fd, body) == FrameRead::Ok) {
            FrameReader close(body);
            if (close.Is(FrameType::Close) && close.Complete()) {
                Forget(session, id);
                Send(fd, FrameWriter(FrameType::Closed).I32(RpcStatus::Success).Finish());
                return;
            }
        }
        Forget(session, id);  // the socket dropped or carried something other than CLOSE
    }

    void ServeCommand(int fd, const std::string& endpoint, FrameReader& exec) {
        std::uint64_t session = exec.U64();
        std::string module = Utf16ToUtf8(exec.String());
        std::uint32_t command = exec.U32();
        std::string message = Utf16ToUtf8(exec.String());
        if (!exec.Complete()) return;

        CommandHandler handler;
        std::int32_t status = RpcStatus::Success;
        {
            std::lock_guard lock(mutex);
            Keep(commands, CommandRecord{endpoint, session, module, command, message});
            auto s = sessions.find(session);
            if (s == sessions.end() || s->second.endpoint != endpoint) {
                status = RpcStatus::InvalidHandle;
            } else if (auto h = handlers.find({module, command}); h != handlers.end()) {
                handler = h->second;
            } else {
                status = modules.count(module) ? UnknownCommandStatus : UnknownModuleStatus;
            }
        }
        if (!handler) {
            Send(fd, ResultFrame(status, std::nullopt));
            return;
        }

        auto channel = std::make_shared<ProgressChannel>(fd);
        ProgressSink sink = [channel](std::string_view text) { channel->Send(text); };
        ServiceReply reply;
        try {
            reply = handler(message, sink);
        } catch (...) {
            reply = {HandlerFailedStatus, std::nullopt};
        }
        channel->End();
        auto frame = ResultFrame(reply.Status, reply.Reply);
        if (!frame) frame = ResultFrame(HandlerFailedStatus, std::nullopt);  // a reply too large for a frame
        Send(fd, std::move(frame));
    }
};

ServiceHost::ServiceHost() : impl_(std::make_unique<Impl>()) {}

ServiceHost::~ServiceHost() {
    Stop();
    {
        std::unique_lock lock(impl_->mutex);
        impl_->changed.wait(lock, [&] { return impl_->connections.empty(); });
    }
}

void ServiceHost::AddEndpoint(std::string endpoint, std::string serverInfo) {
    if (!IsValidEndpointName(std::string_view(endpoint))) throw std::invalid_argument("Invalid endpoint name");
    std::lock_guard control(impl_->control);
    std::lock_guard lock(impl_->mutex);
    if (impl_->running) throw std::logic_error("Endpoints are added while the host is stopped");
    auto ep = std::make_unique<Impl::Endpoint>();
    ep->name = std::move(endpoint);
    ep->info = std::move(serverInfo);
    impl_->endpoints.push_back(std::move(ep));
}

void ServiceHost::On(std::string module, std::uint32_t command, CommandHandler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->modules.insert(module);
    impl_->handlers[{std::move(module), command}] = std::move(handler);
}

void ServiceHost::SetOpenStatus(std::int32_t status) {
    std::lock_guard lock(impl_->mutex);
    impl_->openStatus = status;
}

void ServiceHost::Start() {
    std::lock_guard control(impl_->control);
    if (Running()) throw std::logic_error("The host is running already");
    std::string folder = RpcFolder();
    if (int e = EnsureRpcFolder(folder); e != 0) throw std::system_error(e, std::generic_category(), "mkdir " + folder);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw SystemError("pipe");
    impl_->wakeRead.Reset(pipeFds[0]);
    impl_->wakeWrite.Reset(pipeFds[1]);

    auto& endpoints = impl_->endpoints;  // AddEndpoint waits for `control` and refuses while running
    try {
        for (auto& ep : endpoints) {
            auto path = EndpointSocketPath(folder, ep->name);
            if (!path) throw std::runtime_error("The endpoint socket path is too long: " + folder + "/" + ep->name);
            ep->listener = Listen(*path);
            ep->path = *path;
        }
    } catch (...) {
        for (auto& ep : endpoints) {
            if (ep->listener.Get() >= 0) ::unlink(ep->path.c_str());
            ep->listener.Reset();
        }
        throw;
    }
    {
        std::lock_guard lock(impl_->mutex);
        impl_->running = true;
    }
    for (auto& ep : endpoints) ep->thread = std::thread(&Impl::ListenLoop, impl_.get(), std::ref(*ep));
}

void ServiceHost::Stop() {
    std::lock_guard control(impl_->control);
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->running) return;
        impl_->running = false;
    }
    char wake = 1;
    while (::write(impl_->wakeWrite.Get(), &wake, 1) < 0 && errno == EINTR) {}
    for (auto& ep : impl_->endpoints) {
        if (ep->thread.joinable()) ep->thread.join();
        ::unlink(ep->path.c_str());
        ep->listener.Reset();
    }
    {
        std::lock_guard lock(impl_->mutex);
        for (auto& [id, c] : impl_->connections) ::shutdown(c.fd, SHUT_RDWR);
        impl_->sessions.clear();
        impl_->changed.notify_all();
    }
    impl_->wakeRead.Reset();
    impl_->wakeWrite.Reset();
}

void ServiceHost::Restart() {
    Stop();
    Start();
}

bool ServiceHost::Running() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->running;
}

std::vector<std::uint64_t> ServiceHost::Sessions() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::uint64_t> ids;
    for (auto& [id, s] : impl_->sessions) ids.push_back(id);
    return ids;
}

bool ServiceHost::DropSession(std::uint64_t session) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->sessions.find(session);
    if (it == impl_->sessions.end()) return false;
    ::shutdown(it->second.fd, SHUT_RDWR);  // the session's thread sees the end and closes the socket
    impl_->sessions.erase(it);
    impl_->changed.notify_all();
    return true;
}

void ServiceHost::WaitForSessionEnd(std::uint64_t session) const {
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait(lock, [&] { return impl_->sessions.count(session) == 0; });
}

std::vector<OpenRecord> ServiceHost::Opens() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->opens.begin(), impl_->opens.end()};
}

std::vector<CommandRecord> ServiceHost::Commands() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->commands.begin(), impl_->commands.end()};
}

}  // namespace Velmo::Platform::NativeRpc
