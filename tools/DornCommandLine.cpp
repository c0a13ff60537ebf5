#include "tools/DornCommandLine.h"

#include <charconv>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "bridge/RpcClient.h"
#include "bridge/sdks/dorn/BatteryEvent.h"
#include "bridge/sdks/dorn/BatteryTestLog.h"
#include "bridge/sdks/dorn/Diagnostics.h"
#include "bridge/sdks/dorn/DornSdkHelper.h"
#include "bridge/sdks/dorn/HotKeys.h"
#include "bridge/sdks/dorn/Platform.h"
#include "bridge/sdks/dorn/PowerControl.h"
#include "bridge/sdks/dorn/PrivacyPanel.h"
#include "bridge/sdks/dorn/PrivacyPanelEvent.h"
#include "bridge/sdks/dorn/SmartAdapter.h"
#include "platform/json/Json.h"

namespace Velmo::Tools {

namespace {

namespace Dorn = Qx::Bridge::Client::SDKs::DornSDK;
using namespace Dorn::Commands;
using Dorn::Helper::DornSdkHelper;
using ::Velmo::Platform::DumpJs;
using ::Velmo::Platform::Json;
using BiosPlatform = Dorn::Commands::Platform;

struct Outcome {
    bool result;
    Json value;
};
using Args = std::vector<std::string>;

// One operation: its argument names for the usage text, and its run (nothing for a bad argument).
struct Operation {
    std::string_view name;
    std::vector<std::string_view> args;
    std::function<std::optional<Outcome>(const Args&)> run;
};

std::optional<std::uint64_t> ParseWord(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2), base = 16;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseInt(std::string_view text) {
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint8_t> ParseIndex(std::string_view text) {
    auto value = ParseInt(text);
    if (!value || *value < 0 || *value > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

std::optional<bool> ParseBool(std::string_view text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

Json ToJson(const USBTypeCInfo& i) {
    return Json{{"NumberOfPorts", i.NumberOfPorts},
                {"SizeOfPort", i.SizeOfPort},
                {"BasicUsbSupport", i.BasicUsbSupport},
                {"Usb31Gen2Support", i.Usb31Gen2Support},
                {"UpstreamPowerDeliverySupport", i.UpstreamPowerDeliverySupport},
                {"DownstreamPowerDeliverySupport", i.DownstreamPowerDeliverySupport},
                {"DisplayPortSupport", i.DisplayPortSupport},
                {"ThunderboltSupport", i.ThunderboltSupport},
                {"DisplayPortLaneX2Support", i.DisplayPortLaneX2Support},
                {"DisplayPortLaneX4Support", i.DisplayPortLaneX4Support},
                {"MaxUpstreamPower", i.MaxUpstreamPower},
                {"MaxDownstreamPower", i.MaxDownstreamPower}};
}
Json ToJson(const Dorn::Helper::QXBatteryResults& r) {
    return Json{{"deviceInstance", r.deviceInstance},
                {"uiOverallTestResult", r.uiOverallTestResult},
                {"uiLogicTestResult", r.uiLogicTestResult},
                {"uiChargeTestResult", r.uiChargeTestResult}};
}
Json ToJson(const Dorn::Helper::QXBatteryProperties& p) {
    return Json{{"DesignCapacity", p.DesignCapacity},
                {"FullChargeCapacity", p.FullChargeCapacity},
                {"RemainingCapacity", p.RemainingCapacity},
                {"MaxError", p.MaxError},
                {"CycleCount", p.CycleCount},
                {"Temperature", p.Temperature},
                {"Voltage", p.Voltage},
                {"Current", p.Current},
                {"DesignVoltage", p.DesignVoltage},
                {"StatusWord", p.StatusWord},
                {"CellVoltage1", p.CellVoltage1},
                {"CellVoltage2", p.CellVoltage2},
                {"CellVoltage3", p.CellVoltage3},
                {"CellVoltage4", p.CellVoltage4},
                {"Manufacturer", p.Manufacturer},
                {"SerialNumber", p.SerialNumber},
                {"CTLabel", p.CTLabel}};
}
Json ToJson(const Dorn::Helper::QXBatteryVariables& v) {
    return Json{{"BatteryIndex", v.BatteryIndex},
                {"WarrantyLength", v.WarrantyLength},
                {"CalibrationType", v.CalibrationType},
                {"SystemBatterySupport", v.SystemBatterySupport},
                {"BatteryCount", v.BatteryCount},
                {"ChargeControlSupported", static_cast<std::int32_t>(v.ChargeControlSupported)},
                {"ACPowerOn", v.ACPowerOn},
                {"ChargeTempOk", v.ChargeTempOk},
                {"ChargeTest", v.ChargeTest},
                {"ChargeCapacity", v.ChargeCapacity},
                {"TempAlarm", v.TempAlarm},
                {"DeepDischarge", v.DeepDischarge},
                {"FullCharge", v.FullCharge},
                {"FullChargeStatus", v.FullChargeStatus},
                {"ACAdapterOK", v.ACAdapterOK},
                {"BatteryCharge", v.BatteryCharge},
                {"DesignCycleCount", v.DesignCycleCount},
                {"LowVoltageDisable", v.LowVoltageDisable},
                {"AdaptiveBatteryOptimizer", v.AdaptiveBatteryOptimizer}};
}
template <class V>
Json ToJson(const V& v) {
    return Json(v);
}

// A read: the value starts at its default and is printed whatever the result.
template <class V, class C>
Operation Read(std::string_view name, bool (C::*op)(V&)) {
    return {name, {}, [op](const Args&) -> std::optional<Outcome> {
                V value{};
                C object;
                bool result = (object.*op)(value);
                return Outcome{result, ToJson(value)};
            }};
}

// A write of one argument read by `parse`.
template <class A, class C, class P>
Operation Write(std::string_view name, std::string_view arg, bool (C::*op)(A), P parse) {
    return {name, {arg}, [op, parse](const Args& args) -> std::optional<Outcome> {
                auto value = parse(args[0]);
                if (!value) return std::nullopt;
                C object;
                return Outcome{(object.*op)(*value), nullptr};
            }};
}

std::optional<std::string> AsText(std::string_view text) { return std::string(text); }

const std::vector<Operation>& Operations() {
    static const std::vector<Operation> operations = {
        Read<std::string>("Diagnostics.GetWarranty", &Diagnostics::GetWarranty),
        Write("Diagnostics.SetWarranty", "TEXT", &Diagnostics::SetWarranty, AsText),
        {"Diagnostics.GetBatteryTest",
         {"INDEX"},
         [](const Args& args) -> std::optional<Outcome> {
             auto index = ParseIndex(args[0]);
             if (!index) return std::nullopt;
             Dorn::Helper::QXBatteryResults results;
             Dorn::Helper::QXBatteryProperties properties;
             Dorn::Helper::QXBatteryVariables variables;
             bool result = Diagnostics().GetBatteryTest(*index, results, properties, variables);
             Json log;  // null when the process has no log folder
             try {
                 log = Dorn::Helper::BatteryTestLog::Path().string();
             } catch (const std::exception&) {}
             return Outcome{result, Json{{"BatteryResults", ToJson(results)},
                                         {"BatteryProperties", ToJson(properties)},
                                         {"BatteryVariables", ToJson(variables)},
                                         {"log", log}}};
         }},
        Read<std::uint64_t>("Diagnostics.GetBatteryChargeControl", &Diagnostics::GetBatteryChargeControl),
        Write("Diagnostics.SetBatteryChargeControl", "WORD", &Diagnostics::SetBatteryChargeControl, ParseWord),
        Read<std::uint64_t>("Diagnostics.GetBatteryChargeControlOverride",
                            &Diagnostics::GetBatteryChargeControlOverride),
        Write("Diagnostics.SetBatteryChargeControlOverride", "WORD", &Diagnostics::SetBatteryChargeControlOverride,
              ParseWord),
        {"DornSdkHelper.GetFeatureWarrantyYearDigits",
         {},
         [](const Args&) -> std::optional<Outcome> {
             bool four = false;
             bool result = DornSdkHelper::GetFeatureWarrantyYearDigits(four);
             return Outcome{result, four};
         }},
        Read<std::uint64_t>("HotKeys.GetSingleScanCode", &HotKeys::GetSingleScanCode),
        Write("HotKeys.SetSingleScanCode", "WORD", &HotKeys::SetSingleScanCode, ParseWord),
        Read<std::uint64_t>("HotKeys.GetLastHotKey", &HotKeys::GetLastHotKey),
        Read<bool>("HotKeys.GetSingleScanCodeSupported", &HotKeys::GetSingleScanCodeSupported),
        Read<std::uint64_t>("SmartAdapter.GetStatus", &SmartAdapter::GetStatus),
        Read<bool>("PrivacyPanel.GetSupported", &PrivacyPanel::GetSupported),
        Read<std::string>("PrivacyPanel.GetState", &PrivacyPanel::GetState),
        Write("PrivacyPanel.SetState", "XML", &PrivacyPanel::SetState, AsText),
        Read<bool>("Platform.GetUsbcSupported", &BiosPlatform::GetUsbcSupported),
        Read<USBTypeCInfo>("Platform.GetUSBCConfiguration", &BiosPlatform::GetUSBCConfiguration),
        Read<std::string>("Platform.GetModelName", &BiosPlatform::GetModelName),
        Read<std::string>("Platform.GetManufacturer", &BiosPlatform::GetManufacturer),
        Write("PowerControl.SetBatteryChargeControl", "TEXT", &PowerControl::SetBatteryChargeControl, AsText),
        Read<std::string>("PowerControl.GetBatteryChargeControl", &PowerControl::GetBatteryChargeControl),
        Write("PowerControl.SetFastCharge", "BOOL", &PowerControl::SetFastCharge, ParseBool),
        Read<bool>("PowerControl.GetFastCharge", &PowerControl::GetFastCharge),
        Read<bool>("PowerControl.GetPowerControlEnabled", &PowerControl::GetPowerControlEnabled),
        Read<bool>("PowerControl.GetPasswordEnabled", &PowerControl::GetPasswordEnabled),
        {"PowerControl.IsCustomCapabilityAvailable",
         {},
         [](const Args&) -> std::optional<Outcome> {
             return Outcome{PowerControl().IsCustomCapabilityAvailable(), nullptr};
         }},
        {"PowerControl.GetBatteryInfo",
         {"N"},
         [](const Args& args) -> std::optional<Outcome> {
             auto battery = ParseInt(args[0]);
             if (!battery) return std::nullopt;
             std::string info;
             bool result = PowerControl().GetBatteryInfo(*battery, info);
             return Outcome{result, info};
         }},
        Write("PowerControl.SetPeakShift", "XML", &PowerControl::SetPeakShift, AsText),
        Read<std::string>("PowerControl.GetPeakShift", &PowerControl::GetPeakShift),
        Write("PowerControl.SetBatteryChargeInfo", "XML", &PowerControl::SetBatteryChargeInfo, AsText),
        Read<std::string>("PowerControl.GetBatteryChargeInfo", &PowerControl::GetBatteryChargeInfo),
        Write("PowerControl.SetBatterySwitchThreshold", "N", &PowerControl::SetBatterySwitchThreshold, ParseInt),
        Read<std::int32_t>("PowerControl.GetBatterySwitchThreshold", &PowerControl::GetBatterySwitchThreshold),
        Read<bool>("PowerControl.GetPowerControl2Supported", &PowerControl::GetPowerControl2Supported),
    };
    return operations;
}

void Usage(std::ostream& err) {
    err << "usage: velmo-dorn CLASS.OPERATION [ARG...]\n       velmo-dorn listen battery|privacy\noperations:\n";
    for (const auto& op : Operations()) {
        err << "  " << op.name;
        for (auto arg : op.args) err << " " << arg;
        err << "\n";
    }
    err.flush();
}

// Prints {"data":...} for each event of the object until `in` ends.
template <class Event>
int Listen(std::istream& in, std::ostream& out) {
    Event event;
    std::mutex outMutex;
    typename Event::Handler handler = [&](auto&, const auto& e) {
        Json line{{"data", e.Data}};
        std::lock_guard lock(outMutex);
        out << DumpJs(line) << std::endl;
    };
    event.Register(handler);
    for (std::string line; std::getline(in, line);) {}
    event.UnRegister(handler);
    event.WaitUntilSent();
    return DornExitTrue;
}

}  // namespace

int RunDornCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        Usage(err);
        return DornExitUsage;
    }
    try {
        Qx::Bridge::Client::RpcClient::GetClientForEndpoint(Qx::Bridge::Client::RpcClient::SysInfoEndpoint);
    } catch (const std::exception& e) {
        err << "velmo-dorn: " << e.what() << " (VELMO_PACKAGE_DIR names the folder of its AppxManifest.xml)"
            << std::endl;
        return DornExitFalse;
    }
    if (args[0] == "listen") {
        if (args.size() == 2 && args[1] == "battery") return Listen<Dorn::Events::BatteryEvent>(in, out);
        if (args.size() == 2 && args[1] == "privacy") return Listen<Dorn::Events::PrivacyPanelEvent>(in, out);
        Usage(err);
        return DornExitUsage;
    }
    for (const auto& op : Operations()) {
        if (op.name != args[0]) continue;
        std::optional<Outcome> outcome;
        if (args.size() == op.args.size() + 1) outcome = op.run(Args(args.begin() + 1, args.end()));
        if (!outcome) {
            Usage(err);
            return DornExitUsage;
        }
        out << DumpJs(Json{{"result", outcome->result}, {"value", outcome->value}}) << std::endl;
        return outcome->result ? DornExitTrue : DornExitFalse;
    }
    Usage(err);
    return DornExitUsage;
}

}  // namespace Velmo::Tools
