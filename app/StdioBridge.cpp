#include "app/StdioBridge.h"

namespace QX::Velmo {

void StdioWriter::Write(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void ServeLines(std::FILE* in, ::Velmo::Platform::React::MessageBridge& bridge) {
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n') {
            bridge.HandleLine(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) bridge.HandleLine(line);
    bridge.WaitIdle();
}

}  // namespace QX::Velmo
