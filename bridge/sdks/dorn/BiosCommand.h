#pragma once
// The command family every typed BIOS operation belongs to. A row declares one BIOS command: its command,
// command type, input size and return size, with the encoder that fills its input and the decoder that
// reads its reply:
//
//   static constexpr BiosRead<std::uint64_t> Row{
//       {Command::Read, CommandTypes::SingleScanCode, InputOutputDataBytes::Bytes0, InputOutputDataBytes::Bytes4},
//       &DornSdkHelper::ConvertByteToWord};
//   return Row(ulSingleScanCode);
//
// Running a row: an encoder fills a new zero-filled array of the input size (false sends nothing); the
// command goes through the WMI SDK's synchronous core on the calling thread, which it blocks until the
// service answers; a "returnCode" other than 0 gives false; a write then gives true, a read hands
// "returnData" to its decoder, whose result is the operation's. Nothing throws: a failed connection, a
// service status, a reply without "returnCode" or "returnData" and a decoder's exception all give false.
// The decoder alone writes the caller's value, so a failure leaves it as it was.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "bridge/sdks/dorn/DornEnums.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

using Bytes = std::vector<std::uint8_t>;

// The four fixed values of one BIOS command (the input data is the fifth).
struct BiosCommandParameters {
    Command Cmd;
    CommandTypes Type;
    InputOutputDataBytes InputSize;
    InputOutputDataBytes ReturnSize;
};

namespace Detail {
// Runs one command of the family; `encode` may be empty (a read without input), `decode` too (a write).
bool RunBiosCommand(const BiosCommandParameters& parameters, const std::function<bool(Bytes&)>& encode,
                    const std::function<bool(const Bytes&)>& decode) noexcept;
// True when the command was carried out, whatever its return code and reply.
bool CompletesBiosCommand(const BiosCommandParameters& parameters) noexcept;
}  // namespace Detail

// A read without input: the reply's data decoded into the caller's value.
template <class Value>
struct BiosRead {
    BiosCommandParameters Parameters;
    bool (*Decode)(const Bytes& data, Value& value);

    bool operator()(Value& value) const noexcept {
        return Detail::RunBiosCommand(Parameters, {}, [&](const Bytes& data) { return Decode(data, value); });
    }
};

// A read whose input is made from an argument.
template <class Arg, class Value>
struct BiosReadWith {
    BiosCommandParameters Parameters;
    bool (*Encode)(Arg arg, Bytes& input);
    bool (*Decode)(const Bytes& data, Value& value);

    bool operator()(Arg arg, Value& value) const noexcept {
        return Detail::RunBiosCommand(
            Parameters, [&](Bytes& input) { return Encode(arg, input); },
            [&](const Bytes& data) { return Decode(data, value); });
    }
};

// A write: the argument encoded into the input; true when the BIOS answers 0.
template <class Arg>
struct BiosWrite {
    BiosCommandParameters Parameters;
    bool (*Encode)(Arg arg, Bytes& input);

    bool operator()(Arg arg) const noexcept {
        return Detail::RunBiosCommand(Parameters, [&](Bytes& input) { return Encode(arg, input); }, {});
    }
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
