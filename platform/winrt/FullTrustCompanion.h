#pragma once
// The package's full-trust companion, run in-process: the full-trust launcher starts it when the package
// declares no program of its own. It opens the app-service connection "DesktopExtension" to its own package
// and answers the application's requests over it from the "companion" section of the machine profile:
//
//   "companion": {
//     "registry": { "<key path>": { "<value name>": <a text, number or boolean> } },
//     "files":    { "<full path>": "<text>" }
//   }
//
//   {"command": "getRegistryValue", "keyName": <key path>, "valueName": <name>}   -> {"result": <the value>}
//   {"command": "readTextFile", "path": <full path>}                              -> {"result": <the text>}
//
// Key paths, value names and paths compare ignoring case, as Windows does. A request it has no answer for
// (no such value or file, another command, no profile or section) gets a reply without "result".
#include <functional>
#include <optional>

#include "platform/json/Json.h"
#include "platform/winrt/ValueSet.h"

namespace Velmo::Platform::WinRT {

class FullTrustCompanion {
public:
    static constexpr const char* AppServiceName = "DesktopExtension";
    // The reply to a request; nothing: no reply message at all.
    using Answer = std::function<std::optional<ValueSet>(const ValueSet& request)>;

    // Reads the profile's section and opens the connection, unless the companion runs already. Throws when
    // the profile cannot be read or the package does not take the connection (its status named).
    static void Start();
    // Closes the connection; the application's end sees the channel end.
    static void Stop();
    static bool IsRunning();

    // A section's reply to a request, as Start answers.
    static ValueSet AnswerFromSection(const Json& section, const ValueSet& request);

    // Test surface: replies to give instead of the profile's (nullptr: the profile's again).
    static void SetAnswerForTesting(Answer answer);
    // Test hook: stops the companion and forgets the test answers.
    static void ResetForTesting();
};

}  // namespace Velmo::Platform::WinRT
