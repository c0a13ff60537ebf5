#include "platform/nativerpc/ServiceHost.h"

#include "platform/core/ThreadPool.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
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

// Drops a connection when a frame it is reading is not complete by a due time: a timer on the host's
// clock shuts the socket down, which ends the blocked read. A client sends its frame right after it
// connects, so the timer is set only once the bytes have not come within a short grace: setting and
// cancelling a timer for every command would cost more than the command.
class FrameDeadline {
public:
    FrameDeadline(Clock& clock, int fd) : clock_(clock), fd_(fd) {}
    ~FrameDeadline() {
        Disarm();
        if (watch_) {
            std::lock_guard lock(watch_->mutex);
            watch_->fd = -1;  // the socket is closed after this; a late timer must not touch its number
        }
    }
    FrameDeadline(const FrameDeadline&) = delete;
    FrameDeadline& operator=(const FrameDeadline&) = delete;

    // Called before the read waits. The first time, returns as soon as bytes come within the grace; else (and
    // on every later wait, so a trickle of bytes cannot put the timer off) sets the timer.
    void ArmAt(SteadyTime due) {
        if (timer_ != 0) return;
        if (!graceUsed_) {
            graceUsed_ = true;
            pollfd ready{fd_, POLLIN, 0};
            int r;
            do {
                r = ::poll(&ready, 1, kGraceMs);
            } while (r < 0 && errno == EINTR);
            if (r > 0) return;
        }
        if (!watch_) watch_ = std::make_shared<Watch>(fd_);
        timer_ = clock_.ScheduleAt(due, [watch = watch_] {
            std::lock_guard lock(watch->mutex);
            if (watch->fd >= 0) ::shutdown(watch->fd, SHUT_RDWR);
        });
    }
    void Disarm() {
        if (timer_ != 0) clock_.Cancel(timer_);
        timer_ = 0;
    }

private:
    static constexpr int kGraceMs = 20;
    struct Watch {
        explicit Watch(int f) : fd(f) {}
        std::mutex mutex;
        int fd;
    };
    Clock& clock_;
    int fd_;
    std::shared_ptr<Watch> watch_;
    Clock::TimerId timer_ = 0;
    bool graceUsed_ = false;
};

}  // namespace

struct ServiceHost::Impl : std::enable_shared_from_this<ServiceHost::Impl> {
    explicit Impl(Clock& c) : clock(c) {}

    struct Endpoint {
        std::string name;
        std::string info;
        std::string path;
        UniqueFd listener;
        std::size_t acceptors = 0;  // tasks waiting in (or about to enter) accept
        Clock::TimerId retry = 0;   // a pending accept retry after a lack of descriptors
        std::uint64_t retryGeneration = 0;
    };
    struct Session {
        std::string endpoint;
        std::uint64_t connection;
        int fd;
    };

    // Threads waiting in accept on each endpoint: a few are kept ready so that a caller never waits for
    // a thread to be woken, and the thread that accepts a connection serves it.
    static constexpr std::size_t kSpareAcceptors = 2;
    static constexpr std::size_t kMaxIdleAcceptors = 4;

    Clock& clock;
    std::mutex control;  // serialises Start and Stop

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::unique_ptr<Endpoint>> endpoints;
    std::map<std::pair<std::string, std::uint32_t>, std::shared_ptr<const CommandHandler>> handlers;
    std::set<std::string> modules;
    std::int32_t openStatus = 0;
    bool running = false;
    std::size_t connectionLimit = DefaultConnectionLimit;
    std::size_t acceptorsTotal = 0;
    std::unordered_map<std::uint64_t, int> connections;  // id -> socket, while served
    std::uint64_t nextConnection = 1;
    std::unordered_map<std::uint64_t, Session> sessions;
    std::mt19937_64 random{std::random_device{}()};

    // The records tests read, under a lock of their own. A long-running host (the simulator) keeps only
    // the latest ones.
    static constexpr std::size_t kMaxRecords = 100000;
    mutable std::mutex recordsMutex;
    std::deque<OpenRecord> opens;
    std::deque<CommandRecord> commands;
    template <class Records, class Record>
    void Keep(Records& records, Record record) {
        std::lock_guard lock(recordsMutex);
        if (records.size() == kMaxRecords) records.pop_front();
        records.push_back(std::move(record));
    }

    // Runs the accepting and serving tasks; it grows whenever every thread is busy, so long commands
    // never hold up others. Last, so it is destroyed (waiting for its tasks) before what they use.
    ThreadPool pool{4};

    // --- Accepting (every function named ...Locked is called with `mutex` held) ---

    bool HasRoomLocked() const { return connections.size() + acceptorsTotal < connectionLimit; }

    void SubmitAcceptorLocked(Endpoint& ep) {
        ++ep.acceptors;
        ++acceptorsTotal;
        pool.Submit([this, &ep] { AcceptLoop(ep); });
    }

    // Keeps spare acceptors on every endpoint while the connection limit leaves room.
    void ReplenishLocked() {
        if (!running) return;
        for (auto& ep : endpoints)
            while (ep->acceptors < kSpareAcceptors && ep->retry == 0 && HasRoomLocked()) SubmitAcceptorLocked(*ep);
    }

    // Accepting failed for lack of descriptors or memory: the endpoint accepts again once the retry delay
    // has passed on the clock, instead of failing over and over at once.
    void BackOffLocked(Endpoint& ep) {
        if (ep.retry != 0) return;
        std::uint64_t generation = ++ep.retryGeneration;
        std::weak_ptr<Impl> weak = weak_from_this();
        ep.retry = clock.ScheduleAfter(AcceptRetryDelay, [weak, &ep, generation] {
            auto self = weak.lock();
            if (!self) return;
            std::lock_guard lock(self->mutex);
            if (ep.retry == 0 || ep.retryGeneration != generation) return;
            ep.retry = 0;
            self->ReplenishLocked();
        });
    }

    void AcceptLoop(Endpoint& ep) {
        for (;;) {
            int fd = ::accept4(ep.listener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
            int error = errno;
            std::unique_lock lock(mutex);
            --ep.acceptors;
            --acceptorsTotal;
            if (!running) {
                if (fd >= 0) ::close(fd);
                changed.notify_all();
                return;
            }
            if (fd < 0) {
                if (error == EINTR || error == ECONNABORTED || error == EAGAIN || error == EPROTO) {
                    ++ep.acceptors;
                    ++acceptorsTotal;
                    continue;
                }
                BackOffLocked(ep);
                return;
            }
            std::uint64_t id = nextConnection++;
            connections.emplace(id, fd);
            ReplenishLocked();
            lock.unlock();

            try {
                if (PeerIsTrusted(fd)) Serve(id, fd, ep);
            } catch (...) {
                // Out of memory or a like failure: the client sees the socket close.
            }

            lock.lock();
            connections.erase(id);
            ::close(fd);
            changed.notify_all();
            bool again = running && ep.acceptors < kMaxIdleAcceptors && ep.retry == 0 && HasRoomLocked();
            if (again) {
                ++ep.acceptors;
                ++acceptorsTotal;
            }
            ReplenishLocked();
            if (!again) return;
        }
    }

    // --- Serving ---

    void Serve(std::uint64_t id, int fd, const Endpoint& ep) {
        std::string body;
        FrameRead read;
        {
            // The first frame is due within the limit of the connection's acceptance.
            FrameDeadline deadline(clock, fd);
            const SteadyTime due = clock.Now() + FrameTimeLimit;
            read = ReadFrame(fd, body, [&](bool) { deadline.ArmAt(due); });
        }
        if (read != FrameRead::Ok) return;
        FrameReader frame(body);
        if (frame.Is(FrameType::Open))
            ServeSession(id, fd, ep, frame);
        else if (frame.Is(FrameType::Exec))
            ServeCommand(fd, ep.name, frame);
    }

    void Forget(std::uint64_t session, std::uint64_t connection) {
        std::lock_guard lock(mutex);
        auto it = sessions.find(session);
        if (it != sessions.end() && it->second.connection == connection) {
            sessions.erase(it);
            changed.notify_all();
        }
    }

    void ServeSession(std::uint64_t id, int fd, const Endpoint& ep, FrameReader& open) {
        std::u16string clientId = open.String();
        if (!open.Complete()) return;
        Keep(opens, OpenRecord{ep.name, Utf16ToUtf8(clientId)});
        std::int32_t status;
        std::uint64_t session = 0;
        {
            std::lock_guard lock(mutex);
            status = openStatus;
            if (status == RpcStatus::Success) {
                do {
                    session = random();
                } while (session == 0 || sessions.count(session) != 0);
                sessions.emplace(session, Session{ep.name, id, fd});
            }
        }
        if (status != RpcStatus::Success) {
            Send(fd, FrameWriter(FrameType::Opened).I32(status).U64(0).String(u"").Finish());
            return;
        }
        Send(fd, FrameWriter(FrameType::Opened).I32(status).U64(session).String(Utf8ToUtf16(ep.info)).Finish());

        // The session socket may stay quiet as long as the client likes; a CLOSE once begun must complete.
        std::string body;
        FrameRead read;
        {
            FrameDeadline deadline(clock, fd);
            read = ReadFrame(fd, body, [&](bool started) {
                if (started) deadline.ArmAt(clock.Now() + FrameTimeLimit);
            });
        }
        if (read == FrameRead::Ok) {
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

        std::shared_ptr<const CommandHandler> handler;
        std::int32_t status = RpcStatus::Success;
        {
            std::lock_guard lock(mutex);
            auto s = sessions.find(session);
            if (s == sessions.end() || s->second.endpoint != endpoint) {
                status = RpcStatus::InvalidHandle;
            } else if (auto h = handlers.find({module, command}); h != handlers.end()) {
                handler = h->second;
            } else {
                status = modules.count(module) ? UnknownCommandStatus : UnknownModuleStatus;
            }
        }
        Keep(commands, CommandRecord{endpoint, session, module, command, message});
        if (!handler) {
            Send(fd, ResultFrame(status, std::nullopt));
            return;
        }

        auto channel = std::make_shared<ProgressChannel>(fd);
        ProgressSink sink = [channel](std::string_view text) { channel->Send(text); };
        ServiceReply reply;
        try {
            reply = (*handler)(message, sink);
        } catch (...) {
            reply = {HandlerFailedStatus, std::nullopt};
        }
        channel->End();
        auto frame = ResultFrame(reply.Status, reply.Reply);
        if (!frame) frame = ResultFrame(HandlerFailedStatus, std::nullopt);  // a reply too large for a frame
        Send(fd, std::move(frame));
    }
};

ServiceHost::ServiceHost(Clock& clock) : impl_(std::make_shared<Impl>(clock)) {}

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
    auto shared = std::make_shared<const CommandHandler>(std::move(handler));
    std::lock_guard lock(impl_->mutex);
    impl_->modules.insert(module);
    impl_->handlers[{std::move(module), command}] = std::move(shared);
}

void ServiceHost::SetOpenStatus(std::int32_t status) {
    std::lock_guard lock(impl_->mutex);
    impl_->openStatus = status;
}

void ServiceHost::SetConnectionLimit(std::size_t limit) {
    std::lock_guard lock(impl_->mutex);
    impl_->connectionLimit = std::max<std::size_t>(limit, 1);
}

void ServiceHost::Start() {
    std::lock_guard control(impl_->control);
    if (Running()) throw std::logic_error("The host is running already");
    std::string folder = RpcFolder();
    std::string why;
    if (int e = EnsureRpcFolder(folder, &why); e != 0) {
        if (e == EACCES && !why.empty()) throw std::runtime_error(why);
        throw std::system_error(e, std::generic_category(), "mkdir " + folder);
    }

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
    std::lock_guard lock(impl_->mutex);
    impl_->running = true;
    impl_->ReplenishLocked();
}

void ServiceHost::Stop() {
    std::lock_guard control(impl_->control);
    std::unique_lock lock(impl_->mutex);
    if (!impl_->running) return;
    impl_->running = false;
    // Shutting a listener down ends every accept waiting on it.
    for (auto& ep : impl_->endpoints) {
        ::shutdown(ep->listener.Get(), SHUT_RDWR);
        if (ep->retry != 0) impl_->clock.Cancel(ep->retry);
        ep->retry = 0;
    }
    for (auto& [id, fd] : impl_->connections) ::shutdown(fd, SHUT_RDWR);
    impl_->sessions.clear();
    impl_->changed.notify_all();
    impl_->changed.wait(lock, [&] { return impl_->acceptorsTotal == 0; });
    for (auto& ep : impl_->endpoints) {
        ::unlink(ep->path.c_str());
        ep->listener.Reset();
    }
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
    for (auto& [id, session] : impl_->sessions) ids.push_back(id);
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
    std::lock_guard lock(impl_->recordsMutex);
    return {impl_->opens.begin(), impl_->opens.end()};
}

std::vector<CommandRecord> ServiceHost::Commands() const {
    std::lock_guard lock(impl_->recordsMutex);
    return {impl_->commands.begin(), impl_->commands.end()};
}

}  // namespace Velmo::Platform::NativeRpc
