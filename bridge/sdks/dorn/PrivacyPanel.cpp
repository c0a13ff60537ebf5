/*
 * Detects the privacy panel through a WMI feature string and reads or sets its state through BIOS
 * commands. The private converters serve as the decoder and encoder of the command rows and turn
 * exceptions into false. Reading and writing use different vocabularies, so a state that was set
 * may read back under another name.
 */
#include "bridge/sdks/dorn/PrivacyPanel.h"

#include <optional>
#include <string_view>

#include "bridge/sdks/dorn/DornXml.h"
#include "bridge/sdks/wmi/WMIHelper.h"
#include "platform/core/Text.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

namespace {

using namespace Helper;
using Size = InputOutputDataBytes;

struct Keyword {
    std::string_view text;
    std::int32_t code;
};
// Input keywords only; ConvertPrivacyPanelStateToString is not the inverse. RESERVED is sent as
// 250, which reads back as "Unsupported", and FSVDISABLED as 251, which reads back as "Reserved".
constexpr Keyword kStates[] = {{"NONE", 0},  {"RESERVED", 250}, {"FSVDISABLED", 251}, {"FSVENABLED", 252},
                               {"MAX", 253}, {"ON", 254},       {"OFF", 255}};
constexpr Keyword kAdjustments[] = {{"NONE", 0}, {"DECREASE", 254}, {"INCREASE", 255}};

// Leaves code untouched when no keyword matches, so the caller's starting value stays in force.
template <std::size_t N>
bool Lookup(const Keyword (&table)[N], std::string_view text, std::int32_t& code) {
    std::string_view key = TrimWhiteSpace(text);
    for (const auto& k : table) {
        if (::Velmo::Platform::Text::EqualsIgnoreCase(key, k.text)) {
            code = k.code;
            return true;
        }
    }
    return false;
}

}  // namespace

bool PrivacyPanel::GetSupported(bool& bIsSupported) {
    bIsSupported = false;
    try {
        auto feature = WMISDK::WMIHelper::GetWmiPropertyValueAsync<std::optional<std::string>>.Run(
            "Value", "QXBIOS_BIOSString", "Name=\"Feature Byte\"", "ROOT\\QX\\InstrumentedBIOS");
        // An absent value is a failed read, whereas a string without the marker is a successful
        // read of an unsupported panel.
        if (!feature) return false;
        // Positions and lengths count UTF-16 code units, as the platform's texts do.
        std::u16string text = ::Velmo::Platform::Utf8ToUtf16(*feature);
        auto i = text.find(u"j4");
        if (i != std::u16string::npos) {
            auto position = static_cast<std::int64_t>(i);
            auto length = static_cast<std::int64_t>(text.size());
            // The first match must start at an even position with at least five units from there
            // to the end: at position 4 a length of 9 passes and 8 does not. Signed arithmetic
            // matters, because for a text shorter than five units an unsigned length - 5 would
            // wrap to a huge number and let the test pass.
            bIsSupported = position % 2 == 0 && position <= length - 5;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool PrivacyPanel::GetState(std::string& szState) {
    static constexpr BiosRead<std::string> Row{
        {Command::Read, CommandTypes::PrivacyPanelState, Size::Bytes0, Size::Bytes4},
        &ConvertPrivacyPanelDataArrayToXml};
    return Row(szState);
}

bool PrivacyPanel::SetState(const std::string& szState) {
    static constexpr BiosWrite<const std::string&> Row{
        {Command::Write, CommandTypes::PrivacyPanelState, Size::Bytes4, Size::Bytes0},
        &ConvertPrivacyPanelStateXmlToDataArray};
    return Row(szState);
}

// Byte 0 becomes the state's name and byte 1 the visibility as a decimal number. szState is
// assigned only once the document is complete, so a failed conversion leaves it alone.
bool PrivacyPanel::ConvertPrivacyPanelDataArrayToXml(const Bytes& arrayData, std::string& szState) {
    try {
        if (arrayData.size() < 2) return false;
        OutputDocument document("GetPrivacyPanelStateOutput");
        OutputDocument::AddText(document.Data(), "State", ConvertPrivacyPanelStateToString(arrayData[0]));
        OutputDocument::AddText(document.Data(), "Visibility", ::Velmo::Platform::Text::UInt(arrayData[1]));
        szState = document.Text();
        return true;
    } catch (...) {
        return false;
    }
}

bool PrivacyPanel::ConvertPrivacyPanelStateXmlToDataArray(const std::string& szState, Bytes& byteInputData) {
    try {
        // The size must match the four-byte input SetState declares; this also makes the writes to
        // bytes 0 and 1 valid.
        if (szState.empty() || byteInputData.size() != 4) return false;
        pugi::xml_document document;
        if (!LoadXml(document, szState)) return false;
        // Zero, the code of NONE, stands in for an element the document omits: a lone State of ON
        // yields bytes 254 and 0.
        std::int32_t state = 0, adjustment = 0;
        bool outcome = false;
        // "Input" and "Data" must match exactly, while the names inside are trimmed and compared
        // without case. The root's name is not checked.
        for (pugi::xml_node input : document.document_element().children("Input"))
            for (pugi::xml_node data : input.children("Data"))
                for (pugi::xml_node node : data.children()) {
                    if (node.type() != pugi::node_element) continue;
                    std::string_view name = TrimWhiteSpace(node.name());
                    if (::Velmo::Platform::Text::EqualsIgnoreCase(name, "STATE"))
                        outcome = ConvertPrivacyPanelStateToInt(TextContent(node), state);
                    else if (::Velmo::Platform::Text::EqualsIgnoreCase(name, "ADJUSTMENT"))
                        outcome = ConvertPrivacyPanelAdjustmentToInt(TextContent(node), adjustment);
                }
        // Also covers a document with neither element, since outcome then still has its initial
        // false.
        if (!outcome) return false;
        byteInputData[0] = static_cast<std::uint8_t>(state & 0xFF);
        byteInputData[1] = static_cast<std::uint8_t>(adjustment & 0xFF);
        return true;
    } catch (...) {
        return false;
    }
}

bool PrivacyPanel::ConvertPrivacyPanelStateToInt(const std::string& szState, std::int32_t& nState) {
    return Lookup(kStates, szState, nState);
}

bool PrivacyPanel::ConvertPrivacyPanelAdjustmentToInt(const std::string& szAdjustment, std::int32_t& nAdjustment) {
    return Lookup(kAdjustments, szAdjustment, nAdjustment);
}

// Works on the byte the BIOS reports. Code 0 falls to the default, so the state NONE reads back as
// "Invalid".
std::string PrivacyPanel::ConvertPrivacyPanelStateToString(std::int32_t nState) {
    switch (nState) {
        case 250:
            return "Unsupported";
        case 251:
        case 253:
            return "Reserved";
        case 252:
            return "FSVEnabled";
        case 254:
            return "On";
        case 255:
            return "Off";
        default:
            return "Invalid";
    }
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
