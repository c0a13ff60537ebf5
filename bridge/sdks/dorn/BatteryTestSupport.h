#pragma once
// Fixture of the battery test's tests (header only, included by *_test.cpp): the scripted BIOS of
// DornTestSupport.h with a battery, SMBIOS strings and WMI multi-value answers of a consumer notebook,
// mains power and one battery on the power-supply stand-ins, a private data folder for the log, and the
// process clock replaced by a manual one, so the test's waits pass when the fixture advances it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "bridge/sdks/dorn/BatteryTestLog.h"
#include "bridge/sdks/dorn/BatteryTestRecords.h"
#include "bridge/sdks/dorn/Diagnostics.h"
#include "bridge/sdks/dorn/DornTestSupport.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/PowerSupply.h"
#include "testing/TestSupport.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Testing {

using Helper::QXBatteryProperties;
using Helper::QXBatteryResults;
using Helper::QXBatteryVariables;

// One battery's information block as the BIOS returns it (78 bytes, then zeros to 128).
struct Pack {
    std::uint16_t DesignCapacity = 5700, LastFullChargeCapacity = 5420, RemainingCapacity = 4100, MaxError = 1,
                  CycleCount = 87, Temperature = 31, Voltage = 16200, Current = 1200, DesignVoltage = 15440,
                  StatusWord = 0x80, CellVoltage1 = 4050, CellVoltage2 = 4052, CellVoltage3 = 4049, CellVoltage4 = 4051;
    std::string SerialNumber = "QX7B 2024/03/18";
    std::string Manufacturer = "231-5SA";
    std::string CTLabel = "3ZAB7Q2K1N8L4F90";

    Bytes Block() const {
        Bytes b(128, 0);
        auto word = [&](std::size_t at, std::uint16_t v) {
            b[at] = static_cast<std::uint8_t>(v & 0xFF);
            b[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
        auto text = [&](std::size_t at, std::size_t width, const std::string& s) {
            for (std::size_t i = 0; i < width && i < s.size(); ++i) b[at + i] = static_cast<std::uint8_t>(s[i]);
        };
        const std::uint16_t words[] = {DesignCapacity,    LastFullChargeCapacity,
                                       RemainingCapacity, MaxError,
                                       CycleCount,        Temperature,
                                       Voltage,           Current,
                                       DesignVoltage,     StatusWord,
                                       CellVoltage1,      CellVoltage2,
                                       CellVoltage3,      CellVoltage4};
        for (std::size_t i = 0; i < std::size(words); ++i) word(2 * i, words[i]);
        text(28, 16, SerialNumber);
        text(44, 18, Manufacturer);
        text(62, 16, CTLabel);
        return b;
    }
};

// A private data folder for the battery test log, for the scope's life, and the log's messages.
class BatteryLog {
public:
    BatteryLog() { ::Velmo::Platform::WinRT::ApplicationData::ResetForTesting(); }
    ~BatteryLog() { ::Velmo::Platform::WinRT::ApplicationData::ResetForTesting(); }

    // The log's messages in order, each without its time stamp and line break.
    std::vector<std::string> Lines() const {
        std::ifstream in(Helper::BatteryTestLog::Path());
        static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{1,2}:\d{2}:\d{2} (AM|PM): )");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(std::regex_replace(line, stamp, ""));
        return lines;
    }
    // Whether the log has the message.
    bool Logged(const std::string& message) const {
        auto lines = Lines();
        return std::find(lines.begin(), lines.end(), message) != lines.end();
    }
    // The messages that begin with the prefix, in order.
    std::vector<std::string> LoggedWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (auto& line : Lines())
            if (line.starts_with(prefix)) found.push_back(line);
        return found;
    }

private:
    ::Velmo::Testing::TempDir data_;
    ::Velmo::Testing::EnvVar dataDir_{"VELMO_DATA_DIR", data_.Str()};
};

class BatteryMachineTest : public BiosTest {
protected:
    static constexpr std::int32_t Read = 1;

    BatteryMachineTest() {
        ::Velmo::Platform::WinRT::PowerSupplyClass::SetStatus(::Velmo::Platform::WinRT::PowerSupplyStatus::Adequate);
        ::Velmo::Platform::WinRT::PowerSupplyClass::SetBatteryCount(1);
        host.On("SMBiosService", 3,
                [this](const std::string& message, const ProgressSink&) { return AnswerSmbios(message); });
        host.On(Wmi, 0x20, [this](const std::string& message, const ProgressSink&) { return AnswerWmi(message); });
        Smbios(0, 5, {"QXB1.21"});
        Smbios(1, 5, {"Kaviro 14 Gen 2"});
        Smbios(1, 26, {std::string(Commands::Diagnostics::QX_SMBIOS_FAMILY_CONSUMER_NB) + " Kaviro"});
        Smbios(2, 5, {"22A7"});
        WmiValues("Win32_PnPEntity", R"(["ACPI\\PNP0C0A\\1","PCI\\VEN_8086"])");
        WmiValues("Name='Adaptive Battery Extender'", R"(["Disable,*Enable"])");
        WmiValues("Name='Adaptive Battery Extender Status'", R"(["*Activated,Not Activated"])");
        Battery(Pack{});
        Word(15, 1);  // adapter status
        Word(43, 0);  // charge-control override: supported
    }
    ~BatteryMachineTest() override { ::Velmo::Platform::WinRT::PowerSupplyClass::Reset(); }

    // The strings of the SMBIOS structures of the type at the field offset; none: the type is not there.
    void Smbios(std::int32_t type, std::int32_t index, std::vector<std::string> strings) {
        std::lock_guard lock(scriptMutex_);
        smbios_[{type, index}] = std::move(strings);
    }
    // The values of a multi-value query, by its class (no filter) or its filter; "$status N" answers N.
    void WmiValues(const std::string& classOrFilter, const std::string& values) {
        std::lock_guard lock(scriptMutex_);
        wmi_[classOrFilter] = values;
    }
    void Battery(const Pack& pack) { Bios(Read, 7, pack.Block()); }
    void Word(std::int32_t type, std::uint32_t word, std::int32_t returnCode = 0) {
        Bios(Read, type,
             {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8 & 0xFF),
              static_cast<std::uint8_t>(word >> 16 & 0xFF), static_cast<std::uint8_t>(word >> 24)},
             returnCode);
    }
    static void Mains(bool on) {
        using namespace ::Velmo::Platform::WinRT;
        PowerSupplyClass::SetStatus(on ? PowerSupplyStatus::Adequate : PowerSupplyStatus::NotPresent);
    }

    // Runs the battery test on another thread; when it waits, `betweenReads` runs and the clock moves on.
    bool RunTest(std::uint8_t index = 0, const std::function<void()>& betweenReads = {}) {
        auto run = std::async(std::launch::async, [&] {
            return Commands::Diagnostics().GetBatteryTest(index, results, properties, variables);
        });
        while (run.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            if (!clock->WaitForPending(1, std::chrono::milliseconds(5))) continue;
            if (betweenReads) betweenReads();
            clock->Advance(std::chrono::seconds(10));
        }
        return run.get();
    }

    BatteryLog log;
    ::Velmo::Testing::ManualClockScope clock;
    QXBatteryResults results;
    QXBatteryProperties properties;
    QXBatteryVariables variables;

private:
    ServiceReply AnswerSmbios(const std::string& message) {
        Json r = ParseJson(message);
        std::lock_guard lock(scriptMutex_);
        auto it = smbios_.find({r["type"].get<std::int32_t>(), r["index"].get<std::int32_t>()});
        if (it == smbios_.end()) return ServiceReply{0x20000003, std::nullopt};
        Json result{{"instance", it->second.size()}};
        for (std::size_t i = 0; i < it->second.size(); ++i) result[std::to_string(i + 1)] = it->second[i];
        return ServiceReply{0, Json{{"result", result}}.dump()};
    }
    ServiceReply AnswerWmi(const std::string& message) {
        Json r = ParseJson(message);
        std::string key = r["filter"].is_string() ? r["filter"].get<std::string>() : r["wmiClass"].get<std::string>();
        std::lock_guard lock(scriptMutex_);
        auto it = wmi_.find(key);
        if (it == wmi_.end()) return ServiceReply{0x20000004, std::nullopt};
        if (it->second.starts_with("$status ")) return ServiceReply{std::stoi(it->second.substr(8)), std::nullopt};
        return ServiceReply{0, "{\"result\":" + it->second + "}"};
    }

    std::mutex scriptMutex_;
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::string>> smbios_;
    std::map<std::string, std::string> wmi_;
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Testing
