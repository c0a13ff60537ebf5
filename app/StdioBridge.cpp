#include "app/StdioBridge.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace QX::Velmo {

void StdioWriter::Write(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

LineReader::LineReader(int fd) : fd_(fd) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::system_error(errno, std::system_category(), "pipe");
}

LineReader::~LineReader() {
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void LineReader::Stop() {
    char c = 1;
    while (::write(wake_[1], &c, 1) < 0 && errno == EINTR) {}
}

bool LineReader::Run(const std::function<void(std::string_view)>& onLine) {
    std::string pending;
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::system_category(), "poll");
        }
        if (fds[1].revents) return false;
        if (!fds[0].revents) continue;
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            n = 0;  // a broken input counts as its end
        }
        if (n == 0) {
            if (!pending.empty()) onLine(pending);
            return true;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
            onLine(std::string_view(pending).substr(start, nl - start));
        pending.erase(0, start);
    }
}

}  // namespace QX::Velmo
