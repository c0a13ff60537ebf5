// The identification of the machine and the battery test procedure against a scripted machine: the log's
// lines, the caller's records, the charge-test decision, failures, and one test at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "bridge/sdks/dorn/BatteryTestCommandHelper.h"
#include "bridge/sdks/dorn/BatteryTestSupport.h"
#include "bridge/sdks/dorn/Diagnostics.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Commands {
namespace {

using namespace DornSDK::Testing;
using Helper::ChargeControlSupport;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;

// Scripts a machine's answers (SMBIOS strings, WMI values, BIOS command results, mains state),
// runs the diagnostics on it and checks what was logged, sent and stored. One group of tests
// covers naming the machine and counting its batteries; the other runs the battery procedure,
// which reads a battery, waits ten seconds on a test clock and reads it again. The optional
// callback given to RunTest acts between the two readings, so a test can change the machine
// midway. A scripted answer stays in force until replaced, so a loop has to put back what an
// earlier case changed.
class Identification : public BatteryMachineTest {};
// Adds nothing to the shared fixture; the separate name keeps the procedure's tests apart from the
// identification tests in reports and filters.
class BatteryProcedure : public BatteryMachineTest {};

TEST_F(Identification, TheFamilyCodesHaveTheirForms) {
    // The order matters: the checks below address entries by position. Entries 0 to 13 share one
    // form, and 14, 15 and 16 are checked one by one.
    const std::string_view codes[] = {
        Diagnostics::QX_SMBIOS_FAMILY_BUSINESS_NB, Diagnostics::QX_SMBIOS_FAMILY_CONSUMER_NB,
        Diagnostics::QX_SMBIOS_FAMILY_PREMIUM_CNB, Diagnostics::QX_SMBIOS_FAMILY_BUSINESS_PC,
        Diagnostics::QX_SMBIOS_FAMILY_CONSUMER_PC, Diagnostics::QX_SMBIOS_FAMILY_CONSUMER_PC_1C17,
        Diagnostics::QX_SMBIOS_FAMILY_WORKSTATION, Diagnostics::QX_SMBIOS_FAMILY_CONSUMER_GS,
        Diagnostics::QX_SMBIOS_FAMILY_RPOS,        Diagnostics::QX_SMBIOS_FAMILY_MOBILITY,
        Diagnostics::QX_SMBIOS_FAMILY_THINCLIENT,  Diagnostics::QX_SMBIOS_FAMILY_MOBILE_THINCLIENT,
        Diagnostics::QX_SMBIOS_FAMILY_TABLET,      Diagnostics::QX_SMBIOS_FAMILY_PELLIX,
        Diagnostics::QX_SMBIOS_FAMILY_KESTRAN,     Diagnostics::QX_SMBIOS_FAMILY_VANTRO,
        Diagnostics::QX_SMBIOS_FAMILY_TOBRAN,
    };
    // Four upper-case hex digits, an underscore and six capitals or digits, as in 1D4C_CONNBK.
    const std::regex vendorForm("[0-9A-F]{4}_[0-9A-Z]{6}");
    // A set drops duplicates, so a size of 17 proves that no two families share a code. A shared
    // code would leave the family type ambiguous.
    std::set<std::string_view> distinct(std::begin(codes), std::end(codes));
    EXPECT_EQ(distinct.size(), 17u);
    for (std::size_t i = 0; i < 14; ++i) EXPECT_TRUE(std::regex_match(codes[i].begin(), codes[i].end(), vendorForm));
    EXPECT_EQ(codes[0].substr(0, 4), codes[13].substr(0, 4));  // one vendor id
    EXPECT_EQ(codes[14], "KESTRAN");
    EXPECT_EQ(codes[15], "VANTRO");
    // One capital and two digits, the form of T21, which the family table further down maps to
    // type 13.
    EXPECT_TRUE(std::regex_match(codes[16].begin(), codes[16].end(), std::regex("[A-Z][0-9]{2}")));
    for (auto id : Diagnostics::OskaneSystemIDs)
        EXPECT_TRUE(std::regex_match(id.begin(), id.end(), std::regex("[0-9A-F]{4}")));
    EXPECT_TRUE(Diagnostics::IsOskaneCPC(Diagnostics::OskaneSystemIDs[2]));
    // "N/A" is what the system id holds after a failed read, so a machine that could not be
    // identified must not pass for an Oskane.
    EXPECT_FALSE(Diagnostics::IsOskaneCPC("N/A"));
}

TEST_F(Identification, TheStringsAreLoggedInOrderAndTheFamilyTyped) {
    Diagnostics().GetSMBIOSInformation();
    // ElementsAre fixes both the order and the number of lines. The type comes last because it is
    // worked out from the family id logged just before it.
    EXPECT_THAT(log.Lines(), ElementsAre("SystemID: 22A7", "BIOS Revision: QXB1.21", "Product Name: Kaviro 14 Gen 2",
                                         "FamilyID: 1D4C_CONNBK", "FamilyType: 2 - Family Consumer Notebook."));
    // The results are read through the class, not through the object that ran, so they outlive
    // that temporary and the next run overwrites them.
    EXPECT_EQ(Diagnostics::SystemID.Get(), "22A7");
    EXPECT_EQ(Diagnostics::BiosVersion.Get(), "QXB1.21");
    EXPECT_EQ(Diagnostics::ProductName.Get(), "Kaviro 14 Gen 2");
    EXPECT_EQ(Diagnostics::FamilyType, Diagnostics::QX_FAMILY_CONSUMER_NB);
}

// The id is the text before the first space, in upper case: "1d4c_connbk kaviro 14" gives
// 1D4C_CONNBK and type 2. A leading space makes that first word empty, which ends as type 14.
// Types 8, 11 and 13 are recognised by number, yet their log text still reads "Family Unknown".
TEST_F(Identification, TheFamilyStringsFirstWordUpperCasedIsItsCode) {
    struct Case {
        std::optional<std::string> family;  // none: the machine has no system information structure
        const char* familyId;
        std::int32_t type;
        const char* line;
    };
    const Case cases[] = {
        {"1d4c_connbk kaviro 14", "1D4C_CONNBK", 2, "FamilyType: 2 - Family Consumer Notebook."},
        {"1D4C_PELLIX", "1D4C_PELLIX", 1, "FamilyType: 1 - Family Business Notebook."},
        {"1D4C_MTHNCL x", "1D4C_MTHNCL", 12, "FamilyType: 12 - Family Mobile Thin Client."},
        {" 1D4C_CONNBK", "", 14, "FamilyType: 14 - Family Unknown."},
        {"KESTRAN 5", "KESTRAN", 8, "FamilyType: 8 - Family Unknown."},
        {"Vantro", "VANTRO", 11, "FamilyType: 11 - Family Unknown."},
        {"T21", "T21", 13, "FamilyType: 13 - Family Unknown."},
        {std::nullopt, "N/A", 14, "FamilyType: 14 - Family Unknown."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.familyId);
        if (c.family) {
            Smbios(1, 26, {*c.family});
        } else {
            // An empty string list scripts the missing structure. The id then becomes "N/A",
            // unlike the empty id that a leading space produces.
            Smbios(1, 26, {});
        }
        Diagnostics().GetSMBIOSInformation();
        EXPECT_EQ(Diagnostics::FamilyID.Get(), c.familyId);
        EXPECT_EQ(Diagnostics::FamilyType, c.type);
        // Earlier cases have already filled the same log, so just its last line belongs to this
        // case.
        EXPECT_EQ(log.Lines().back(), c.line);
    }
}

TEST_F(Identification, AFailedReadIsNotAvailableAndTheRunGoesOn) {
    // One handler fails the whole SMBIOS service with an error status and no data, so the four
    // strings fail together.
    host.On("SMBiosService", 3, [](const std::string&, const ProgressSink&) { return ServiceReply{0x20000002, {}}; });
    Diagnostics().GetSMBIOSInformation();
    // A failed string does not stop the run: five lines still appear, and the type falls back to
    // 14 because "N/A" matches no family code.
    EXPECT_THAT(log.Lines(), ElementsAre("SystemID: N/A", "BIOS Revision: N/A", "Product Name: N/A", "FamilyID: N/A",
                                         "FamilyType: 14 - Family Unknown."));
}

TEST_F(Identification, ControlMethodBatteriesAreCountedByTheirHardwareId) {
    WmiValues("Win32_PnPEntity", R"(["ACPI\\PNP0C0A\\1","ACPI\\pnp0c0a\\3","PCI\\VEN_8086","ACPI\\PNP0C0A\\2"])");
    // Two of the four entries count. The match is case-sensitive, so the lower-case pnp0c0a entry
    // is passed over along with the PCI device, and neither is logged.
    EXPECT_EQ(Diagnostics().GetSupportedBatteryCount(), 2u);
    EXPECT_THAT(log.Lines(), ElementsAre("Found WMI Entry: ACPI\\PNP0C0A\\1", "Found WMI Entry: ACPI\\PNP0C0A\\2"));
    const auto sent = Messages(Wmi, 0x20).front();
    EXPECT_EQ(sent["property"], "DeviceId");
    EXPECT_EQ(sent["wmiNamespace"], "root\\CIMV2");
    // No filter goes out with the query, so the choice of battery entries is made on this side,
    // from the returned device ids.
    EXPECT_TRUE(sent["filter"].is_null());

    // The number is 0x20000002 in decimal, the same status the failing SMBIOS handler returns.
    WmiValues("Win32_PnPEntity", "$status 536870914");
    EXPECT_EQ(Diagnostics().GetSupportedBatteryCount(), 0u);
    EXPECT_EQ(log.Lines().back(), "GetSupportedBatteryCount() threw an exception ");
    WmiValues("Win32_PnPEntity", R"(["ACPI\\PNP0C0A\\1",null])");  // fails after the first entry
    // The null entry throws after one match was counted. The count reached so far is returned, not
    // 0.
    EXPECT_EQ(Diagnostics().GetSupportedBatteryCount(), 1u);
}

// The asterisk marks the current choice. The extender gives 1 for Enable, 2 for Disable and 0 when
// it cannot be read; the status gives 1, 2 or 0 in the same way. Extender 0 yields "Not Supported"
// whatever the status says, while status 0 beside a known extender reads as "Not Activated".
TEST_F(Identification, TheAdaptiveBatteryExtenderAndItsStatus) {
    struct Case {
        const char* extender;  // the setting's values, or a status
        const char* status;
        std::uint32_t abe, abeStatus;
        const char* text;
    };
    // The fourth case places the marked value in the second array element, so the search has to go
    // past the first.
    const Case cases[] = {
        {R"(["Disable,*Enable"])", R"(["*Activated,Not Activated"])", 1, 1, "Enabled\\Activated"},
        {R"(["*Disable,Enable"])", R"(["*Activated,Not Activated"])", 2, 1, "Disabled\\Activated"},
        {R"(["Disable,*Enable"])", R"(["Activated,*Not Activated"])", 1, 2, "Enabled\\Not Activated"},
        {R"(["other","*Disable"])", R"(["other"])", 2, 0, "Disabled\\Not Activated"},
        {"$status 536870914", R"(["*Activated"])", 0, 1, "Not Supported"},
        {"[]", "$status 536870914", 0, 0, "Not Supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WmiValues("Name='Adaptive Battery Extender'", c.extender);
        WmiValues("Name='Adaptive Battery Extender Status'", c.status);
        Diagnostics d;
        std::uint32_t abe = d.GetAdaptiveBatteryExtender(), status = d.GetAdaptiveBatteryExtenderStatus();
        EXPECT_EQ(abe, c.abe);
        EXPECT_EQ(status, c.abeStatus);
        EXPECT_EQ(d.SetAdaptiveBatteryExtenderString(abe, status), c.text);
    }
    // The six cases share one log, so this looks for chosen lines among many and ignores their
    // order. The two exception lines show that a failed query is logged and turned into 0.
    EXPECT_THAT(log.Lines(), IsSupersetOf({"Adaptive Battery Extender: *Disable,Enable",
                                           "Adaptive Battery Extender Status: Activated,*Not Activated",
                                           "GetAdaptiveBatteryExtender() threw an exception ",
                                           "GetAdaptiveBatteryExtenderStatus() threw an exception "}));
    // The first message sent is the extender's own query from the first case.
    const auto sent = Messages(Wmi, 0x20).front();
    EXPECT_EQ(sent["property"], "Value");
    EXPECT_EQ(sent["wmiClass"], "QXBIOS_BIOSEnumeration");
    EXPECT_EQ(sent["wmiNamespace"], "root\\QX\\InstrumentedBIOS");
}

TEST_F(BatteryProcedure, AGoodRunLogsEveryStepAndFillsTheRecords) {
    // True means the procedure ran to its end. The verdict on the battery is in the results
    // record.
    ASSERT_TRUE(RunTest(0));
    // The percentages are cut, not rounded: 4100 of 5420 is 75.6, logged as 75%, and a full charge
    // of 5420 against a design of 5700 is 95.09, logged as ChargeCapacity 95.
    EXPECT_THAT(
        log.Lines(),
        ElementsAre(
            std::string(66, '='), "UWP BatteryTest - Version 1.17.2.0 ", "SystemID: 22A7", "BIOS Revision: QXB1.21",
            "Product Name: Kaviro 14 Gen 2", "FamilyID: 1D4C_CONNBK", "FamilyType: 2 - Family Consumer Notebook.",
            "DetectedBatteryCount: 1", "BatteryIndex: 0", "Found WMI Entry: ACPI\\PNP0C0A\\1", "batCountSupported = 1",
            "Adaptive Battery Extender: Disable,*Enable", "Adaptive Battery Extender Status: *Activated,Not Activated",
            "ACPowerOn: TRUE", "ACadapterOK: TRUE", "GetBatteryInfo() first pass retrieved successfully.",
            "Battery at Index 0 passed bogus data validation", "Battery at Index 0 is present",
            "Get After 10s ACPowerOn: TRUE", "Get After 10s ACadapterOK: TRUE",
            "GetBatteryInfo() Second pass retrieved successfully.", "Battery Parameters: ", "DesignCapacity: 5700[mV]",
            "FullChargeCapacity: 5420[mV]", "RemainingCapacity: 4100[mV]", "CycleCount: 87",
            "Temperature: 31 degrees celsius", "Voltage: 16200[mV]", "Current: 1200[mA]", "DesignVoltage: 15440[mV]",
            "StatusWord: 128", "CellVoltage1: 4050[mV]", "CellVoltage2: 4052[mV]", "CellVoltage3: 4049[mV]",
            "CellVoltage4: 4051[mV]", "Manufacturer: 231-5SA", "SerialNumber: QX7B 2024/03/18",
            "CTLabel: 3ZAB7Q2K1N8L4F", "Current Battery Charge Percentage: 75%",
            "BatteryGetPackSupplier() : PackSupplier: PACK_SUPPLIER_SAMSUNG",
            "Battery 0  Executing Battery Logical State Test. ", "Battery state is good.",
            "Battery 0  Executing Battery Charge State Test. ", "Battery Charge is good.",
            "Battery 0  Executing Battery Combined Test to get overall result. ", "Battery state is good.",
            "Battery Test Results: ", "  **uiOverallTestResult: 0", "  **uiLogicTestResult: 0",
            "  **uiChargeTestResult: 0", "Battery Debug Variables: ", "BatteryIndex: 0", "WarrantyLength: 2",
            "CalibrationType: 3", "ChargeControlSupported: 1", "ChargeTempOk: TRUE", "ChargeTest: TRUE",
            "ChargeCapacity: 95", "TempAlarm: FALSE", "DeepDischarge: FALSE", "FullCharge: FALSE",
            "FullChargeStatus: FALSE", "ACAdapterOK: TRUE", "BatteryCharge: TRUE", "DesignCycleCount: 300",
            "LowVoltageDiable: False", "AdaptiveBatteryOptimizer: Enabled\\Activated", "ACPowerOn: TRUE",
            "BatteryCount: 1", "SystemBatterySupport: 1"));
    // The first member is the battery index; then come the overall, logic and charge results,
    // where 0 is good.
    EXPECT_EQ(results, (QXBatteryResults{0, 0, 0, 0}));
    // The values follow the record's member order. The fourth, 1, is stored but has no line among
    // the logged battery parameters.
    EXPECT_EQ(properties, (QXBatteryProperties{5700, 5420, 4100, 1, 87, 31, 16200, 1200, 15440, 128, 4050, 4052, 4049,
                                               4051, "231-5SA", "QX7B 2024/03/18", "3ZAB7Q2K1N8L4F"}));
    // Starts from the defaults, so a member not assigned below, such as TempAlarm or
    // DeepDischarge, must have kept its default after a good run.
    QXBatteryVariables expected;
    expected.WarrantyLength = 2;
    expected.CalibrationType = 3;
    expected.SystemBatterySupport = 1;
    expected.BatteryCount = 1;
    expected.ChargeControlSupported = ChargeControlSupport::Supported;
    expected.ACPowerOn = expected.ChargeTempOk = expected.ChargeTest = expected.ACAdapterOK = true;
    expected.BatteryCharge = true;
    expected.ChargeCapacity = 95;
    expected.DesignCycleCount = 300;
    expected.AdaptiveBatteryOptimizer = "Enabled\\Activated";
    EXPECT_EQ(variables, expected);
    // Two reads of battery 0, ten seconds apart.
    std::vector<SentCommand> reads;
    for (const auto& c : Sent())
        if (c.commandType == 7) reads.push_back(c);
    // The payload byte is the battery index. Seeing the identical command twice shows that the
    // second pass asks the machine again and does not reuse the first answer.
    EXPECT_THAT(reads, ElementsAre(SentCommand{1, 7, 1, Bytes{0}, 128}, SentCommand{1, 7, 1, Bytes{0}, 128}));
}

// Each limit is tried on both sides: 3850, 7120 and 15440 pass as design voltages while 3851, 7119
// and 15441 fail, and a temperature of 200 passes where 201 fails. The design capacity must not be
// 0.
TEST_F(BatteryProcedure, ImplausibleReadingsEndTheTestWithInvalidData) {
    struct Case {
        std::uint16_t designVoltage, designCapacity, temperature;
        const char* failure;  // null: passes
    };
    const char* voltage = " failed Bogus data check due to invalid design voltages.";
    const Case cases[] = {
        {3850, 5700, 31, nullptr},
        {3851, 5700, 31, voltage},
        {7120, 5700, 31, nullptr},
        {7119, 5700, 31, voltage},
        {15440, 5700, 31, nullptr},
        {15441, 5700, 31, voltage},
        {15440, 0, 31, " failed Bogus data check due to Design Capacity equals 0."},
        {15440, 5700, 200, nullptr},
        {15440, 5700, 201, " failed Bogus data check due to temperature reading greater than 200 degrees celsius."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.designVoltage) + " " + std::to_string(c.designCapacity) + " " +
                     std::to_string(c.temperature));
        Pack pack;
        pack.DesignVoltage = c.designVoltage;
        pack.DesignCapacity = c.designCapacity;
        pack.Temperature = c.temperature;
        Battery(pack);
        // A marker value: if the check fails, the caller's properties must still hold it.
        properties.Manufacturer = "kept";
        // Implausible data still returns true. The test came to a conclusion, and that conclusion
        // is in the results.
        ASSERT_TRUE(RunTest(2));
        if (c.failure) {
            // The failure is the last line of the log, so the procedure stops here without a
            // second reading.
            EXPECT_EQ(log.Lines().back(), std::string("Battery at Index 2") + c.failure);
            // 144 stands in both the overall and the logic result, and 255 marks a charge test
            // that did not run.
            EXPECT_EQ(results, (QXBatteryResults{2, 144, 144, 255}));
            EXPECT_EQ(properties.Manufacturer, "kept");  // left as it came
        } else {
            EXPECT_TRUE(log.Logged("Battery at Index 2 passed bogus data validation"));
            EXPECT_EQ(properties.Manufacturer, "231-5SA");
        }
    }
}

// The line that says why no charge test runs, or nothing when it runs.
std::optional<std::string> WhyNoChargeTest(const BatteryLog& log) {
    // The earliest match in the log wins. A log that holds several runs gives the reason of the
    // first run that had one, so tests that expect several reasons use a fresh log for each run.
    for (const auto& line : log.Lines())
        if (line.starts_with("Will not check battery charging") || line.starts_with("Current is 0[mA]") ||
            line.starts_with("Oskane PC"))
            return line;
    return std::nullopt;
}

TEST_F(BatteryProcedure, TheChargeTestRunsOnlyWhenEveryConditionHolds) {
    struct Case {
        const char* name;
        std::function<void(Pack&)> change;
        std::optional<std::string> why;
    };
    // With a full charge of 5000, one percent is 50 units: 89 gives 4450 and 90 gives 4500, so the
    // division comes out exact and the limits can be hit precisely.
    auto percent = [](Pack& p, std::uint16_t rc) {
        p.LastFullChargeCapacity = 5000;
        p.RemainingCapacity = static_cast<std::uint16_t>(rc * 50);
    };
    auto family = [this](std::string_view code) { Smbios(1, 26, {std::string(code)}); };
    // Each case breaks one condition of a machine that otherwise qualifies. The status bits are
    // OR-ed in so that the pack's other bits stay set. Adapter words 1 and 4 are accepted and 2 is
    // not; 89 percent still runs the charge test and 90 does not.
    const Case cases[] = {
        {"everything holds", [](Pack&) {}, std::nullopt},
        {"89 percent", [&](Pack& p) { percent(p, 89); }, std::nullopt},
        {"90 percent", [&](Pack& p) { percent(p, 90); },
         "Will not check battery charging since the remaining capacity is bigger than 90%"},
        {"46 degrees", [](Pack& p) { p.Temperature = 46; },
         "Will not check battery charging since the TempCharge variable is FALSE"},
        {"temperature alarm", [](Pack& p) { p.StatusWord |= 0x1000; },
         "Will not check battery charging since the TempCharge variable is FALSE"},
        {"fully charged", [](Pack& p) { p.StatusWord |= 0x20; },
         "Will not check battery charging since the FullChargeStatus variable is TRUE"},
        {"adapter word 2", [this](Pack&) { Word(15, 2); },
         "Will not check battery charging since AC Adapter is not OK"},
        {"adapter word 4", [this](Pack&) { Word(15, 4); }, std::nullopt},
        {"deep discharge", [](Pack& p) { p.CellVoltage2 = 2500; },
         "Will not check battery charging since the DeepDischarge variable is TRUE"},
        {"consumer notebook, 0 mA at 46%",
         [&](Pack& p) {
             p.Current = 0;
             // 2300 of 5000, the lowest charge at which an idle consumer notebook is refused the
             // charge test.
             percent(p, 46);
         },
         "Current is 0[mA] and Battery range between 46 and 89 percent detected on CNB."},
        {"consumer notebook, 0 mA at 89%",
         [&](Pack& p) {
             p.Current = 0;
             // 4450 of 5000, the top of the idle band. From 90 percent on, the remaining-capacity
             // rule gives the reason.
             percent(p, 89);
         },
         "Current is 0[mA] and Battery range between 46 and 89 percent detected on CNB."},
        {"consumer notebook, 0 mA at 45%",
         [&](Pack& p) {
             p.Current = 0;
             // One percent below the band, the test runs even with no current flowing, so 0 mA
             // alone is no reason to skip it.
             percent(p, 45);
         },
         std::nullopt},
        {"business notebook, 0 mA at 76%",
         [&](Pack& p) {
             p.Current = 0;
             // A business notebook's band starts at 76, not 46, and the logged line names BNB.
             percent(p, 76);
             family(Diagnostics::QX_SMBIOS_FAMILY_BUSINESS_NB);
         },
         "Current is 0[mA] and Battery range between 76 and 89 percent detected on BNB."},
        {"business notebook, 0 mA at 75%",
         [&](Pack& p) {
             p.Current = 0;
             // At 75 percent a consumer notebook would be refused. The test runs here because the
             // family code scripted below selects the business band.
             percent(p, 75);
             family(Diagnostics::QX_SMBIOS_FAMILY_BUSINESS_NB);
         },
         std::nullopt},
        {"Oskane, 0 mA at 50% on a workstation",
         [&](Pack& p) {
             p.Current = 0;
             percent(p, 50);
             family(Diagnostics::QX_SMBIOS_FAMILY_WORKSTATION);
             // The Oskane system id outweighs the workstation family: the consumer band applies,
             // and the log line says CNB.
             Smbios(2, 5, {std::string(Diagnostics::OskaneSystemIDs[0])});
         },
         "Current is 0[mA] and Battery range between 46 and 89 percent detected on CNB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A log for this case alone, so that a reason left by an earlier case cannot be found.
        BatteryLog caseLog;
        Pack pack;
        // Puts back the family, system id and adapter word that earlier cases may have replaced.
        // Without this, the Oskane or adapter cases would leak into later ones if the table were
        // reordered.
        Smbios(1, 26, {std::string(Diagnostics::QX_SMBIOS_FAMILY_CONSUMER_NB)});
        Smbios(2, 5, {"22A7"});
        Word(15, 1);
        // Runs after the resets, so its own scripted answers win, and before Battery, so its edits
        // to the pack are in the scripted reading.
        c.change(pack);
        Battery(pack);
        ASSERT_TRUE(RunTest(0));
        EXPECT_EQ(WhyNoChargeTest(caseLog), c.why);
        EXPECT_EQ(variables.ChargeTest, !c.why);
        EXPECT_EQ(caseLog.Logged("Battery 0  Executing Battery Charge State Test. "), !c.why);
        if (c.why) {
            // 255 means not run, which keeps a skipped charge test apart from a good one, which
            // gives 0.
            EXPECT_EQ(results.uiChargeTestResult, 255u);
        }
    }
}

TEST_F(BatteryProcedure, AnOskaneMachineNeverTestsChargingOfItsExternalBatteries) {
    Smbios(2, 5, {std::string(Diagnostics::OskaneSystemIDs[1])});
    // The explicit type makes this a list of bytes, matching the index type. The trace below
    // converts to int so that a number is printed, not a character.
    for (std::uint8_t index : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(int{index});
        BatteryLog caseLog;
        ASSERT_TRUE(RunTest(index));
        // Battery 0 is still tested for charging; 1 and 2 are the external ones and are not.
        EXPECT_EQ(variables.ChargeTest, index == 0);
        EXPECT_EQ(caseLog.Logged("Oskane PC Detected therefore will not enable charge test for external batteries."),
                  index != 0);
        EXPECT_EQ(caseLog.Logged("Battery " + std::to_string(index) +
                                 "  Charge not detected, Executing Battery Test without Charge State Test."),
                  index != 0);
    }
}

TEST_F(BatteryProcedure, WithoutChargeControlACurrentMakesTheBatteryChargeable) {
    // Return code 1 fails both the override query (43) and the charge control query (31), which
    // leaves the current as the sign of charging.
    Bios(Read, 43, {}, 1);
    Bios(Read, 31, {}, 1);
    ASSERT_TRUE(RunTest());
    EXPECT_EQ(variables.ChargeControlSupported, ChargeControlSupport::NotSupported);
    EXPECT_TRUE(variables.BatteryCharge);

    Pack pack;
    // With no charge control and no current, nothing indicates that the battery can charge.
    pack.Current = 0;
    Battery(pack);
    ASSERT_TRUE(RunTest());
    EXPECT_FALSE(variables.BatteryCharge);
    // The log also holds the first run, but that run gave no reason, so the one found comes from
    // the second.
    EXPECT_EQ(WhyNoChargeTest(log), "Will not check battery charging since the BatteryCharge variable is FALSE");
}

TEST_F(BatteryProcedure, TheChargeControlWordReadsWhenTheOverrideDoesNot) {
    Bios(Read, 43, {}, 1);
    // The override has failed, so this second query decides, and its answer is enough to report
    // charge control as supported.
    Word(31, 0x0101);
    Pack pack;
    // Zero current rules out the other route to BatteryCharge, so the value must come from charge
    // control.
    pack.Current = 0;
    Battery(pack);
    ASSERT_TRUE(RunTest());
    EXPECT_EQ(variables.ChargeControlSupported, ChargeControlSupport::Supported);
    EXPECT_TRUE(variables.BatteryCharge);
}

TEST_F(BatteryProcedure, MainsOffAtTheFirstReadingKeepsChargeControlUnasked) {
    Mains(false);
    // The callback restores mains between the readings. ACPowerOn takes the later value, but
    // charge control is asked about on the strength of the first and is not asked again.
    ASSERT_TRUE(RunTest(0, [] { Mains(true); }));
    EXPECT_EQ(variables.ChargeControlSupported, ChargeControlSupport::NotSupported);
    EXPECT_TRUE(variables.ACPowerOn);
    EXPECT_TRUE(log.Logged("ACPowerOn: FALSE"));
    EXPECT_TRUE(log.Logged("Get After 10s ACPowerOn: TRUE"));
    // Neither charge control query may have been sent at all, which tells "not asked" apart from
    // "asked and refused".
    for (const auto& c : Sent()) EXPECT_TRUE(c.commandType != 43 && c.commandType != 31);

    Mains(false);  // off throughout: the logic sees no mains
    ASSERT_TRUE(RunTest());
    EXPECT_EQ(WhyNoChargeTest(log), "Will not check battery charging since AC Power is not ON");
    EXPECT_EQ(results.uiOverallTestResult, 1u);
    EXPECT_FALSE(variables.ACPowerOn);
}

TEST_F(BatteryProcedure, TheChargeCapacityNeverExceeds100AndLowVoltagePrintsInMixedCase) {
    Pack pack;
    // 6200 against a design of 5700 would be 108 percent and is capped at 100. The remaining 3100
    // is half of the full charge, well under the 90 percent limit, so that rule does not supply
    // the reason.
    pack.LastFullChargeCapacity = 6200;
    pack.RemainingCapacity = 3100;
    pack.CellVoltage1 = 1400;
    Battery(pack);
    ASSERT_TRUE(RunTest());
    EXPECT_EQ(variables.ChargeCapacity, 100);
    EXPECT_TRUE(variables.LowVoltageDisable);
    EXPECT_TRUE(log.Logged("LowVoltageDiable: True"));
    EXPECT_EQ(WhyNoChargeTest(log), "Will not check battery charging since the LowVoltageDisable variable is TRUE");
}

TEST_F(BatteryProcedure, AFailedReadEndsTheTestFalse) {
    Bios(Read, 7, {}, 1);
    EXPECT_FALSE(RunTest(3));
    EXPECT_EQ(log.Lines().back(), "1. GetBatteryInfo Failed, exiting...");
    // The battery index is written before the first reading, so it is set even though nothing else
    // was filled in.
    EXPECT_EQ(results, (QXBatteryResults{3, 0, 0, 0}));
    EXPECT_EQ(properties, QXBatteryProperties{});
    EXPECT_EQ(variables, QXBatteryVariables{});

    Battery(Pack{});
    // The first reading succeeds and the callback makes the next one fail, which gives the message
    // numbered 2.
    EXPECT_FALSE(RunTest(0, [this] { Bios(Read, 7, {}, 1); }));
    EXPECT_EQ(log.Lines().back(), "2. GetBatteryInfo Failed, exiting...");
}

// The plausibility check is passed on the first reading, so bad values in the second go further. A
// design capacity of 0, for example, gives an invalid-data verdict on the first reading but ends
// in the general exception handler on the second.
TEST_F(BatteryProcedure, AnyOtherFailureEndsTheTestThroughItsLastResort) {
    const std::string lastResort = "Exception thrown for GetBatteryTest() function. ";
    struct Case {
        const char* name;
        std::function<void(Pack&)> second;  // the second reading
    };
    const Case cases[] = {
        {"full-charge capacity 0", [](Pack& p) { p.LastFullChargeCapacity = 0; }},
        {"design capacity 0", [](Pack& p) { p.DesignCapacity = 0; }},
        {"empty pack code", [](Pack& p) { p.Manufacturer.clear(); }},
        {"pack code too short for its supplier", [](Pack& p) { p.Manufacturer = "12-"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BatteryLog caseLog;
        // Restores a good first reading, since the case before left its bad one scripted.
        Battery(Pack{});
        Pack second;
        c.second(second);
        EXPECT_FALSE(RunTest(0, [&] { Battery(second); }));
        EXPECT_EQ(caseLog.Lines().back(), lastResort);
        EXPECT_EQ(properties.Manufacturer, second.Manufacturer);  // the properties were written before
        // The charge result is still 0, not 255: the run broke off before it was decided that no
        // charge test would run.
        EXPECT_EQ(results.uiChargeTestResult, 0u);
    }
    // The return code reports success but the data is a bare number. A reply that cannot be
    // decoded counts as a failed reading, not as a general exception.
    RawBiosResult(R"({"returnCode":0,"returnData":5})");
    EXPECT_FALSE(RunTest());
    EXPECT_EQ(log.Lines().back(), "1. GetBatteryInfo Failed, exiting...");
}

TEST_F(BatteryProcedure, AFailedBatteryCountIsLoggedAndCountsNone) {
    ::Velmo::Platform::WinRT::PowerSupplyClass::SetBatteryCount(std::nullopt);
    ::Velmo::Testing::EnvVar count(::Velmo::Platform::WinRT::PowerSupplyClass::BatteryCountVariable, "several");
    // A count that cannot be obtained does not stop the test; it is logged and taken as 0.
    ASSERT_TRUE(RunTest());
    EXPECT_TRUE(log.Logged("GetBatteriesDetectedAsync() threw an exception"));
    EXPECT_TRUE(log.Logged("DetectedBatteryCount: 0"));
    EXPECT_EQ(variables.BatteryCount, 0);
}

TEST_F(BatteryProcedure, ASecondTestWaitsForTheFirst) {
    // Each thread gets its own records, so the two runs share nothing here that could race.
    QXBatteryResults r1, r2;
    QXBatteryProperties p1, p2;
    QXBatteryVariables v1, v2;
    // The async policy forces a real thread. A deferred task would not start until get(), and
    // nothing would ever wait on the clock.
    auto first = std::async(std::launch::async, [&] { return Diagnostics().GetBatteryTest(0, r1, p1, v1); });
    ASSERT_TRUE(clock->WaitForPending(1, std::chrono::seconds(60)));  // the first waits between its reads
    auto second = std::async(std::launch::async, [&] { return Diagnostics().GetBatteryTest(1, r2, p2, v2); });
    // The second has not started: it neither logs nor waits while the first is waiting.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Still one waiter, the first run; a second one would mean that both tests were under way
    // together.
    EXPECT_EQ(clock->PendingCount(), 1u);
    clock->Advance(std::chrono::seconds(10));
    ASSERT_TRUE(first.get());
    // Time may move only once the second run is waiting. Advancing earlier would leave its ten
    // seconds still to pass, and get() would hang.
    ASSERT_TRUE(clock->WaitForPending(1, std::chrono::seconds(60)));
    clock->Advance(std::chrono::seconds(10));
    ASSERT_TRUE(second.get());
    auto lines = log.Lines();
    // Each run opens with a line of 66 equals signs, so counting those lines counts the runs.
    const auto starts = std::count(lines.begin(), lines.end(), std::string(66, '='));
    ASSERT_EQ(starts, 2);
    // Searches from just after the first opening line. The count of 2 asserted above guarantees
    // that a second one exists and has a line before it.
    auto secondStart = std::find(std::next(std::find(lines.begin(), lines.end(), std::string(66, '='))), lines.end(),
                                 std::string(66, '='));
    EXPECT_EQ(*std::prev(secondStart), "SystemBatterySupport: 1");  // the first run had ended
    EXPECT_EQ(r2.deviceInstance, 1u);
}

TEST_F(BatteryProcedure, TheChargeStateSetterPrefersTheOverrideAndWaitsThreeSeconds) {
    Bios(2, 43, {});
    Bios(2, 31, {});
    Helper::BatteryTestCommandHelper helper;
    // Sets the state; a wait on the clock must last 3 seconds.
    auto set = [&](std::uint8_t index, Helper::ChargeControl state) {
        // The setter blocks on the test clock, so it runs on its own thread while this one moves
        // the time.
        auto done = std::async(std::launch::async, [&] { return helper.SetBatteryChargeState(index, state); });
        while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            // Looks for a waiter in short steps and then checks again whether the call has
            // finished, so a call that returns without waiting does not hang the loop.
            if (!clock->WaitForPending(1, std::chrono::milliseconds(5))) continue;
            clock->Advance(std::chrono::milliseconds(2999));
            // After 2999 ms the call must still be waiting; the last millisecond below releases
            // it.
            EXPECT_EQ(done.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
            clock->Advance(std::chrono::milliseconds(1));
        }
        return done.get();
    };
    // The override accepts, so one command is enough. Its payload carries index 0 in place of 99,
    // followed by the state, 2.
    EXPECT_TRUE(set(99, Helper::ChargeControl::ForcedDischarge));
    Bios(2, 43, {}, 1);
    // The override now fails and the setter falls back to command 31, which receives the index 99
    // unchanged. The result is still true.
    EXPECT_TRUE(set(99, Helper::ChargeControl::TrickleCharge));
    Bios(2, 31, {}, 1);
    // Both commands fail, so the setter has nothing left to try and returns false.
    EXPECT_FALSE(set(1, Helper::ChargeControl::Normal));
    // Five commands for three calls: one for the first and two for each of the others, with the
    // override tried first each time.
    EXPECT_THAT(Sent(),
                ElementsAre(SentCommand{2, 43, 4, Bytes{0, 2, 0, 0}, 0}, SentCommand{2, 43, 4, Bytes{0, 3, 0, 0}, 0},
                            SentCommand{2, 31, 4, Bytes{99, 3, 0, 0}, 0}, SentCommand{2, 43, 4, Bytes{1, 0, 0, 0}, 0},
                            SentCommand{2, 31, 4, Bytes{1, 0, 0, 0}, 0}));
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Commands
