#pragma once
// The velmo command line: which activation the platform delivers to the application.
//   velmo                               a launch
//   velmo --protocol URI                a protocol activation
//   velmo --command-line ARGS           a command-line activation with ARGS as its arguments
//   velmo --app-service NAME --caller PFN --message JSON
//                                       a background app-service activation (see AppServiceActivation.h)
//   velmo --help
// Options are rows of one table; a new kind of activation is a new row.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace QX::Velmo {

struct CommandLine {
    enum class Kind { Launch, Protocol, CommandLine, AppService, Help };
    Kind kind = Kind::Launch;
    std::string protocolUri;
    std::string commandLineArguments;
    // --app-service NAME --caller PFN --message JSON
    std::string appServiceName;
    std::string appServiceCaller;
    std::string appServiceMessage;
};

struct CommandLineResult {
    std::optional<CommandLine> commandLine;
    std::string error;  // when commandLine is empty
};

CommandLineResult ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace QX::Velmo
