#pragma once
// velmo-dorn: one operation of the BIOS command SDK against the running services.
//
//   velmo-dorn CLASS.OPERATION [ARG...]   prints {"result":<bool>,"value":<the by-reference value after the
//                                         call, or null>}; exit 0 exactly when the result is true
//   velmo-dorn listen battery|privacy     prints {"data":...} for each event until standard input closes,
//                                         then unregisters
//
// Arguments: WORD decimal or 0x-hexadecimal (64 bits), N a decimal 32-bit integer, INDEX a battery index
// 0 to 255, BOOL true or false, TEXT and XML as they stand. `velmo-dorn` alone lists the operations.
// Diagnostics.GetBatteryTest prints the three records and the path of the battery test log it appended to
// as its value; it takes the test's 10 seconds.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace Velmo::Tools {

inline constexpr int DornExitTrue = 0;
inline constexpr int DornExitFalse = 1;  // also: no client could be made (no package identity)
inline constexpr int DornExitUsage = 2;

// args: without the program name. `in` is read only by "listen".
int RunDornCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace Velmo::Tools
