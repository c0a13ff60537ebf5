#pragma once
// Dispatch point of a background app-service activation given on the command line
// (velmo --app-service NAME --caller PFN --message JSON): the app-service stand-in delivers that one request
// to the application as the platform would and writes the reply as one JSON line on standard output. The
// process then ends once the work the handlers started has ended (Program::AwaitPendingWork).
#include "app/CommandLine.h"

namespace QX::Velmo {

// Returns the process exit status.
int RunAppServiceActivation(const CommandLine& commandLine);

}  // namespace QX::Velmo
