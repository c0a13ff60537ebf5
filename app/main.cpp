// velmo: starts the host with every module built so far and serves the message bridge on stdio.
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/StdioBridge.h"
#include "framework/logging/LoggingModule.h"
#include "framework/logging/LoggingTransportModule.h"
#include "platform/react/ReactInstance.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fprintf(stderr,
                         "usage: velmo\n"
                         "Starts the application host and serves the JavaScript bridge as JSON lines on standard\n"
                         "input and output until standard input closes. VELMO_TRACE_FILE=path writes every\n"
                         "trace event to that file as JSON lines.\n");
            return 0;
        }
    }
    try {
        QX::Velmo::StdioWriter writer;
        ::Velmo::Platform::React::MessageBridge bridge([&](const std::string& line) { writer.Write(line); });
        ::Velmo::Platform::React::ReactInstance instance(
            {}, {QX::AppFramework::Logging::MakeReactPackageProvider(),
                 QX::AppFramework::Logging::EtwTransport::MakeReactPackageProvider()},
            bridge.MakeEventSink());
        instance.Load();
        bridge.Attach(&instance);
        QX::Velmo::ServeLines(stdin, bridge);
        bridge.Attach(nullptr);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmo: start-up failed: %s\n", e.what());
        return 1;
    }
}
