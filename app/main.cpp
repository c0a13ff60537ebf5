// velmo: the application. See CommandLine.h and `velmo --help`.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/core/DiagnosticConsole.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = QX::Velmo::ParseCommandLine(args);
    if (!parsed.commandLine) {
        ::Velmo::Platform::DiagnosticConsole::WriteLine("velmo: " + parsed.error);
        std::fputs(QX::Velmo::UsageText().c_str(), stderr);  // the help that follows is not a diagnostic line
        return QX::Velmo::Program::ExitStartupFailure;
    }
    if (parsed.commandLine->kind == QX::Velmo::CommandLine::Kind::Help) {
        std::fputs(QX::Velmo::UsageText().c_str(), stdout);
        return 0;
    }
    return QX::Velmo::Program::Main(*parsed.commandLine);
}
