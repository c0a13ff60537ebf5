#pragma once
// The BIOS command class of the smart adapter: its status word, passed on undecoded.
#include <cstdint>

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

class SmartAdapter {
public:
    SmartAdapter() = default;

    bool GetStatus(std::uint64_t& ulStatus);
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
