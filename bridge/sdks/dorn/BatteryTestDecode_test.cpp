// The pack code and serial number decoders, the deep-discharge and low-voltage check, the calibration
// type's first step and its table lookup for the machine, and the log's entries.
#include "bridge/sdks/dorn/BatteryTestDecode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <time.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "bridge/sdks/dorn/BatteryTestSupport.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {
namespace {

using Commands::Diagnostics;
using DornSDK::Testing::BatteryLog;
using ::testing::ElementsAre;

class Decode : public ::testing::Test {
protected:
    BatteryTestDecode decode;
    BatteryLog log;
};

TEST_F(Decode, PackCodesGiveSupplierWarrantyAndDesignCycles) {
    struct Case {
        const char* code;
        PACK_SUPPLIER supplier;
        std::uint16_t warranty, cycles;
    };
    const Case cases[] = {
        {"111-5X", PACK_SUPPLIER_SAMSUNG, 1, 300},
        {"123-5X", PACK_SUPPLIER_SAMSUNG, 1, 1000},  // position 2 is the cycle digit
        {"81-9X", PACK_SUPPLIER_SONY, 3, 1000},      // 8 years are 3
        {"023-6X", PACK_SUPPLIER_MAX, 0, 1000},
        {"149-2X", PACK_SUPPLIER_DYNAPACK, 1, 300},  // 9 is no cycle digit: the leading digit decides
        {"BPX", PACK_SUPPLIER_MAX, 3, 1000},
        {"XYZ", PACK_SUPPLIER_MAX, 1, 300},
        {"0ABC", PACK_SUPPLIER_MAX, 1, 300},
        {"2ABC", PACK_SUPPLIER_MAX, 2, 600},
        {"97-X", PACK_SUPPLIER_MAX, 9, 300},  // a short code without a supplier digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(decode.BatteryGetPackSupplier(c.code), c.supplier);
        EXPECT_EQ(decode.GetBatteryWarrantyLength(c.code), c.warranty);
        EXPECT_EQ(decode.GetBatteryDesignCycleCount(c.code), c.cycles);
    }
    EXPECT_EQ(log.LoggedWith("BatteryGetPackSupplier() : PackSupplier: ").front(),
              "BatteryGetPackSupplier() : PackSupplier: PACK_SUPPLIER_SAMSUNG");
    EXPECT_EQ(log.LoggedWith("BatteryGetPackSupplier() : ").size(), std::size(cases));  // MAX is logged too
}

TEST_F(Decode, ACodeTooShortForAPositionExaminedRaises) {
    for (const char* code : {"", "1", "12", "12-", "111-"}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(decode.BatteryGetPackSupplier(code), std::out_of_range);
    }
    for (const char* code : {"", "1", "12"}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(decode.GetBatteryWarrantyLength(code), std::out_of_range);
        EXPECT_THROW(decode.GetBatteryDesignCycleCount(code), std::out_of_range);
        EXPECT_THROW(decode.GetBatteryCalibrationType(code), std::out_of_range);
    }
    // Only the decoders that test the BP form look at position 1 of "B".
    EXPECT_THROW(decode.GetBatteryWarrantyLength("B"), std::out_of_range);
    EXPECT_THROW(decode.GetBatteryDesignCycleCount("B"), std::out_of_range);
    EXPECT_EQ(decode.BatteryGetPackSupplier("B"), PACK_SUPPLIER_MAX);
    EXPECT_EQ(decode.GetBatteryWarrantyLength("12-"), 1);  // a short code, read up to position 2
}

TEST_F(Decode, TheManufactureDateIsFoundYearFirstThenMonthFirst) {
    struct Case {
        const char* serial;
        bool found;
        std::uint32_t year, month, day;
    };
    const Case cases[] = {
        {"AB12 2019/07/15 X", true, 2019, 7, 15},
        {"AB12 07/15/2019 X", true, 2019, 7, 15},
        {"AB12\t2019/07/15", true, 2019, 7, 15},          // a date that ends the text
        {"A 12/34/5678 B 2020/01/02", true, 2020, 1, 2},  // year first wins over an earlier month-first match
        {"AB12 2019/13/15 X", false, 0, 0, 0},            // found, out of bounds: no further search
        {"AB12 1999/07/15 X", false, 0, 0, 0},
        {"AB12 2019/07/00 X", false, 0, 0, 0},
        {"AB12 2019/07/1", false, 0, 0, 0},  // the blank stands 10 characters before the end
        {"AB12-2019/07/15", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        std::uint32_t year = 1, month = 1, day = 1;
        EXPECT_EQ(decode.GetBatteryDateFromSerialNumber(c.serial, year, month, day), c.found);
        if (c.found) {
            EXPECT_EQ(std::tie(year, month, day), std::tie(c.year, c.month, c.day));
        } else {
            EXPECT_EQ(std::tie(year, month, day), std::make_tuple(1u, 1u, 1u));  // left as they were
        }
    }
}

TEST_F(Decode, DeepDischargeAndLowVoltageBySupplierAndYear) {
    struct Case {
        const char* code;
        const char* serial;
        std::uint16_t cell;
        bool lowVoltage, deepDischarge;
    };
    const Case cases[] = {
        {"111-8X", "S 2020/01/01", 1499, true, false},  // PANASONIC_SANYO: the general rule
        {"111-8X", "S 2020/01/01", 1500, false, true},
        {"111-8X", "S 2020/01/01", 3000, false, false},
        {"111-1X", "S 2014/06/30", 1800, true, true},  // an early SIMPLO: both rules
        {"111-1X", "S 2015/01/01", 1800, false, true},
        {"111-2X", "S 2017/12/31", 2500, false, true},
        {"111-2X", "S 2017/12/31", 1999, true, true},
        {"111-9X", "S 2020/01/01", 1000, false, false},  // SONY is not checked
        {"111-5X", "S 2017/01/01", 1000, false, false},  // an early SAMSUNG is not checked
        {"111-5X", "S 2018/01/01", 1000, true, false},
        {"111-4X", "S 2020/01/01", 0, false, false},     // a cell of 0 sets nothing
        {"111-6X", "S 2020/01/01", 1000, false, false},  // no supplier
        {"111-4X", "no date", 1000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.serial + " " + std::to_string(c.cell));
        BatteryData data;
        data.Manufacturer = c.code;
        data.SerialNumber = c.serial;
        BatteryFunctionalTest::BatteryInfo info{4000, c.cell, 4000, 4000};
        decode.BatteryCheckDeepDischargeAndLowVoltage(data, info);
        EXPECT_EQ(data.LowVoltageDisable, c.lowVoltage);
        EXPECT_EQ(data.DeepDischarge, c.deepDischarge);
    }
    EXPECT_TRUE(
        log.Logged("Do not check for Deep Discharge or Low Voltage. Battery Pack Supplier Index is "
                   "PACK_SUPPLIER_SONY"));
    EXPECT_TRUE(
        log.Logged("Do not check for Deep Discharge or Low Voltage. Battery Pack Supplier is "
                   "PACK_SUPPLIER_SAMSUNGDate : 1/1/2017"));
    EXPECT_TRUE(log.Logged("BatteryCheckDeepDischargeAndLowVoltage(): Failed getting Battery Pack Supplier."));
    EXPECT_TRUE(log.Logged("BatteryCheckDeepDischargeAndLowVoltage: Failed getting Battery Manufacture Date."));

    BatteryData set;  // the flags are only ever set
    set.Manufacturer = "111-4X";
    set.SerialNumber = "S 2020/01/01";
    set.DeepDischarge = set.LowVoltageDisable = true;
    BatteryFunctionalTest::BatteryInfo good{4000, 4000, 4000, 4000};
    decode.BatteryCheckDeepDischargeAndLowVoltage(set, good);
    EXPECT_TRUE(set.DeepDischarge && set.LowVoltageDisable);
}

TEST_F(Decode, CalibrationTypeFromTheCodeOrFromTheTableForThisMachine) {
    Diagnostics::SystemID.Set("22A7");
    // Long, short and non-zero-digit codes: position 1 less '0', even where a table row names the code.
    EXPECT_EQ(decode.GetBatteryCalibrationType("231-5SA"), 3);
    EXPECT_EQ(decode.GetBatteryCalibrationType("81-9X"), 1);
    EXPECT_EQ(decode.GetBatteryCalibrationType("4LG-KT2"), 'L' - '0');  // a code-only row of type 1
    EXPECT_EQ(decode.GetBatteryCalibrationType("7-A"), static_cast<std::uint16_t>('-' - '0'));
    // A '0' code of the long form is read; of neither form it is looked up.
    EXPECT_EQ(decode.GetBatteryCalibrationType("052-1X"), 5);
    EXPECT_EQ(decode.GetBatteryCalibrationType("0SM-LX2"), 2);
    EXPECT_EQ(decode.GetBatteryCalibrationType("sny"), 2);
    EXPECT_EQ(decode.GetBatteryCalibrationType("SNY "), 4);
    // The machine's identifier selects its row of the second array.
    EXPECT_EQ(decode.GetBatteryCalibrationType("GPW-SGK"), 1);
    Diagnostics::SystemID.Set("N/A");
    EXPECT_EQ(decode.GetBatteryCalibrationType("GPW-SGK"), 4);
    EXPECT_EQ(decode.GetBatteryCalibrationType("XYZ"), 4);
}

TEST_F(Decode, ALogEntryIsTheLocalTimeInTheCultureThenTheMessageAppended) {
    using namespace std::chrono;
    std::optional<::Velmo::Testing::EnvVar> utc;
    utc.emplace("TZ", "UTC0");
    tzset();
    ::Velmo::Testing::ManualClockScope clock;
    clock->SetWallTime(sys_days{2026y / 12 / 21} + 13h + 5min + 9s);
    EXPECT_EQ(decode.BatteryTestWriteLog("text\n"), 1);
    clock->Advance(11h);
    EXPECT_EQ(Diagnostics().BatteryTestWriteLog("caf\xC3\xA9"), 1);  // the other writer: the same file
    std::ifstream in(BatteryTestLog::Path(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "2026-12-21 1:05:09 PM: text\n2026-12-22 12:05:09 AM: caf\xC3\xA9");
    utc.reset();
    tzset();
}

TEST(BatteryTestLogWithoutPackage, AnEntryThatCannotBeWrittenIsLostQuietly) {
    ::Velmo::Platform::WinRT::Package::SetCurrentForTesting(std::nullopt);
    ::Velmo::Platform::WinRT::ApplicationData::ResetForTesting();
    EXPECT_FALSE(BatteryTestLog::Append("lost\n"));
    EXPECT_EQ(BatteryTestDecode().BatteryTestWriteLog("lost\n"), 1);
    ::Velmo::Platform::WinRT::Package::SetCurrentForTesting(Bridge::Testing::TestPackage());
}

TEST(BatteryTestRecords, ANewWorkingRecordIsAllZeroFalseAndAbsent) {
    BatteryData data;
    EXPECT_FALSE(data.Present || data.ChargeTempOk || data.ChargeTest || data.TempAlarm || data.DeepDischarge ||
                 data.FullCharge || data.FullChargeStatus || data.BatteryCharge || data.LowVoltageDisable);
    for (std::uint32_t n :
         {std::uint32_t{data.WarrantyLength}, std::uint32_t{data.CalibrationType}, std::uint32_t{data.ChargeCapacity},
          std::uint32_t{data.DesignCycleCount}, std::uint32_t{data.RemainingCapacity}, data.TestResult})
        EXPECT_EQ(n, 0u);
    EXPECT_FALSE(data.Manufacturer || data.SerialNumber || data.CTLabel);
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
