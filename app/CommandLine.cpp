/*
 * Turns the argument list into one activation with its values, or into an error text. A single
 * pass looks each argument up in kOptions, stores its value through the row's member pointer and
 * remembers the activation kind chosen. Rules that involve several options are checked after the
 * pass, so options may come in any order.
 */
#include "app/CommandLine.h"

#include <array>
#include <string_view>

namespace QX::Velmo {

namespace {

struct Option {
    std::string_view flag;
    bool takesValue;
    // The activation kind the option selects, if it selects one.
    std::optional<CommandLine::Kind> kind;
    // The field that receives the value, as a pointer to member so that the constant table can
    // name it before a CommandLine exists. It must be set when takesValue is true, because the
    // parser then writes through it unchecked.
    std::string CommandLine::*value;
};

constexpr std::array<Option, 6> kOptions{{
    {"--help", false, CommandLine::Kind::Help, nullptr},
    {"--protocol", true, CommandLine::Kind::Protocol, &CommandLine::protocolUri},
    {"--command-line", true, CommandLine::Kind::CommandLine, &CommandLine::commandLineArguments},
    {"--app-service", true, CommandLine::Kind::AppService, &CommandLine::appServiceName},
    {"--caller", true, std::nullopt, &CommandLine::appServiceCaller},
    {"--message", true, std::nullopt, &CommandLine::appServiceMessage},
}};

}  // namespace

// Expects the arguments without the program name, which would be rejected as unknown. An empty
// list gives a launch.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    std::optional<CommandLine::Kind> chosen;
    bool sawCaller = false, sawMessage = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Option* option = nullptr;
        for (const auto& o : kOptions)
            if (args[i] == o.flag) option = &o;
        if (!option) return {std::nullopt, "unknown argument: " + args[i]};
        // Help wins over whatever follows but not over an earlier error: "--help --bogus" gives
        // help, "--bogus --help" an error. A fresh CommandLine drops values already read.
        if (option->kind == CommandLine::Kind::Help) return {CommandLine{CommandLine::Kind::Help}, ""};
        if (option->takesValue) {
            if (i + 1 >= args.size()) return {std::nullopt, std::string(option->flag) + " needs a value"};
            // The next argument is taken as it stands, even if it looks like an option, so
            // "--protocol --help" gives the URI "--help". Advancing i keeps the value from being
            // parsed as a flag. A repeated option overwrites the earlier value.
            cl.*(option->value) = args[++i];
        }
        // Presence is tracked apart from the value, so an empty string given on the command line
        // still counts as given.
        if (option->flag == "--caller") sawCaller = true;
        if (option->flag == "--message") sawMessage = true;
        if (option->kind) {
            // Repeating the same kind is accepted; only two different ones clash, as in
            // "--protocol U --app-service N".
            if (chosen && *chosen != *option->kind) return {std::nullopt, "only one activation can be given"};
            chosen = option->kind;
        }
    }
    cl.kind = chosen.value_or(CommandLine::Kind::Launch);
    // Needs the final kind, so it cannot move into the loop: "--caller P --message J --app-service
    // N" is valid although the kind comes last.
    if ((sawCaller || sawMessage) && cl.kind != CommandLine::Kind::AppService)
        return {std::nullopt, "--caller and --message belong to --app-service"};
    if (cl.kind == CommandLine::Kind::AppService && (!sawCaller || !sawMessage))
        return {std::nullopt, "--app-service needs --caller PFN and --message JSON"};
    return {cl, ""};
}

// The text is written by hand and not built from kOptions, so a new row there needs its line here
// too. Adjacent literals join into one string.
std::string UsageText() {
    return "usage: velmo [--protocol URI | --command-line ARGS | --app-service NAME --caller PFN --message JSON]\n"
           "       velmo --help\n"
           "\n"
           "Starts the application: a launch, or the activation given (a protocol activation with URI, a\n"
           "command-line activation whose arguments are ARGS, e.g. --command-line oobe_completed), shows the\n"
           "main page headless and creates the JavaScript instance with every native module built so far.\n"
           "It then serves the JavaScript bridge as JSON lines on standard input and output until standard\n"
           "input closes or the application exits:\n"
           "  {\"id\":1,\"module\":\"M\",\"method\":\"m\",\"args\":[...]}  -> {\"id\":1,\"result\":...} or "
           "{\"id\":1,\"error\":\"...\"}\n"
           "  {\"id\":2,\"constants\":\"M\"}   {\"id\":3,\"modules\":true}\n"
           "  {\"id\":4,\"host\":\"info\"}     -> bundle, developer switches, provider list and title\n"
           "  {\"id\":5,\"simulate\":{\"audio\":\"setDevice\",\"id\":\"ID\",\"property\":\"Volume\",\"value\":55}}\n"
           "      changes the simulated audio hardware, answering true: also \"setPlatform\" (property, value),\n"
           "      \"setEngine\" (apoType, property, value), \"addDevice\" (side \"render\" or \"capture\", device)\n"
           "      and \"removeDevice\" (id)\n"
           "Events arrive as {\"event\":\"name\",\"emitter\":\"RCTDeviceEventEmitter\",\"args\":[...]}.\n"
           "Standard output carries only bridge lines; diagnostics go to standard error.\n"
           "\n"
           "--app-service delivers one background app-service request and prints its reply as a JSON line.\n"
           "\n"
           "Exit status: 0 when input closed or the application exited, 75 when it asked to be restarted\n"
           "(start it again), 1 when it could not start (the reason is on standard error).\n"
           "\n"
           "Environment: VELMO_PACKAGE_DIR (the package folder with AppxManifest.xml; default: beside the\n"
           "executable), VELMO_DATA_DIR (local settings and folders), VELMO_TRACE_FILE (every trace event as a\n"
           "JSON line), qxafdevbox (any value on a developer machine: developer mode below package Minor 50000).\n"
           "VELMO_MACHINE_PROFILE names the simulated machine; its \"audio\" section is the audio hardware.\n";
}

}  // namespace QX::Velmo
