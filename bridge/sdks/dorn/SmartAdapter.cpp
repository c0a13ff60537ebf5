/*
 * Reads the status through one constexpr row that pairs the BIOS read command with the converter
 * for its reply; GetStatus runs the row and returns its flag.
 */
#include "bridge/sdks/dorn/SmartAdapter.h"

#include "bridge/sdks/dorn/BiosCommand.h"
#include "bridge/sdks/dorn/DornSdkHelper.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

using namespace Helper;

bool SmartAdapter::GetStatus(std::uint64_t& ulStatus) {
    static constexpr BiosRead<std::uint64_t> Row{
        {Command::Read, CommandTypes::SmartAdapterStatus, InputOutputDataBytes::Bytes0, InputOutputDataBytes::Bytes4},
        &DornSdkHelper::ConvertByteToWord};
    return Row(ulStatus);
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
