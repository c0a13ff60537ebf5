#pragma once
// The BIOS command class of hot keys: the single scan code (read and write) and the last hot key, each
// a word passed on undecoded.
#include <cstdint>

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

class HotKeys {
public:
    HotKeys() = default;

    bool GetSingleScanCode(std::uint64_t& ulSingleScanCode);
    // A word with any of bits 32 to 63 set is refused (false, nothing sent).
    bool SetSingleScanCode(std::uint64_t ulSingleScanCode);
    bool GetLastHotKey(std::uint64_t& ulLastHotKey);
    // Whether the scan code can be read: bSupported is the read's result; true itself.
    bool GetSingleScanCodeSupported(bool& bSupported);
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
