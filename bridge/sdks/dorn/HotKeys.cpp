/*
 * Describes each hot-key BIOS command as a constant row holding the command, its data sizes and
 * the converter between bytes and word, then calls the row to do the exchange. The support check
 * sends no command of its own but reuses the scan-code read.
 */
#include "bridge/sdks/dorn/HotKeys.h"

#include "bridge/sdks/dorn/BiosCommand.h"
#include "bridge/sdks/dorn/DornSdkHelper.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

using namespace Helper;
using Size = InputOutputDataBytes;

bool HotKeys::GetSingleScanCode(std::uint64_t& ulSingleScanCode) {
    static constexpr BiosRead<std::uint64_t> Row{
        {Command::Read, CommandTypes::SingleScanCode, Size::Bytes0, Size::Bytes4}, &DornSdkHelper::ConvertByteToWord};
    return Row(ulSingleScanCode);
}

bool HotKeys::SetSingleScanCode(std::uint64_t ulSingleScanCode) {
    static constexpr BiosWrite<std::uint64_t> Row{
        {Command::Write, CommandTypes::SingleScanCode, Size::Bytes4, Size::Bytes0}, &Detail::EncodeWord};
    return Row(ulSingleScanCode);
}

bool HotKeys::GetLastHotKey(std::uint64_t& ulLastHotKey) {
    static constexpr BiosRead<std::uint64_t> Row{{Command::Read, CommandTypes::LastHotKey, Size::Bytes0, Size::Bytes4},
                                                 &DornSdkHelper::ConvertByteToWord};
    return Row(ulLastHotKey);
}

bool HotKeys::GetSingleScanCodeSupported(bool& bSupported) {
    std::uint64_t word = 0;
    // Any failed read counts as unsupported, so callers must look at bSupported and not at the
    // return value.
    bSupported = GetSingleScanCode(word);
    return true;
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
