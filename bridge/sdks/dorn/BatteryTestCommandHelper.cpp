/*
 * Links the battery test to its sources: it fills the test's structures from the battery
 * information XML, asks the adapter, charge control and power state, and switches charging.
 * Parsing is strict and throws on a missing or out-of-range element, while the device commands
 * report failure through their return value. Charge control goes through two commands, the
 * override one first and the plain one only if that fails. After a successful switch the calling
 * thread is held for three seconds.
 */
#include "bridge/sdks/dorn/BatteryTestCommandHelper.h"

#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "bridge/sdks/dorn/Diagnostics.h"
#include "bridge/sdks/dorn/DornXml.h"
#include "bridge/sdks/dorn/SmartAdapter.h"
#include "platform/winrt/PowerSupply.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

namespace {

// Takes the first element of this name at any depth, in document order, so a repeated name further
// down is not seen. A missing element throws, while an empty one does not.
std::string TextOfElement(const pugi::xml_document& document, const char* name) {
    pugi::xml_node node = document.find_node(
        [name](pugi::xml_node n) { return n.type() == pugi::node_element && std::string_view(n.name()) == name; });
    if (!node) throw std::runtime_error(std::string("The battery information has no ") + name + ".");
    return TextContent(node);
}

std::uint16_t NumberOfElement(const pugi::xml_document& document, const char* name) {
    auto value = ParseInt32(TextOfElement(document, name));
    // The empty result must be tested before the value is read. The range check keeps the cast
    // below from wrapping: 65535 is accepted, while 65536 and -1 throw.
    if (!value || *value < 0 || *value > 0xFFFF)
        throw std::runtime_error(std::string("The battery information's ") + name + " is not a 16-bit number.");
    return static_cast<std::uint16_t>(*value);
}

}  // namespace

// Fills the outputs one by one, so when an element throws, the earlier fields already hold new
// values; do not use the structures after an exception.
void BatteryTestCommandHelper::ParseBatteryData(const pugi::xml_document* BatteryXmlData, BatteryData& batteryData,
                                                BatteryFunctionalTest::BatteryInfo& batteryInfo) {
    // Without a document both outputs stay as they were, and the caller gets no sign of it.
    if (!BatteryXmlData) return;
    const pugi::xml_document& d = *BatteryXmlData;
    batteryData.Manufacturer = TextOfElement(d, "Manufacturer");
    batteryData.SerialNumber = TextOfElement(d, "SerialNumber");
    batteryData.CTLabel = TextOfElement(d, "CTLabel");
    batteryData.RemainingCapacity = NumberOfElement(d, "RemainingCapacity");
    batteryInfo.CellVoltage1 = NumberOfElement(d, "CellVoltage1");
    batteryInfo.CellVoltage2 = NumberOfElement(d, "CellVoltage2");
    batteryInfo.CellVoltage3 = NumberOfElement(d, "CellVoltage3");
    batteryInfo.CellVoltage4 = NumberOfElement(d, "CellVoltage4");
    batteryInfo.Current = NumberOfElement(d, "Current");
    batteryInfo.CycleCount = NumberOfElement(d, "CycleCount");
    batteryInfo.DesignCapacity = NumberOfElement(d, "DesignCapacity");
    batteryInfo.DesignVoltage = NumberOfElement(d, "DesignVoltage");
    // The element has a different name from the field it fills.
    batteryInfo.FullChargeCapacity = NumberOfElement(d, "LastFullChargeCapacity");
    batteryInfo.MaxError = NumberOfElement(d, "MaxError");
    batteryInfo.StatusWord = NumberOfElement(d, "StatusWord");
    batteryInfo.Temperature = NumberOfElement(d, "Temperature");
    batteryInfo.Voltage = NumberOfElement(d, "Voltage");
}

bool BatteryTestCommandHelper::GetSmartAdapterStatus(std::uint64_t& ACAdapterStatus) {
    // False stands for a failed query as well as for status 2 or 3, so the return value alone does
    // not tell them apart.
    if (!Commands::SmartAdapter().GetStatus(ACAdapterStatus)) return false;
    return ACAdapterStatus != 2 && ACAdapterStatus != 3;
}

ChargeControlSupport BatteryTestCommandHelper::GetChargeControlStatus(std::uint64_t& ulBatteryChargeControl) {
    // Gives the output a defined value before either query runs.
    ulBatteryChargeControl = 0;
    Commands::Diagnostics diagnostics;
    if (diagnostics.GetBatteryChargeControlOverride(ulBatteryChargeControl)) return ChargeControlSupport::Supported;
    if (diagnostics.GetBatteryChargeControl(ulBatteryChargeControl)) return ChargeControlSupport::Supported;
    return ChargeControlSupport::NotSupported;
}

bool BatteryTestCommandHelper::SetBatteryChargeState(std::uint8_t BatteryIndex, ChargeControl ChargeState) {
    // The state goes into the second byte and the battery index into the lowest one: state 1 with
    // index 2 makes 258.
    const std::uint64_t state = std::uint64_t{static_cast<std::uint8_t>(ChargeState)} * 256;
    Commands::Diagnostics diagnostics;
    // The override command takes the index 99 as 0.
    const std::uint64_t overrideIndex = BatteryIndex == 99 ? 0 : BatteryIndex;
    // The plain command is sent only if the override fails, and false is returned only if both do.
    // It gets the index unchanged, so 99 stays 99 there.
    if (!diagnostics.SetBatteryChargeControlOverride(state + overrideIndex) &&
        !diagnostics.SetBatteryChargeControl(state + BatteryIndex))
        return false;
    // Blocks the caller, and only once a command has been accepted.
    WaitOnProcessClock(std::chrono::seconds(3));
    return true;
}

bool BatteryTestCommandHelper::GetACPowerStatus() {
    using namespace ::Velmo::Platform::WinRT;
    // A supply that is present but in any other state also counts as mains power.
    return PowerManager::PowerSupplyStatus() != PowerSupplyStatus::NotPresent;
}

void BatteryTestCommandHelper::WaitOnProcessClock(::Velmo::Platform::Duration delay) {
    // The promise is shared with the timer's callback, which may still be returning from set_value when
    // this thread wakes.
    auto elapsed = std::make_shared<std::promise<void>>();
    // Taken before the timer exists, so the callback can fire at once without being missed.
    auto future = elapsed->get_future();
    ::Velmo::Platform::Timer timer(::Velmo::Platform::Clock::Current(), delay, [elapsed] { elapsed->set_value(); });
    // Has no timeout: the thread stays here until the timer's callback has run.
    future.wait();
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper
