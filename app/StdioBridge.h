#pragma once
// Serves the message bridge on standard input and output: one JSON request per input line, one JSON
// answer or event per output line. Standard output carries nothing else.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/react/MessageBridge.h"

namespace QX::Velmo {

// Writes whole lines. Once a write fails (the reader of the output went away: EPIPE), every later line is
// dropped and onBroken is called, once.
class StdioWriter {
public:
    explicit StdioWriter(std::FILE* out = stdout, std::function<void()> onBroken = {})
        : out_(out), onBroken_(std::move(onBroken)) {}
    void Write(const std::string& line);
    bool Broken() const;

private:
    mutable std::mutex mutex_;
    std::FILE* out_;
    std::function<void()> onBroken_;
    bool broken_ = false;
};

// Reads lines from a file descriptor until its end or until Stop; Stop and EndInput may be called from any
// thread. Work is linear in the bytes read, and no line is held beyond its bound (MaxLineLength).
class LineReader {
public:
    static constexpr std::size_t MaxLineLength = std::size_t{64} << 20;  // 64 MiB, without its end

    explicit LineReader(int fd, std::size_t maxLineLength = MaxLineLength);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Hands each complete line (without its end) to onLine; a last line without an end is handed over too.
    // A line longer than the bound is not kept: onOverlong is called once for it as soon as it is
    // too long, and its remaining bytes are skipped up to its end.
    // Returns true at the end of input (or after EndInput), false when stopped.
    bool Run(const std::function<void(std::string_view)>& onLine, const std::function<void()>& onOverlong = {});
    void Stop();
    // Ends Run as the end of input does.
    void EndInput();

private:
    void Wake(char why);

    int fd_;
    std::size_t maxLineLength_;
    int wake_[2] = {-1, -1};
};

}  // namespace QX::Velmo
