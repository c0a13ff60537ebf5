#pragma once
// The BIOS command class of the privacy panel: whether the machine has one (the BIOS string
// "Feature Byte"), its state and visibility as the "GetPrivacyPanelStateOutput" document, and setting its
// state from an input document:
//   <Any><Input><Data><State>ON</State><Adjustment>INCREASE</Adjustment></Data></Input></Any>
// State keywords (trimmed, without case): NONE 0, RESERVED 250, FSVDISABLED 251, FSVENABLED 252, MAX 253,
// ON 254, OFF 255; adjustments NONE 0, DECREASE 254, INCREASE 255. The last "State" or "Adjustment" met
// decides; an unknown keyword leaves its value and makes the outcome false.
#include <cstdint>
#include <string>

#include "bridge/sdks/dorn/BiosCommand.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

class PrivacyPanel {
public:
    PrivacyPanel() = default;

    // True when the feature string was read; bIsSupported is false first and on every failure.
    bool GetSupported(bool& bIsSupported);
    bool GetState(std::string& szState);
    // False, with nothing sent, when the document does not convert.
    bool SetState(const std::string& szState);

private:
    static bool ConvertPrivacyPanelDataArrayToXml(const Helper::Bytes& arrayData, std::string& szState);
    static bool ConvertPrivacyPanelStateXmlToDataArray(const std::string& szState, Helper::Bytes& byteInputData);
    static bool ConvertPrivacyPanelStateToInt(const std::string& szState, std::int32_t& nState);
    static bool ConvertPrivacyPanelAdjustmentToInt(const std::string& szAdjustment, std::int32_t& nAdjustment);
    // The state text of the state output: 0 "Invalid", 250 "Unsupported", 251 and 253 "Reserved",
    // 252 "FSVEnabled", 254 "On", 255 "Off", anything else "Invalid".
    static std::string ConvertPrivacyPanelStateToString(std::int32_t nState);
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
