// velmo: the application. See CommandLine.h and `velmo --help`.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Program.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = QX::Velmo::ParseCommandLine(args);
    if (!parsed.commandLine) {
        std::fprintf(stderr, "velmo: %s\n%s", parsed.error.c_str(), QX::Velmo::UsageText().c_str());
        return QX::Velmo::Program::ExitStartupFailure;
    }
    if (parsed.commandLine->kind == QX::Velmo::CommandLine::Kind::Help) {
        std::fputs(QX::Velmo::UsageText().c_str(), stdout);
        return 0;
    }
    return QX::Velmo::Program::Main(*parsed.commandLine);
}
