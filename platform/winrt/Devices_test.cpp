/*
 * Checks the device-side classes against data made by hand: an interface list, a set of cameras,
 * pending store updates and a power-supply folder. Much of that data sits in process-wide
 * settings, so a test that changes them has to put them back, or later tests would see them. Two
 * tests also look at the real machine, one for its loopback interface and one for the effective
 * user. The power tests share a fixture that redirects the folder and unsets the overriding
 * variables.
 */
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "platform/winrt/MediaCapture.h"
#include "platform/winrt/NetworkInterface.h"
#include "platform/winrt/PowerSupply.h"
#include "platform/winrt/StoreContext.h"
#include "platform/winrt/VideoCaptureDevices.h"
#include "platform/winrt/WindowsPrincipal.h"
#include "testing/TestSupport.h"

using namespace Velmo::Platform::WinRT;

namespace {
// A getifaddrs list built by hand: one link-layer entry per interface, plus an address entry for some.
class FakeIfAddrs {
public:
    // Adds the entries the way getifaddrs lists them, one per address, so a name can occur twice.
    // The name is kept as a pointer and must outlive the list; the tests pass literals.
    void Add(const char* name, unsigned flags, unsigned short hatype, bool withAddress = false) {
        auto& ll = links_.emplace_back();
        ll.sll_family = AF_PACKET;
        ll.sll_hatype = hatype;
        // A reader tells the real type behind the sockaddr pointer by its family, AF_PACKET here.
        Push(name, flags, reinterpret_cast<sockaddr*>(&ll));
        if (withAddress) {
            auto& in = addrs_.emplace_back();
            in.sa_family = AF_INET;
            Push(name, flags, &in);
        }
    }
    // An empty list is a null pointer, as with getifaddrs. The entries belong to this object, so
    // the result is valid only while it lives.
    const ifaddrs* Head() const { return entries_.empty() ? nullptr : &entries_.front(); }

private:
    void Push(const char* name, unsigned flags, sockaddr* addr) {
        auto& e = entries_.emplace_back();
        e.ifa_name = const_cast<char*>(name);
        e.ifa_flags = flags;
        e.ifa_addr = addr;
        // Links the previous entry to the new one. New entries start zeroed, so the last one's
        // ifa_next is null and ends the list.
        if (entries_.size() > 1) entries_[entries_.size() - 2].ifa_next = &e;
    }
    // Deques, because adding at the end leaves existing elements where they are. A vector could
    // move them and leave ifa_next and ifa_addr dangling.
    std::deque<ifaddrs> entries_;
    std::deque<sockaddr_ll> links_;
    std::deque<sockaddr> addrs_;
};
constexpr unsigned Running = IFF_UP | IFF_RUNNING;
}  // namespace

// Eight entries must come back as five interfaces in list order, since three names have an address
// entry too. Up needs IFF_RUNNING as well as IFF_UP, which is why eth0 counts as down. The two
// tunnels are recognised differently: wg0 is point-to-point with no link type, sit0 has a tunnel
// type and no such flag.
TEST(NetworkInterface, ReadsUpLoopbackAndTunnelFromTheInterfaceList) {
    FakeIfAddrs list;
    list.Add("lo", Running | IFF_LOOPBACK, ARPHRD_LOOPBACK, true);
    list.Add("eth0", IFF_UP, ARPHRD_ETHER, true);  // no carrier
    list.Add("wg0", Running | IFF_POINTOPOINT, ARPHRD_NONE);
    list.Add("sit0", Running, ARPHRD_SIT);
    list.Add("wlan0", Running, ARPHRD_ETHER, true);
    auto got = NetworkInterface::FromIfAddrs(list.Head());
    ASSERT_EQ(got.size(), 5u);
    auto expect = [&](std::size_t i, const char* name, bool up, bool loop, bool tunnel) {
        SCOPED_TRACE(name);
        EXPECT_EQ(got[i].Name, name);
        EXPECT_EQ(got[i].IsUp, up);
        EXPECT_EQ(got[i].IsLoopback, loop);
        EXPECT_EQ(got[i].IsTunnel, tunnel);
    };
    expect(0, "lo", true, true, false);
    expect(1, "eth0", false, false, false);
    expect(2, "wg0", true, false, true);
    expect(3, "sit0", true, false, true);
    expect(4, "wlan0", true, false, false);
    EXPECT_TRUE(NetworkInterface::IsNetworkAvailable(got));
    // Removes wlan0, the one interface that is up and neither loopback nor tunnel.
    got.pop_back();
    EXPECT_FALSE(NetworkInterface::IsNetworkAvailable(got));  // loopback, no carrier and tunnels only
    EXPECT_FALSE(NetworkInterface::IsNetworkAvailable({}));
}

// Reads the machine's own interfaces, so it needs a host that has a loopback interface.
TEST(NetworkInterface, TheRealListHasTheLoopbackInterface) {
    auto all = NetworkInterface::GetAllNetworkInterfaces();
    bool loopback = false;
    for (const auto& n : all) loopback = loopback || n.IsLoopback;
    EXPECT_TRUE(loopback);
}

TEST(WindowsPrincipal, AdministratorIsTheEffectiveRootUser) {
    EXPECT_TRUE(WindowsPrincipal(WindowsIdentity(0)).IsInRole(WindowsBuiltInRole::Administrator));
    EXPECT_FALSE(WindowsPrincipal(WindowsIdentity(1000)).IsInRole(WindowsBuiltInRole::Administrator));
    // Compared with geteuid, so this holds whether the tests run as root or as an ordinary user.
    EXPECT_EQ(WindowsPrincipal(WindowsIdentity::GetCurrent()).IsInRole(WindowsBuiltInRole::Administrator),
              geteuid() == 0);
}

// A capture counts as live from its construction, before Initialize, until Close or its
// destructor. The fifth value of a device is the message its Initialize fails with; empty means it
// opens.
TEST(VideoCapture, CapturesHoldTheirDeviceUntilReleasedAlsoWhenTheyFail) {
    VideoCaptureDevices::Set({{"cam-1", "Front", Panel::Front, {{640, 480}, {1280, 720}}, "", ""},
                              {"cam-2", "Refused", std::nullopt, {}, "Access is denied.", ""}});
    auto devices = DeviceInformation::FindAll(DeviceClass::VideoCapture);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].EnclosureLocation()->Panel, Panel::Front);
    EXPECT_FALSE(devices[1].EnclosureLocation());
    {
        MediaCapture capture;
        EXPECT_EQ(VideoCaptureDevices::LiveCaptureCount(), 1);
        // Asking for sizes before Initialize is a usage error, hence logic_error; a device that
        // refuses gives runtime_error.
        EXPECT_THROW(capture.GetAvailableMediaStreamProperties(MediaStreamType::VideoPreview), std::logic_error);
        capture.Initialize({"cam-1"});
        auto sizes = capture.GetAvailableMediaStreamProperties(MediaStreamType::VideoPreview);
        ASSERT_EQ(sizes.size(), 2u);
        EXPECT_EQ(sizes[1].Width, 1280u);
        EXPECT_EQ(sizes[1].Height, 720u);
        // The destructor still runs after this. It must not lower the count a second time, which
        // the check after both blocks would show as -1.
        capture.Close();
        EXPECT_EQ(VideoCaptureDevices::LiveCaptureCount(), 0);
    }
    {
        // This capture is never closed and neither Initialize succeeds, so its destructor alone
        // has to bring the count back to zero.
        MediaCapture refused;
        try {
            refused.Initialize({"cam-2"});
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Access is denied.");
        }
        // A refused capture can be tried again; an unknown id fails in the same way.
        EXPECT_THROW(refused.Initialize({"missing"}), std::runtime_error);
    }
    EXPECT_EQ(VideoCaptureDevices::LiveCaptureCount(), 0);
    // The device list is process-wide and would otherwise stay in place for later tests.
    VideoCaptureDevices::Clear();
    EXPECT_TRUE(DeviceInformation::FindAll(DeviceClass::VideoCapture).empty());
}

// The updates are set on the class and seen through a context obtained earlier. A failure takes
// precedence over updates that are still pending, and the reset clears both.
TEST(StoreContext, ReportsWhatTheStoreSaysNothingByDefault) {
    auto context = StoreContext::GetDefault();
    EXPECT_TRUE(context->GetAppAndOptionalStorePackageUpdates().empty());
    StoreContext::SetPendingUpdates({{"A_1", true}, {std::nullopt, false}});
    auto updates = context->GetAppAndOptionalStorePackageUpdates();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].PackageFamilyName, "A_1");
    EXPECT_TRUE(updates[0].Mandatory);
    StoreContext::SetFailure("The Store cannot be reached.");
    EXPECT_THROW(context->GetAppAndOptionalStorePackageUpdates(), std::runtime_error);
    StoreContext::ResetForTesting();
    EXPECT_TRUE(context->GetAppAndOptionalStorePackageUpdates().empty());
}

namespace {

using Velmo::Testing::EnvVar;
using Velmo::Testing::TempDir;

// A power-supply class folder made by hand, read instead of the machine's for the test's life.
class PowerSupplyFolder : public ::testing::Test {
protected:
    // The root member is built before this body runs and removed after the destructor's body, so
    // the class is never pointed at a folder that is already gone.
    PowerSupplyFolder() { PowerSupplyClass::SetRoot(root.Path()); }
    ~PowerSupplyFolder() override { PowerSupplyClass::Reset(); }

    // Writes one small text file per attribute, each ending in a newline as in the kernel's own
    // class folder. Calling it again for the same name overwrites the attributes given and leaves
    // the others.
    void Supply(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> attributes) {
        std::filesystem::create_directories(root.Path() / name);
        for (auto [attribute, value] : attributes) std::ofstream(root.Path() / name / attribute) << value << "\n";
    }
    static std::vector<std::string> Names(const std::vector<DeviceInformation>& devices) {
        std::vector<std::string> names;
        for (const auto& d : devices) names.push_back(d.Name());
        return names;
    }

    TempDir root;
    // Both variables are unset for the test's life, since a value set on the machine would take
    // precedence over the folder.
    EnvVar noCount{PowerSupplyClass::BatteryCountVariable, std::nullopt};
    EnvVar noStatus{PowerSupplyClass::PowerSupplyVariable, std::nullopt};
};

// BAT1 is made first to show that the order comes from the names. A battery without a scope counts
// as the system's, and one with scope Device does not. The id is the path of the battery's folder.
TEST_F(PowerSupplyFolder, TheBatterySelectorFindsTheSystemBatteriesInNameOrder) {
    Supply("BAT1", {{"type", "Battery"}, {"scope", "System"}});
    Supply("BAT0", {{"type", "Battery"}});
    Supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}});  // a mouse's
    Supply("AC", {{"type", "Mains"}, {"online", "1"}});
    auto found = DeviceInformation::FindAllAsync(Battery::GetDeviceSelector()).get();
    EXPECT_EQ(Names(found), (std::vector<std::string>{"BAT0", "BAT1"}));
    EXPECT_EQ(found[0].Id(), (root.Path() / "BAT0").string());
    EXPECT_THROW(DeviceInformation::FindAll("System.Devices.DeviceClass:=\"Printer\""), std::invalid_argument);
}

// The folder holds one battery, the variable says 3 and the control says 0, so each result shows
// which source was used.
TEST_F(PowerSupplyFolder, TheBatteryCountIsTheControlsThenTheEnvironmentsThenTheFolders) {
    Supply("BAT0", {{"type", "Battery"}});
    const auto selector = Battery::GetDeviceSelector();
    {
        EnvVar count(PowerSupplyClass::BatteryCountVariable, "3");
        EXPECT_EQ(DeviceInformation::FindAll(selector).size(), 3u);
        // Zero is a set value and wins over the variable; nullopt is what withdraws the control.
        PowerSupplyClass::SetBatteryCount(0);
        EXPECT_TRUE(DeviceInformation::FindAll(selector).empty());
        PowerSupplyClass::SetBatteryCount(std::nullopt);
    }
    EXPECT_EQ(DeviceInformation::FindAll(selector).size(), 1u);
    // A value that is no number is an error, not a reason to fall back to the folder. With the
    // async form the exception arrives through get().
    EnvVar bad(PowerSupplyClass::BatteryCountVariable, "two");
    EXPECT_THROW(DeviceInformation::FindAllAsync(selector).get(), std::invalid_argument);
}

// A machine that lists no mains or USB supply counts as adequately powered, even with a battery
// marked online. Once such supplies exist, at least one has to be online.
TEST_F(PowerSupplyFolder, MainsOrUsbOnlineIsAdequateNoneOnlineIsNotPresentNoSupplyIsAdequate) {
    EXPECT_EQ(PowerManager::PowerSupplyStatus(), PowerSupplyStatus::Adequate);  // no supply at all
    Supply("BAT0", {{"type", "Battery"}, {"online", "1"}});
    EXPECT_EQ(PowerManager::PowerSupplyStatus(), PowerSupplyStatus::Adequate);  // a battery is not a supply
    Supply("AC", {{"type", "Mains"}, {"online", "0"}});
    Supply("ucsi-source-psy-1", {{"type", "USB"}, {"online", "0"}});
    EXPECT_EQ(PowerManager::PowerSupplyStatus(), PowerSupplyStatus::NotPresent);
    // Switches the same USB supply to online while the mains stays off.
    Supply("ucsi-source-psy-1", {{"type", "USB"}, {"online", "1"}});
    EXPECT_EQ(PowerManager::PowerSupplyStatus(), PowerSupplyStatus::Adequate);
}

// The folder gives Adequate, the variable NotPresent and the control Inadequate, so each answer
// identifies its source. Withdrawing the control and leaving the block brings back the folder's
// answer.
TEST_F(PowerSupplyFolder, TheStatusIsTheControlsThenTheEnvironmentsThenTheFolders) {
    Supply("AC", {{"type", "Mains"}, {"online", "1"}});
    {
        EnvVar status(PowerSupplyClass::PowerSupplyVariable, "notpresent");
        EXPECT_EQ(PowerManager::PowerSupplyStatus(), PowerSupplyStatus::NotPresent);
        PowerSupplyClass::SetStatus(PowerSupplyStatus::Inadequate);
        EXPECT_EQ(PowerManager::PowerSupplyStatus(), PowerSupplyStatus::Inadequate);
        PowerSupplyClass::SetStatus(std::nullopt);
    }
    EXPECT_EQ(PowerManager::PowerSupplyStatus(), PowerSupplyStatus::Adequate);
    // An unknown word throws, although the folder could still give an answer.
    EnvVar bad(PowerSupplyClass::PowerSupplyVariable, "on");
    EXPECT_THROW(PowerManager::PowerSupplyStatus(), std::invalid_argument);
}

}  // namespace
