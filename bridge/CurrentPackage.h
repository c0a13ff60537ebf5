#pragma once
// The identity of the running application package, as the bridge needs it: its family name is the client
// id of every RPC client and the second field of every bridge event.
#include <optional>
#include <string>

namespace Qx::Bridge {

// The package family name, or nothing in a process without package identity.
std::optional<std::string> CurrentPackageFamilyName();

}  // namespace Qx::Bridge
