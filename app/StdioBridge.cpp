#include "app/StdioBridge.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace QX::Velmo {

namespace {
constexpr char kStop = 1;
constexpr char kEnd = 2;
}  // namespace

void StdioWriter::Write(const std::string& line) {
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        if (broken_) return;
        std::fwrite(line.data(), 1, line.size(), out_);
        std::fputc('\n', out_);
        if (std::fflush(out_) == 0 && !std::ferror(out_)) return;
        broken_ = true;
        notify = onBroken_;
    }
    if (notify) notify();
}

bool StdioWriter::Broken() const {
    std::lock_guard lock(mutex_);
    return broken_;
}

LineReader::LineReader(int fd, std::size_t maxLineLength) : fd_(fd), maxLineLength_(maxLineLength) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::system_error(errno, std::system_category(), "pipe");
}

LineReader::~LineReader() {
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void LineReader::Wake(char why) {
    while (::write(wake_[1], &why, 1) < 0 && errno == EINTR) {}
}

void LineReader::Stop() { Wake(kStop); }
void LineReader::EndInput() { Wake(kEnd); }

bool LineReader::Run(const std::function<void(std::string_view)>& onLine, const std::function<void()>& onOverlong) {
    std::string pending;    // the start of the current line
    bool skipping = false;  // the current line was too long: its bytes are dropped up to its end
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::system_category(), "poll");
        }
        if (fds[1].revents) {
            char why = kStop;
            while (::read(wake_[0], &why, 1) < 0 && errno == EINTR) {}
            return why == kEnd;
        }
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
        // Only the bytes just read are searched, so a long line costs time in proportion to its length.
        std::string_view chunk(buffer, static_cast<std::size_t>(n));
        for (;;) {
            auto nl = chunk.find('\n');
            std::string_view part = chunk.substr(0, nl);
            if (!skipping) {
                if (pending.size() + part.size() > maxLineLength_) {
                    skipping = true;
                    std::string().swap(pending);
                    if (onOverlong) onOverlong();
                } else if (nl != std::string_view::npos && pending.empty()) {
                    onLine(part);  // the whole line is in this chunk: no copy
                } else {
                    pending.append(part);
                    if (nl != std::string_view::npos) {
                        onLine(pending);
                        if (pending.capacity() > sizeof buffer)
                            std::string().swap(pending);  // a long line's memory is not kept
                        else
                            pending.clear();
                    }
                }
            }
            if (nl == std::string_view::npos) break;
            skipping = false;
            chunk.remove_prefix(nl + 1);
        }
    }
}

}  // namespace QX::Velmo
