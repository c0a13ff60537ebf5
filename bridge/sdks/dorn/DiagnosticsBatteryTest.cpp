// The battery test procedure of Diagnostics: identify the machine, read the battery twice 10 seconds apart,
// reject implausible readings, derive the test variables, decide on the charge test, run the logic and
// fill the caller's records, logging every step.
#include <fmt/format.h>

#include <mutex>
#include <stdexcept>
#include <string>

#include "bridge/sdks/dorn/BatteryFunctionalTest.h"
#include "bridge/sdks/dorn/BatteryTestCommandHelper.h"
#include "bridge/sdks/dorn/BatteryTestDecode.h"
#include "bridge/sdks/dorn/Diagnostics.h"
#include "bridge/sdks/dorn/DornXml.h"
#include "bridge/sdks/dorn/PowerControl.h"
#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {

namespace {

using namespace Helper;
using Info = BatteryFunctionalTest::BatteryInfo;
using Results = BatteryFunctionalTest::BatteryTestResults;

// A test that passes the checks on its first read holds the test lock through this wait, so a
// second caller waits through it as well.
constexpr std::chrono::seconds kBetweenReads{10};

const char* Upper(bool value) { return value ? "TRUE" : "FALSE"; }

// a * 100 / b in integer division; a divisor of 0 raises.
std::uint32_t Percent(std::uint32_t a, std::uint32_t b, const char* what) {
    // The result is cut off, not rounded: 4499 of 5000 gives 89. The product is formed in 32 bits,
    // so a must not exceed 42,949,672. The exception for a zero divisor ends in GetBatteryTest's
    // catch block, which makes the test return false.
    if (b == 0) throw std::domain_error(std::string("The battery reports a ") + what + " of 0.");
    return a * 100 / b;
}

// One read of the battery: false when the read fails; the document is parsed after `passLine` is logged,
// and one that does not parse raises.
bool ReadBattery(Diagnostics& diagnostics, std::uint8_t index, const char* passLine, BatteryTestCommandHelper& helper,
                 BatteryData& data, Info& info) {
    std::string xml;
    // A failed read leaves data and info untouched and lets the caller log which pass failed. Text
    // that is not XML raises instead and ends in the caller's general catch block.
    if (!PowerControl().GetBatteryInfo(index, xml)) return false;
    pugi::xml_document document;
    if (!LoadXml(document, xml)) throw std::runtime_error("The battery information is not XML.");
    // Logged before the fields are taken out, so this line in the log shows that the document was
    // well formed, not that its values could be used.
    diagnostics.BatteryTestWriteLog(passLine);
    helper.ParseBatteryData(&document, data, info);
    return true;
}

std::mutex& OneTestAtATime() {
    // A local static is initialised once even when two threads arrive together. There is one mutex
    // for the process, not one per Diagnostics object, because the tests share the identification
    // statics.
    static std::mutex* mutex = new std::mutex();  // never destroyed: a test may still run during exit
    return *mutex;
}

}  // namespace

// Works on two sets of readings. The first is used to check plausibility and to ask about charge
// control; those taken after the wait feed the percentages, the charge test decision and the
// logic. Results, properties and variables are written at different stages, so what a failed test
// leaves in them depends on how far it got.
bool Diagnostics::GetBatteryTest(std::uint8_t byteBatteryIndex, QXBatteryResults& BatteryResults,
                                 QXBatteryProperties& BatteryProperties, QXBatteryVariables& BatteryVariables) {
    // Taken before the try and released on every return. The mutex is not recursive, so nothing
    // called from here may start another test on the same thread.
    std::lock_guard oneTest(OneTestAtATime());
    const unsigned index = byteBatteryIndex;
    auto log = [this](const std::string& line) { BatteryTestWriteLog(line); };
    try {
        BatteryTestCommandHelper helper;
        BatteryTestDecode decode;
        BatteryData data;
        Info info;

        // 1-5: the machine and what it says about its batteries.
        log(std::string(66, '=') + "\n");
        log("UWP BatteryTest - Version 1.17.2.0 \n");
        // Has to run before the charge test decision, which reads SystemID and FamilyType.
        GetSMBIOSInformation();
        // The inner try keeps a failed enumeration from ending the test; the count then stays 0
        // and goes into the logic and the variables as 0.
        std::int32_t detected = 0;
        try {
            detected = GetBatteriesDetected();
        } catch (...) {
            log("GetBatteriesDetectedAsync() threw an exception\n");
        }
        log(fmt::format("DetectedBatteryCount: {}\n", detected));
        // Written before any battery read, so the caller finds the index here even when the test
        // later returns false.
        BatteryResults.deviceInstance = index;
        log(fmt::format("BatteryIndex: {}\n", index));
        const std::uint32_t systemBatterySupport = GetSupportedBatteryCount();
        log(fmt::format("batCountSupported = {}\n", systemBatterySupport));
        const std::uint32_t abe = GetAdaptiveBatteryExtender();
        if (abe == QX_ADAPTIVE_BATTERY_NOT_FOUND) log("ABE Not Found. \n");
        const std::uint32_t abeStatus = GetAdaptiveBatteryExtenderStatus();
        if (abeStatus == QX_ADAPTIVE_BATTERY_STATUS_NOT_FOUND) log("ABE Status Not Found. \n");
        // The two adaptive battery values only end up as this text in the variables; they take no
        // part in the test's decisions.
        const std::string adaptiveBattery = SetAdaptiveBatteryExtenderString(abe, abeStatus);

        // 6: the first readings of mains and adapter; the adapter's is only logged.
        const bool firstACPowerOn = helper.GetACPowerStatus();
        log(fmt::format("ACPowerOn: {}\n", Upper(firstACPowerOn)));
        // Receives the word of both adapter queries; the decisions below use only the returned
        // bool.
        std::uint64_t adapterWord = 0;
        log(fmt::format("ACadapterOK: {}\n", Upper(helper.GetSmartAdapterStatus(adapterWord))));

        // 7-9: the first read and its validation.
        if (!ReadBattery(*this, byteBatteryIndex, "GetBatteryInfo() first pass retrieved successfully.\n", helper, data,
                         info)) {
            // Up to here only deviceInstance has been written; the other results, the properties
            // and the variables are as the caller passed them.
            log("1. GetBatteryInfo Failed, exiting...\n");
            return false;
        }
        // Null means plausible. The checks form a chain, so only the first reason found is logged.
        // A temperature of 200 still passes and 201 does not.
        const char* bogus = nullptr;
        if (!BatteryFunctionalTest::WindowOf(info.DesignVoltage)) {
            bogus = " failed Bogus data check due to invalid design voltages.\n";
        } else if (info.DesignCapacity == 0) {
            bogus = " failed Bogus data check due to Design Capacity equals 0.\n";
        } else if (info.Temperature > 200) {
            bogus = " failed Bogus data check due to temperature reading greater than 200 degrees celsius.\n";
        }
        if (bogus) {
            log(fmt::format("Battery at Index {}{}", index, bogus));
            // Implausible data is a finding and not a failure: the codes are set and the method
            // returns true. The caller has to look at uiOverallTestResult to notice it, and the
            // properties and variables have not been filled.
            data.TestResult = Results::BATT_TEST_BATTERY_INVALID_DATA_RETURNED;
            BatteryResults.uiOverallTestResult = Results::BATT_TEST_BATTERY_INVALID_DATA_RETURNED;
            BatteryResults.uiLogicTestResult = Results::BATT_TEST_BATTERY_INVALID_DATA_RETURNED;
            BatteryResults.uiChargeTestResult = BatteryFunctionalTest::ChargeTestNotRun;
            return true;
        }
        log(fmt::format("Battery at Index {} passed bogus data validation\n", index));
        log(fmt::format("Battery at Index {} is present\n", index));
        data.Present = true;

        // 10-12: charge control (asked only with mains on at first), the wait, the readings used from here on.
        helper.ChargeControlSupported = ChargeControlSupport::NotSupported;
        std::uint64_t chargeControlWord = 0;
        // With mains off at first the state stays NotSupported, and BatteryCharge below then
        // depends on the current alone. Plugging in during the wait does not bring the query back.
        if (firstACPowerOn) helper.ChargeControlSupported = helper.GetChargeControlStatus(chargeControlWord);
        BatteryTestCommandHelper::WaitOnProcessClock(kBetweenReads);
        // Read again because mains may have been connected or removed during the wait. This value,
        // not the first one, goes into the decisions, the logic and the variables.
        const bool acPowerOn = helper.GetACPowerStatus();
        log(fmt::format("Get After 10s ACPowerOn: {}\n", Upper(acPowerOn)));
        const bool adapterOk = helper.GetSmartAdapterStatus(adapterWord);
        log(fmt::format("Get After 10s ACadapterOK: {}\n", Upper(adapterOk)));

        // 13-15: the second read, copied to the caller's properties.
        if (!ReadBattery(*this, byteBatteryIndex, "GetBatteryInfo() Second pass retrieved successfully.\n", helper,
                         data, info)) {
            // The properties are still as the caller passed them, since they are copied only after
            // a successful second read.
            log("2. GetBatteryInfo Failed, exiting...\n");
            return false;
        }
        // The values are matched by position, so their order must follow the record's fields;
        // swapping two fields of the same type would still compile and put the readings in the
        // wrong places. Texts that are missing become empty here.
        BatteryProperties = QXBatteryProperties{info.DesignCapacity,
                                                info.FullChargeCapacity,
                                                data.RemainingCapacity,
                                                info.MaxError,
                                                info.CycleCount,
                                                info.Temperature,
                                                info.Voltage,
                                                info.Current,
                                                info.DesignVoltage,
                                                info.StatusWord,
                                                info.CellVoltage1,
                                                info.CellVoltage2,
                                                info.CellVoltage3,
                                                info.CellVoltage4,
                                                data.Manufacturer.value_or(""),
                                                data.SerialNumber.value_or(""),
                                                data.CTLabel.value_or("")};
        // Logs from the caller's record, so the log shows what was handed over.
        const QXBatteryProperties& p = BatteryProperties;
        log("Battery Parameters: \n");
        log(fmt::format("DesignCapacity: {}[mV]\n", p.DesignCapacity));
        log(fmt::format("FullChargeCapacity: {}[mV]\n", p.FullChargeCapacity));
        log(fmt::format("RemainingCapacity: {}[mV]\n", p.RemainingCapacity));
        log(fmt::format("CycleCount: {}\n", p.CycleCount));
        log(fmt::format("Temperature: {} degrees celsius\n", p.Temperature));
        log(fmt::format("Voltage: {}[mV]\n", p.Voltage));
        log(fmt::format("Current: {}[mA]\n", p.Current));
        log(fmt::format("DesignVoltage: {}[mV]\n", p.DesignVoltage));
        log(fmt::format("StatusWord: {}\n", p.StatusWord));
        log(fmt::format("CellVoltage1: {}[mV]\n", p.CellVoltage1));
        log(fmt::format("CellVoltage2: {}[mV]\n", p.CellVoltage2));
        log(fmt::format("CellVoltage3: {}[mV]\n", p.CellVoltage3));
        log(fmt::format("CellVoltage4: {}[mV]\n", p.CellVoltage4));
        log("Manufacturer: " + p.Manufacturer + "\n");
        log("SerialNumber: " + p.SerialNumber + "\n");
        log("CTLabel: " + p.CTLabel + "\n");

        // 16, 17: the charge level and the variables.
        const std::uint32_t charge = Percent(data.RemainingCapacity, info.FullChargeCapacity, "full-charge capacity");
        // The percentage is cut off, so 4499 of 5000 counts as 89 and still passes the limit of 90
        // below. A full-charge capacity of 0 has already raised, after the properties were filled.
        log(fmt::format("Current Battery Charge Percentage: {}%\n", charge));
        // A missing manufacturer raises here and ends the test with false, although the properties
        // took it as an empty text. The lookups below need it as the pack code. It is a reference
        // into data, so Manufacturer must not change while it is in use.
        const std::string& packCode = data.Manufacturer.value();
        data.WarrantyLength = decode.GetBatteryWarrantyLength(packCode);
        data.CalibrationType = decode.GetBatteryCalibrationType(packCode);
        data.DesignCycleCount = decode.GetBatteryDesignCycleCount(packCode);
        data.TempAlarm = (info.StatusWord & BatteryFunctionalTest::BATT_STATUS_OVER_TEMP_ALARM) != 0;
        // 45 degrees is still allowed, and the battery's own alarm bit overrules any temperature.
        data.ChargeTempOk = info.Temperature <= 45 && !data.TempAlarm;
        // Charge control has more than two outcomes: Supported is enough by itself, NotSupported
        // falls back on whether any current flows, and any other state gives false even when
        // current flows.
        data.BatteryCharge = helper.ChargeControlSupported == ChargeControlSupport::Supported ||
                             (helper.ChargeControlSupported == ChargeControlSupport::NotSupported && info.Current != 0);
        // This is the battery's own status bit, and it can stop the charge test. FullCharge below
        // comes from the percentage instead and is only reported.
        data.FullChargeStatus = (info.StatusWord & BatteryFunctionalTest::BATT_STATUS_FULLY_CHARGED) != 0;
        // The limit is applied in 32 bits before the narrowing, so the cast loses nothing: 5500 of
        // 5000 gives 110 and is stored as 100. Percent also catches a design capacity of 0 in the
        // second read, which the earlier checks did not see.
        data.ChargeCapacity = static_cast<std::uint16_t>(
            std::min<std::uint32_t>(Percent(info.FullChargeCapacity, info.DesignCapacity, "design capacity"), 100));
        // Needs a full 100: 4999 of 5000 is cut off to 99 and does not count.
        data.FullCharge = charge > 99;
        // Both flags start as false before the decoder is given the data. That call must stay
        // ahead of the table below, which reads them.
        data.DeepDischarge = false;
        data.LowVoltageDisable = false;
        decode.BatteryCheckDeepDischargeAndLowVoltage(data, info);

        // 18: whether the charge test runs.
        data.ChargeTest = false;
        // Each entry holds a condition that must be true and the line to log when it is not. The
        // order decides which reason appears: with mains off and a hot battery, only the mains
        // line is logged.
        const std::pair<bool, const char*> wanted[] = {
            {acPowerOn, "Will not check battery charging since AC Power is not ON\n"},
            {data.BatteryCharge, "Will not check battery charging since the BatteryCharge variable is FALSE\n"},
            {data.ChargeTempOk, "Will not check battery charging since the TempCharge variable is FALSE\n"},
            {!data.FullChargeStatus, "Will not check battery charging since the FullChargeStatus variable is TRUE\n"},
            {charge < 90, "Will not check battery charging since the remaining capacity is bigger than 90%\n"},
            {adapterOk, "Will not check battery charging since AC Adapter is not OK\n"},
            {!data.DeepDischarge, "Will not check battery charging since the DeepDischarge variable is TRUE\n"},
            {!data.LowVoltageDisable, "Will not check battery charging since the LowVoltageDisable variable is TRUE\n"},
        };
        const auto failing = std::find_if(std::begin(wanted), std::end(wanted), [](const auto& w) { return !w.first; });
        if (failing != std::end(wanted)) {
            log(failing->second);
        } else {
            // All the conditions hold. The rules below can only take the permission back, and
            // since they are independent, more than one may log its reason.
            data.ChargeTest = true;
            // Id and family are read once, so all the rules judge the same values even if another
            // thread identifies the machine meanwhile.
            const std::string systemId = SystemID.Get();
            const std::int32_t family = FamilyType;
            // No current in this range is not tested as a charging fault on these machines. A
            // consumer notebook at 60% and 0 mA skips the charge test, while at 45% it runs.
            if ((family == QX_FAMILY_CONSUMER_NB || IsOskaneCPC(systemId)) && info.Current == 0 && charge >= 46 &&
                charge <= 89) {
                data.ChargeTest = false;
                log("Current is 0[mA] and Battery range between 46 and 89 percent detected on CNB.\n");
            }
            // The range for business notebooks starts higher: at 60% and 0 mA the charge test
            // still runs, at 80% it does not.
            if (family == QX_FAMILY_BUSINESS_NB && info.Current == 0 && charge >= 76 && charge <= 89) {
                data.ChargeTest = false;
                log("Current is 0[mA] and Battery range between 76 and 89 percent detected on BNB.\n");
            }
            // Does not depend on charge or current: on these systems index 1 or 2 never gets the
            // charge test, while index 0 is left to the rules above.
            if (IsOskaneCPC(systemId) && (index == 1 || index == 2)) {
                data.ChargeTest = false;
                log("Oskane PC Detected therefore will not enable charge test for external batteries.\n");
            }
        }

        // 19, 20: the logic, once without the charge test, else three times.
        BatteryFunctionalTest logic;
        const auto batteryCount = static_cast<std::uint16_t>(detected);
        // Binds the inputs common to all runs of the logic, so that they can differ only in
        // whether the charge test is included.
        auto functional = [&](bool chargeTest) {
            return logic.QxBatteryFunctionalTestLogic(info, acPowerOn, data.ChargeCapacity, chargeTest,
                                                      data.BatteryCharge, data.ChargeTempOk, data.DeepDischarge,
                                                      data.LowVoltageDisable, batteryCount);
        };
        if (!data.ChargeTest) {
            log(fmt::format("Battery {}  Charge not detected, Executing Battery Test without Charge State Test.\n",
                            index));
            // One run serves as both the overall and the logic result, and the charge result gets
            // its own code so that it can't be taken for a pass or a failure.
            const std::uint16_t r = functional(false);
            data.TestResult = r;
            BatteryResults.uiOverallTestResult = r;
            BatteryResults.uiLogicTestResult = r;
            BatteryResults.uiChargeTestResult = BatteryFunctionalTest::ChargeTestNotRun;
        } else {
            log(fmt::format("Battery {}  Executing Battery Logical State Test. \n", index));
            // The logic and charge runs supply the separate codes. The overall code comes from a
            // third, combined run and is not worked out from the other two.
            BatteryResults.uiLogicTestResult = functional(false);
            log(fmt::format("Battery {}  Executing Battery Charge State Test. \n", index));
            BatteryResults.uiChargeTestResult = logic.QxBatteryChargeTestLogic(info, true);
            log(fmt::format("Battery {}  Executing Battery Combined Test to get overall result. \n", index));
            const std::uint16_t r = functional(true);
            data.TestResult = r;
            BatteryResults.uiOverallTestResult = r;
        }

        // 21-23: the results and the variables.
        log("Battery Test Results: \n");
        log(fmt::format("  **uiOverallTestResult: {}\n", BatteryResults.uiOverallTestResult));
        log(fmt::format("  **uiLogicTestResult: {}\n", BatteryResults.uiLogicTestResult));
        log(fmt::format("  **uiChargeTestResult: {}\n", BatteryResults.uiChargeTestResult));

        // The variables are written only at this point, so after an invalid reading or any failure
        // they still hold what the caller passed.
        QXBatteryVariables& v = BatteryVariables;
        v.BatteryIndex = index;
        v.WarrantyLength = data.WarrantyLength;
        v.CalibrationType = data.CalibrationType;
        v.ChargeControlSupported = helper.ChargeControlSupported;
        v.ChargeTempOk = data.ChargeTempOk;
        v.ChargeTest = data.ChargeTest;
        v.ChargeCapacity = data.ChargeCapacity;
        v.TempAlarm = data.TempAlarm;
        v.DeepDischarge = data.DeepDischarge;
        v.FullCharge = data.FullCharge;
        v.FullChargeStatus = data.FullChargeStatus;
        v.BatteryCharge = data.BatteryCharge;
        v.DesignCycleCount = data.DesignCycleCount;
        v.LowVoltageDisable = data.LowVoltageDisable;
        v.ACAdapterOK = adapterOk;
        v.ACPowerOn = acPowerOn;
        v.AdaptiveBatteryOptimizer = adaptiveBattery;
        // This count comes from the WinRT device list and the next from the ACPI ids found through
        // WMI, so the two can differ.
        v.BatteryCount = batteryCount;
        v.SystemBatterySupport = systemBatterySupport;

        log("Battery Debug Variables: \n");
        log(fmt::format("BatteryIndex: {}\n", v.BatteryIndex));
        log(fmt::format("WarrantyLength: {}\n", v.WarrantyLength));
        log(fmt::format("CalibrationType: {}\n", v.CalibrationType));
        // The cast makes the log show the state as a number.
        log(fmt::format("ChargeControlSupported: {}\n", static_cast<std::int32_t>(v.ChargeControlSupported)));
        log(fmt::format("ChargeTempOk: {}\n", Upper(v.ChargeTempOk)));
        log(fmt::format("ChargeTest: {}\n", Upper(v.ChargeTest)));
        log(fmt::format("ChargeCapacity: {}\n", v.ChargeCapacity));
        log(fmt::format("TempAlarm: {}\n", Upper(v.TempAlarm)));
        log(fmt::format("DeepDischarge: {}\n", Upper(v.DeepDischarge)));
        log(fmt::format("FullCharge: {}\n", Upper(v.FullCharge)));
        log(fmt::format("FullChargeStatus: {}\n", Upper(v.FullChargeStatus)));
        log(fmt::format("ACAdapterOK: {}\n", Upper(v.ACAdapterOK)));
        log(fmt::format("BatteryCharge: {}\n", Upper(v.BatteryCharge)));
        log(fmt::format("DesignCycleCount: {}\n", v.DesignCycleCount));
        log("LowVoltageDiable: " + ::Velmo::Platform::Text::Bool(v.LowVoltageDisable) + "\n");
        log("AdaptiveBatteryOptimizer: " + v.AdaptiveBatteryOptimizer + "\n");
        log(fmt::format("ACPowerOn: {}\n", Upper(v.ACPowerOn)));
        log(fmt::format("BatteryCount: {}\n", v.BatteryCount));
        log(fmt::format("SystemBatterySupport: {}\n", v.SystemBatterySupport));
        return true;
    } catch (...) {
        // The line does not tell what was thrown; the last entry before it shows how far the test
        // came. Records already filled are not reset, so the properties may hold second readings
        // even though the result is false.
        log("Exception thrown for GetBatteryTest() function. \n");
        return false;
    }
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
