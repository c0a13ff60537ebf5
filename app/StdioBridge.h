#pragma once
// Serves the message bridge on standard input and output: one JSON request per input line, one JSON
// answer or event per output line. Standard output carries nothing else.
#include <cstdio>
#include <mutex>
#include <string>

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

// Reads lines until end of input and hands each to the bridge; returns once every answer is written.
void ServeLines(std::FILE* in, ::Velmo::Platform::React::MessageBridge& bridge);

}  // namespace QX::Velmo
