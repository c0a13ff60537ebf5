// The functional and charge test logic: each step's boundary, its code and its log line, and the grades.
#include "bridge/sdks/dorn/BatteryFunctionalTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bridge/sdks/dorn/BatteryTestSupport.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {
namespace {

using DornSDK::Testing::BatteryLog;
using Info = BatteryFunctionalTest::BatteryInfo;

// The logic's other inputs.
struct Inputs {
    // The defaults set none of the conditions that change a code within a grade, so a case needs
    // to name only what it alters.
    bool acPowerOn = true;
    // At 50 or more, so the default grade is good.
    std::uint16_t chargeCapacity = 96;
    bool chargeTest = false;
    bool batteryCharge = true;
    bool tempCharge = true;
    bool deepDischarge = false;
    bool lowVoltageDisable = false;
    std::uint16_t batteryCount = 1;
};

// A good four-cell pack, charging.
Info GoodPack() {
    Info b;
    // Equal readings in the four slots give a spread of 0 and a count of four, as the design
    // voltage below expects.
    b.CellVoltage1 = b.CellVoltage2 = b.CellVoltage3 = b.CellVoltage4 = 4000;
    // Under 10000 mA, which passes only because the status word has no discharging bit.
    b.Current = 1000;
    b.DesignCapacity = 5000;
    // Selects the row with a trickle limit of 10200 mV and an over-voltage limit of 18000 mV.
    b.DesignVoltage = 15440;
    // 48000 against 55000 in the capacity check, so it passes.
    b.FullChargeCapacity = 4800;
    b.MaxError = 1;
    // None of the three status bits that the logic tests.
    b.StatusWord = 0x80;
    b.Temperature = 30;
    // Lies between the trickle and over-voltage limits, so the pack also passes with the charge
    // test on.
    b.Voltage = 16000;
    return b;
}

// GoogleTest builds a new fixture for each test, so the log object is new per test, but its lines
// add up over the cases within one.
class Logic : public ::testing::Test {
protected:
    // The code and the one line the functional test logged.
    std::pair<std::uint16_t, std::string> Functional(const Info& b, const Inputs& in) {
        // Counted first because earlier cases have left lines behind; exactly one more must appear
        // per call.
        std::size_t before = log.Lines().size();
        std::uint16_t code =
            logic.QxBatteryFunctionalTestLogic(b, in.acPowerOn, in.chargeCapacity, in.chargeTest, in.batteryCharge,
                                               in.tempCharge, in.deepDischarge, in.lowVoltageDisable, in.batteryCount);
        auto lines = log.Lines();
        EXPECT_EQ(lines.size(), before + 1);
        // A failed EXPECT does not stop the function, so an empty log must be handled before
        // taking the last line.
        return {code, lines.empty() ? "" : lines.back()};
    }

    BatteryFunctionalTest logic;
    BatteryLog log;
};

// Runs the table below through the functional test. Each case starts from a passing pack, changes
// only what its name says, and usually has a neighbour on the other side of the limit, so a
// comparison changed from strict to inclusive shows up as a wrong code.
TEST_F(Logic, EachStepsBoundaryDecidesWithItsCodeAndLine) {
    struct Case {
        const char* name;
        // Takes both structures by reference, so a case can alter readings, inputs or both.
        std::function<void(Info&, Inputs&)> change;
        std::uint16_t code;
        // Written without the line break that the logic puts at the end of its text.
        const char* line;
    };
    const char* good = "Battery state is good.";
    const Case cases[] = {
        {"good", [](Info&, Inputs&) {}, 0, good},
        {"80 degrees", [](Info& b, Inputs&) { b.Temperature = 80; }, 0, good},
        {"81 degrees", [](Info& b, Inputs&) { b.Temperature = 81; }, 65,
         "Battery temperature is  (81C) over upper limit"},
        {"alarm at 44 degrees",
         [](Info& b, Inputs&) {
             // Or-ed in, so the pack's other status bits stay as they were.
             b.StatusWord |= 0x1000;
             b.Temperature = 44;
         },
         65, "Battery temperature is (44C) below lower limit, and BATT_STATUS_OVER_TEMP_ALARM is set."},
        {"alarm at 45 degrees",
         [](Info& b, Inputs&) {
             b.StatusWord |= 0x1000;
             // The first temperature at which the alarm bit no longer fails the battery.
             b.Temperature = 45;
         },
         0, good},
        {"one cell", [](Info& b, Inputs&) { b.DesignVoltage = 3700, b.CellVoltage3 = 1000; }, 0, good},
        {"two cells 500 apart", [](Info& b, Inputs&) { b.DesignVoltage = 7400, b.CellVoltage4 = 3500; }, 0, good},
        {"two cells 501 apart", [](Info& b, Inputs&) { b.DesignVoltage = 7400, b.CellVoltage4 = 3499; }, 64,
         "Battery cell voltage difference is out of range. MaxCellVolt(4000mV), MinCellVolt(3499mV)"},
        {"two cells read from cells 3 and 4", [](Info& b, Inputs&) { b.DesignVoltage = 7400, b.CellVoltage1 = 100; }, 0,
         good},
        {"cell 2 at 0", [](Info& b, Inputs&) { b.CellVoltage2 = 0; }, 64, "Battery CellVoltage2 is 0."},
        {"cell 3 at 0", [](Info& b, Inputs&) { b.CellVoltage3 = 0; }, 64, "Battery CellVoltage3 is 0."},
        {"four cells 501 apart, the lowest non-zero",
         [](Info& b, Inputs&) {
             // Were the zero counted, the lowest would be 0; the expected line shows 4000, so the
             // empty slot is left out.
             b.CellVoltage1 = 0;
             b.CellVoltage4 = 4501;
             // Within the three-cell window, matching the three non-zero cells. The spread check
             // comes first in any case and decides here.
             b.DesignVoltage = 11100;
         },
         64, "Battery cell voltage difference is out of range. MaxCellVolt(4501mV), MinCellVolt(4000mV)"},
        {"three-cell design, four cells", [](Info& b, Inputs&) { b.DesignVoltage = 11100; }, 64,
         "Battery DesignVoltage (11100mV) and CellCount (4cells) mismatch."},
        {"three-cell design, cell 1 at 0",
         [](Info& b, Inputs&) {
             b.DesignVoltage = 11100;
             // Leaves three cells, which is what 11100 mV expects; the case above keeps four and
             // fails.
             b.CellVoltage1 = 0;
         },
         0, good},
        {"11000 mV accepted",
         [](Info& b, Inputs&) {
             // Inside the row from 10800 to 11400, though not equal to either bound.
             b.DesignVoltage = 11000;
             b.CellVoltage4 = 0;
         },
         0, good},
        {"10700 mV not accepted", [](Info& b, Inputs&) { b.DesignVoltage = 10700; }, 68,
         "Battery DesignVoltage (10700mV) is invalid."},
        {"no fuse check without the charge test", [](Info& b, Inputs&) { b.Current = 0; }, 0, good},
        {"fuse",
         [](Info& b, Inputs& in) {
             b.Current = 0;
             // The charging checks run only with this flag; the case before has the same current
             // without it and passes.
             in.chargeTest = true;
         },
         66, "Battery fuse may be blown."},
        {"no current, fully charged",
         [](Info& b, Inputs& in) {
             b.Current = 0;
             // The fully charged bit lifts the fuse check, and without the discharging bit the
             // small-current check passes as well.
             b.StatusWord |= 0x20;
             in.chargeTest = true;
         },
         0, good},
        {"trickle at 501 mA",
         [](Info& b, Inputs& in) {
             // The row from 14400 to 15200 has a trickle limit of 10000 mV, so the voltage is one
             // below it and the current one above 500.
             b.DesignVoltage = 14800, b.Voltage = 9999, b.Current = 501;
             in.chargeTest = true;
         },
         72,
         "Battery trickle charge current is over upper limit. (DesignVoltage14800mV, Voltage 9999 mV, Current 501 "
         "mA.)"},
        {"trickle at 500 mA",
         [](Info& b, Inputs& in) {
             // Same voltage as before; only the current now sits on its limit.
             b.DesignVoltage = 14800, b.Voltage = 9999, b.Current = 500;
             in.chargeTest = true;
         },
         0, good},
        {"trickle of a 15400 mV pack",
         [](Info& b, Inputs& in) {
             // One below the 10200 mV limit. The functional test applies it to this design
             // voltage, while the charge test has no trickle limit for it.
             b.DesignVoltage = 15400, b.Voltage = 10199, b.Current = 2000;
             in.chargeTest = true;
         },
         72,
         "Battery trickle charge current is over upper limit. (DesignVoltage15400mV, Voltage 10199 mV, Current 2000 "
         "mA.)"},
        {"discharging",
         [](Info& b, Inputs& in) {
             // The current stays at the pack's 1000 mA, so the discharging bit alone turns a pass
             // into 69.
             b.StatusWord |= 0x40;
             in.chargeTest = true;
         },
         69, "Battery charging current (1000mA) is too small."},
        {"over-voltage",
         [](Info& b, Inputs& in) {
             // One above the 18000 mV limit of a 15440 mV design; the next case sits on it.
             b.Voltage = 18001;
             in.chargeTest = true;
         },
         70, "Battery Voltage (18001mV) is over upper limit. (DesignVoltage 15440mV)."},
        {"at the over-voltage limit",
         [](Info& b, Inputs& in) {
             b.Voltage = 18000;
             in.chargeTest = true;
         },
         0, good},
        {"110 percent", [](Info& b, Inputs&) { b.FullChargeCapacity = 5500; }, 0, good},
        {"110 percent and one mAh", [](Info& b, Inputs&) { b.FullChargeCapacity = 5501; }, 71,
         "Battery capacity may be corrupted. (FullChargeCapacity 5501mAH, DesignCapacity 5000mAH.)"},
        {"max error 5", [](Info& b, Inputs&) { b.MaxError = 5; }, 0, good},
        {"max error 6", [](Info& b, Inputs&) { b.MaxError = 6; }, 32, "Battery calibration is needed. (MaxError 6)"},
        {"capacity 24", [](Info&, Inputs& in) { in.chargeCapacity = 24; }, 112,
         "Battery is very weak and needs charging. (Current Capacity 24%)"},
        {"capacity 25", [](Info&, Inputs& in) { in.chargeCapacity = 25; }, 48,
         "Battery is weak and needs charging. (Current Capacity 25%)"},
        {"capacity 49", [](Info&, Inputs& in) { in.chargeCapacity = 49; }, 48,
         "Battery is weak and needs charging. (Current Capacity 49%)"},
        {"capacity 50", [](Info&, Inputs& in) { in.chargeCapacity = 50; }, 0, good},
    };
    for (const auto& c : cases) {
        // Puts the case's name into a failure message, since the assertions are shared by the
        // whole table.
        SCOPED_TRACE(c.name);
        // Built anew per case, so no change carries over into the next.
        Info b = GoodPack();
        Inputs in;
        c.change(b, in);
        auto [code, line] = Functional(b, in);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(line, c.line);
    }
}

// Checks the priority of the conditions. For each grade, the conditions are switched on from a
// given position to the end, so the expected code appears only if the earliest one wins over the
// later ones. The log text is checked separately for a few combinations.
TEST_F(Logic, WithinAGradeTheFirstConditionThatHoldsPicksTheCode) {
    struct Grade {
        std::uint16_t maxError, capacity;
        std::uint16_t codes[6];  // low voltage, no mains, no charging with two batteries, temperature, deep
                                 // discharge, none
        const char* lowVoltageLine;
    };
    // The first row has a charge of 96, so it also shows that the error figure outranks a good
    // charge. The code 73 is shared by the four grades.
    const Grade grades[] = {
        {6,
         96,
         {73, 33, 34, 35, 36, 32},
         "Battery calibration is needed; but Low Voltage Disable is detected. (MaxError 6)"},
        {1,
         24,
         {73, 113, 114, 115, 116, 112},
         "Battery is very weak and needs charging; but Low Voltage Disable is detected. (Current Capacity 24%)"},
        {1,
         25,
         {73, 49, 50, 51, 52, 48},
         "Battery is weak and needs charging; but Low Voltage Disable is detected. (Current Capacity 25%)"},
        {1, 50, {73, 1, 2, 3, 4, 0}, "Battery state is good; but Low Voltage Disable is detected."},
    };
    // Condition `first` and every later one hold.
    auto holdFrom = [](Inputs& in, std::size_t first) {
        // Position 3, for example, sets only the temperature and deep discharge conditions; in the
        // first grade that must give 35 and not 36.
        if (first <= 0) in.lowVoltageDisable = true;
        if (first <= 1) in.acPowerOn = false;
        // Both are needed, since missing charging support counts only with more than one battery.
        if (first <= 2) in.batteryCharge = false, in.batteryCount = 2;
        if (first <= 3) in.tempCharge = false;
        if (first <= 4) in.deepDischarge = true;
    };
    for (const auto& g : grades) {
        // Position 5 switches nothing on and expects the grade's plain code.
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(std::to_string(g.maxError) + "/" + std::to_string(g.capacity) + " condition " +
                         std::to_string(i));
            Info b = GoodPack();
            b.MaxError = g.maxError;
            Inputs in;
            in.chargeCapacity = g.capacity;
            holdFrom(in, i);
            EXPECT_EQ(Functional(b, in).first, g.codes[i]);
        }
        Info b = GoodPack();
        b.MaxError = g.maxError;
        Inputs in;
        in.chargeCapacity = g.capacity;
        in.lowVoltageDisable = true;
        // The code is 73 whatever the grade, so only the line tells which grade was chosen.
        EXPECT_EQ(Functional(b, in).second, g.lowVoltageLine);
        // Without charging on a single battery none of the several-battery codes is given.
        in = Inputs{};
        in.chargeCapacity = g.capacity;
        // The battery count stays at 1, so the plain code is expected.
        in.batteryCharge = false;
        EXPECT_EQ(Functional(b, in).first, g.codes[5]);
    }
    Info b = GoodPack();
    Inputs in;
    in.acPowerOn = false;
    EXPECT_EQ(Functional(b, in).second, "Battery state is good; but AC adapter is absent.");
    in = Inputs{};
    // Lies in the weak range from 25 to 49, so the line must carry both the reason and the
    // capacity figure.
    in.chargeCapacity = 30;
    in.deepDischarge = true;
    EXPECT_EQ(Functional(b, in).second,
              "Battery is weak and needs charging; but deep discharge was detected. (Current Capacity 30%)");
}

// Covers the differences from the functional test: a result for not being run, trickle limits that
// may be missing, and design voltages that are not rejected.
TEST_F(Logic, TheChargeTestChecksChargingWithItsOwnTrickleLimits) {
    Info b = GoodPack();
    EXPECT_EQ(logic.QxBatteryChargeTestLogic(b, false), 255);
    // A test that does not run must leave no line.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(logic.QxBatteryChargeTestLogic(b, true), 0);
    EXPECT_EQ(log.Lines().back(), "Battery Charge is good.");

    b.DesignVoltage = 15400;  // no trickle limit in the charge test
    // Below the 10200 mV limit and, with the current that follows, enough to fail the trickle
    // check wherever a limit applies.
    b.Voltage = 9000;
    b.Current = 2000;
    EXPECT_EQ(logic.QxBatteryChargeTestLogic(b, true), 0);
    // Only the design voltage changes; this row has a trickle limit for the charge test, so the
    // same readings now give 72.
    b.DesignVoltage = 15440;
    EXPECT_EQ(logic.QxBatteryChargeTestLogic(b, true), 72);
    // Reset before each further check, so that an earlier change cannot decide the code first.
    b = GoodPack();
    b.Current = 0;
    EXPECT_EQ(logic.QxBatteryChargeTestLogic(b, true), 66);
    b = GoodPack();
    b.StatusWord |= 0x40;
    EXPECT_EQ(logic.QxBatteryChargeTestLogic(b, true), 69);
    b = GoodPack();
    b.Voltage = 18001;
    EXPECT_EQ(logic.QxBatteryChargeTestLogic(b, true), 70);
    b.DesignVoltage = 10700;  // not accepted: no limits to check
    EXPECT_EQ(logic.QxBatteryChargeTestLogic(b, true), 0);
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
