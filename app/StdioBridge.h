#pragma once
// Serves the message bridge on standard input and output: one JSON request per input line, one JSON
// answer or event per output line. Standard output carries nothing else.
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/react/MessageBridge.h"

namespace QX::Velmo {

class StdioWriter {
public:
    explicit StdioWriter(std::FILE* out = stdout) : out_(out) {}
    void Write(const std::string& line);

private:
    std::mutex mutex_;
    std::FILE* out_;
};

// Reads lines from a file descriptor until its end or until Stop; Stop may be called from any thread.
class LineReader {
public:
    explicit LineReader(int fd);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Hands each complete line (without its end) to onLine; a last line without an end is handed over too.
    // Returns true at the end of input, false when stopped.
    bool Run(const std::function<void(std::string_view)>& onLine);
    void Stop();

private:
    int fd_;
    int wake_[2] = {-1, -1};
};

}  // namespace QX::Velmo
