/*
 * Exercises the presence checks of CorvelGlobalHelper in two settings. Most tests inject
 * FakeDataAccess, whose identifiers, failures and enumeration count the test controls, so they can
 * tell an answer from the helper's cached list from one that enumerated again. The MachineProfile
 * tests instead write a JSON profile and let the real DataAccess read it, through the environment
 * variable or by an explicit path. In both, instance identifiers go in and a combination of
 * install flags comes out, and a failing enumeration surfaces when the future is read.
 */
#include "bridge/sdks/corvelglobal/CorvelGlobalHelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "testing/TestSupport.h"

namespace Qx::Bridge::SDKs::CorvelGlobalSdk {
namespace {

using Access::DeviceList;

// A device list the test sets, counting enumerations; it can be made to fail.
class FakeDataAccess : public Access::IDataAccess {
public:
    void SetIds(const std::vector<std::string>& ids) {
        // Taken here and in GetDevices, so a list is replaced as a whole and an enumeration on
        // another thread cannot see it half filled.
        std::lock_guard lock(mutex_);
        devices_.clear();
        // Every fake device is enabled and not the default one; the predicate checks in
        // ChecksAnyExpressionOrPredicate rely on these two values.
        for (const auto& id : ids) devices_.push_back(std::make_shared<Data::DeviceData>(id, false, true, "device"));
    }
    void FailNext(bool fail) { fail_ = fail; }
    int Enumerations() const { return enumerations_; }

    DeviceList GetDevices() override {
        // Counted before the failure check, so an enumeration that throws counts too: one failure
        // followed by one success gives 2.
        ++enumerations_;
        if (fail_) throw std::runtime_error("enumeration failed");
        std::lock_guard lock(mutex_);
        // Returns a copy made under the lock; a later SetIds leaves lists already handed out
        // unchanged, which is what lets the cache tests hold an outdated list.
        return devices_;
    }

private:
    std::mutex mutex_;
    DeviceList devices_;
    // Atomic, like the counter below, because the test thread sets or reads it while an
    // enumeration may run on another thread.
    std::atomic<bool> fail_ = false;
    std::atomic<int> enumerations_ = 0;
};

constexpr const char* Driver = R"(ACPI\QXIC000C\2&DABA3FF&0)";
constexpr const char* Services = R"(SWD\DRIVERENUM\{0a7b3c2e-0000-4000-8000-1}#CorvelSoftware&1&0)";
constexpr const char* Analytics = R"(SWD\DRIVERENUM\{5f1d0c9a-0000-4000-8000-2}#QXAnalyticsSoftware&2&0)";
// Matches none of the three components, yet contains DEV_A0F0, which the free-form pattern checks
// search for.
constexpr const char* Unrelated = R"(PCI\VEN_8086&DEV_A0F0&SUBSYS_00748086&REV_20\3&11583659&0&A3)";

struct Classification {
    const char* name;
    std::vector<std::string> ids;
    // The sum of the flag bits: 1 driver, 2 services, 4 analytics, so 6 means services and
    // analytics without the driver.
    std::int32_t expected;
};

TEST(CorvelGlobalHelper, ClassifiesDeviceListsByInstanceIdentifier) {
    const std::vector<Classification> cases = {
        {"empty machine", {}, 0},
        {"none of the three", {Unrelated, R"(ROOT\SYSTEM\0000)"}, 0},
        {"driver QXIC000C", {R"(ACPI\QXIC000C\0)"}, 1},
        {"driver QXIC0003", {R"(ACPI\QXIC0003\0)"}, 1},
        {"only C and 3 after QXIC000", {R"(ACPI\QXIC000D\0)", R"(ACPI\QXIC0004\0)"}, 0},
        {"patterns are case-sensitive", {R"(acpi\qxic000c\0)", R"(swd\driverenum\x#corvelsoftware)"}, 0},
        {"anchored at the start", {R"(ROOT\ACPI\QXIC000C)", R"(X\SWD\DRIVERENUM\CorvelSoftware)"}, 0},
        {"services need the driver enumerator prefix", {R"(SWD\OTHERENUM\CorvelSoftware)"}, 0},
        {"services right after the prefix", {R"(SWD\DRIVERENUM\CorvelSoftware)"}, 2},
        {"the tail on the prefix's line only", {"SWD\\DRIVERENUM\\x\nCorvelSoftware"}, 0},
        {"a line feed after the tail", {"SWD\\DRIVERENUM\\QXAnalyticsSoftware\nx"}, 4},
        {"the prefix alone", {R"(SWD\DRIVERENUM\)", R"(ACPI\QXIC000)"}, 0},
        {"driver and services", {Unrelated, Driver, Services}, 3},
        {"analytics alone", {Analytics}, 4},
        {"services and analytics", {Analytics, Services}, 6},
        {"all three", {Analytics, Unrelated, Services, Driver}, 7},
        {"all three, repeated", {Driver, Driver, Services, Analytics, Services}, 7},
    };
    // Every row is checked twice: first each component's pattern against its regular expression
    // for each identifier, then the helper's answers for the whole list. The line feed rows matter
    // for the first check, as a dot in the expression does not cross a line end.
    for (const auto& c : cases) {
        // Each pattern answers what the system's expression answers.
        for (const auto& component : ComponentPatterns)
            for (const auto& id : c.ids)
                EXPECT_EQ(component.Pattern.Matches(id),
                          std::regex_search(id, std::regex(std::string(component.Expression))))
                    << component.Field << " on " << id;
        // A new fake and helper for each row, so the count starts at zero and no list cached for
        // an earlier row is reused.
        auto access = std::make_shared<FakeDataAccess>();
        access->SetIds(c.ids);
        CorvelGlobalHelper helper(access);
        // Nothing is cached yet, so this call enumerates even though it asks for no refresh; the
        // three single checks below then reuse its list.
        EXPECT_EQ(static_cast<std::int32_t>(helper.GetCorvelInstallState(false).get()), c.expected) << c.name;
        auto flags = static_cast<CorvelInstallState>(c.expected);
        // The single checks must agree with the combined state. For an expected 6, 6 & 1 is 0, so
        // the driver is reported absent, while 6 & 2 and 6 & 4 are not zero.
        EXPECT_EQ(helper.IsCorvelDriverInstalled(false).get(),
                  (flags & CorvelInstallState::CorvelDriverInstalled) != CorvelInstallState::None)
            << c.name;
        EXPECT_EQ(helper.IsCorvelServicesInstalled(false).get(),
                  (flags & CorvelInstallState::CorvelServicesInstalled) != CorvelInstallState::None)
            << c.name;
        EXPECT_EQ(helper.IsQxAnalyticsServiceInstalled(false).get(),
                  (flags & CorvelInstallState::QxAnalyticsServiceInstalled) != CorvelInstallState::None)
            << c.name;
        EXPECT_EQ(access->Enumerations(), 1) << c.name << ": later calls answer from the cached list";
    }
}

TEST(CorvelGlobalHelper, AnswersFromItsCachedListUntilAskedToRefresh) {
    auto access = std::make_shared<FakeDataAccess>();
    access->SetIds({Unrelated});
    CorvelGlobalHelper helper(access);
    EXPECT_EQ(helper.GetCorvelInstallState(false).get(), CorvelInstallState::None);

    access->SetIds({Unrelated, Driver});  // installed in between
    // Still None, since the list cached before the driver appeared is the one consulted.
    EXPECT_EQ(helper.GetCorvelInstallState(false).get(), CorvelInstallState::None);
    EXPECT_FALSE(helper.IsCorvelDriverInstalled(false).get());
    EXPECT_EQ(access->Enumerations(), 1);

    EXPECT_EQ(helper.GetCorvelInstallState(true).get(), CorvelInstallState::CorvelDriverInstalled);
    EXPECT_EQ(access->Enumerations(), 2);
    // The refresh replaced the cached list, so a call without refresh now sees the driver and the
    // count stays at 2.
    EXPECT_TRUE(helper.IsCorvelDriverInstalled(false).get());
    EXPECT_EQ(access->Enumerations(), 2);
}

TEST(CorvelGlobalHelper, AFailedEnumerationFaultsTheCallAndKeepsTheCache) {
    auto access = std::make_shared<FakeDataAccess>();
    access->SetIds({Driver});
    CorvelGlobalHelper helper(access);

    access->FailNext(true);
    EXPECT_THROW(helper.GetCorvelInstallState(false).get(), std::runtime_error);
    access->FailNext(false);
    // Nothing was cached: the next call enumerates again.
    EXPECT_EQ(helper.GetCorvelInstallState(false).get(), CorvelInstallState::CorvelDriverInstalled);
    // One failed and one successful enumeration; a failure cached as an empty list would have left
    // the count at 1.
    EXPECT_EQ(access->Enumerations(), 2);

    // The new list is empty but the enumeration throws before reading it, so a true answer below
    // can come only from the list cached earlier.
    access->SetIds({});
    access->FailNext(true);
    EXPECT_THROW(helper.IsCorvelDriverInstalled(true).get(), std::runtime_error);
    access->FailNext(false);
    EXPECT_TRUE(helper.IsCorvelDriverInstalled(false).get()) << "the earlier list stays";
}

TEST(CorvelGlobalHelper, ChecksAnyExpressionOrPredicate) {
    auto access = std::make_shared<FakeDataAccess>();
    access->SetIds({Unrelated, Driver});
    CorvelGlobalHelper helper(access);
    EXPECT_FALSE(helper.IsDeviceInstalledById(std::regex("^USB\\\\"), false).get());
    // The expression is searched for anywhere in the identifier, not matched against the whole of
    // it.
    EXPECT_TRUE(helper.IsDeviceInstalledById(std::regex("DEV_A0F0"), false).get());
    EXPECT_TRUE(helper.IsDeviceInstalledById(IdentifierPattern{"PCI\\", "V", "DEV_A0F0"}, false).get());
    // The character after the prefix in Unrelated is V, so asking for D there fails, while the
    // check above with V succeeds.
    EXPECT_FALSE(helper.IsDeviceInstalledById(IdentifierPattern{"PCI\\", "D", ""}, false).get());
    EXPECT_TRUE(helper.IsDeviceInstalled([](const Data::IDeviceData& d) { return d.IsEnabled(); }, false).get());
    EXPECT_FALSE(helper.IsDeviceInstalled([](const Data::IDeviceData& d) { return d.IsDefault(); }, false).get());
    EXPECT_EQ(access->Enumerations(), 1);
}

TEST(CorvelGlobalHelper, ConcurrentCallsOnOneHelperAllAnswer) {
    auto access = std::make_shared<FakeDataAccess>();
    access->SetIds({Driver, Analytics});
    CorvelGlobalHelper helper(access);
    std::vector<std::future<CorvelInstallState>> calls;
    // Every third call, 11 of the 32, forces a refresh, so replacing the cached list overlaps with
    // reading it. The devices never change, so each call must give 1 | 4 whichever list it sees.
    for (int i = 0; i < 32; ++i) calls.push_back(helper.GetCorvelInstallState(i % 3 == 0));
    for (auto& c : calls)
        EXPECT_EQ(c.get(), CorvelInstallState::CorvelDriverInstalled | CorvelInstallState::QxAnalyticsServiceInstalled);
}

// ---- the machine's own device list ----

class MachineProfile : public ::testing::Test {
protected:
    Velmo::Testing::TempDir dir;
    std::string Write(const std::string& text) {
        auto path = (dir.Path() / "profile.json").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out. A second call overwrites the same file.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(MachineProfile, DevicesComeFromTheProfileTheEnvironmentNames) {
    // The second device leaves out its name and both flags, which must read as empty and false.
    auto path = Write(R"({"devices":[
        {"id":"ACPI\\QXIC0003\\0","name":"Companion driver","isDefault":false,"isEnabled":true},
        {"id":"SWD\\DRIVERENUM\\{1}#QXAnalyticsSoftware&1"}]})");
    Velmo::Testing::EnvVar env(Access::DataAccess::ProfileVariable, path);
    auto devices = Access::DataAccess().GetDevicesAsync().get();
    // Stops the test here on a wrong size, as the lines below index the list.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->Id(), R"(ACPI\QXIC0003\0)");
    EXPECT_EQ(devices[0]->Name(), "Companion driver");
    EXPECT_TRUE(devices[0]->IsEnabled());
    EXPECT_FALSE(devices[1]->IsEnabled());
    EXPECT_EQ(devices[1]->Name(), "");

    CorvelGlobalHelper helper;
    // The analytics device is not enabled but still counts: the state tells presence, not whether
    // a device is enabled.
    EXPECT_EQ(helper.GetCorvelInstallState(true).get(),
              CorvelInstallState::CorvelDriverInstalled | CorvelInstallState::QxAnalyticsServiceInstalled);
}

TEST_F(MachineProfile, AMegabyteIdentifierIsClassifiedLikeAnyOther) {
    const std::string filler(1 << 20, 'x');
    Velmo::Platform::Json devices = Velmo::Platform::Json::array();
    // Three identifiers of over 1,048,576 characters each. The first has the services and
    // analytics prefix but neither tail, so it adds no flag; the others add 4 and 1.
    for (const std::string& id : {R"(SWD\DRIVERENUM\)" + filler, R"(SWD\DRIVERENUM\)" + filler + "QXAnalyticsSoftware",
                                  R"(ACPI\QXIC0003)" + filler})
        devices.push_back({{"id", id}});
    Velmo::Testing::EnvVar env(Access::DataAccess::ProfileVariable,
                               Write(Velmo::Platform::Json{{"devices", devices}}.dump()));
    CorvelGlobalHelper helper;
    EXPECT_EQ(helper.GetCorvelInstallState(true).get(),
              CorvelInstallState::CorvelDriverInstalled | CorvelInstallState::QxAnalyticsServiceInstalled);
    EXPECT_FALSE(helper.IsCorvelServicesInstalled(false).get());
}

TEST_F(MachineProfile, NoProfileOrNoDevicesMeansNoDeviceNodes) {
    {
        Velmo::Testing::EnvVar env(Access::DataAccess::ProfileVariable, std::nullopt);
        // Having no profile is an ordinary state that gives an empty list, not an error.
        EXPECT_TRUE(Access::DataAccess().GetDevices().empty());
    }
    EXPECT_TRUE(Access::DataAccess(Write(R"({"registry":{}})")).GetDevices().empty());
}

TEST_F(MachineProfile, AnUnreadableOrMisshapenProfileFailsTheEnumeration) {
    // The first text is cut off and fails as JSON; the others parse but each breaks one shape rule
    // of DevicesOfProfile.
    const std::vector<std::string> bad = {
        "{\"devices\":[",
        "[]",
        R"({"devices":{}})",
        R"({"devices":["ACPI\\QXIC000C"]})",
        R"({"devices":[{"name":"no id"}]})",
        R"({"devices":[{"id":7}]})",
        R"({"devices":[{"id":"x","isEnabled":"yes"}]})",
    };
    for (const auto& text : bad) {
        Access::DataAccess access(Write(text));
        EXPECT_ANY_THROW(access.GetDevices()) << text;
    }
    // A path given explicitly must exist, unlike an environment that names no profile.
    EXPECT_THROW(Access::DataAccess((dir.Path() / "missing.json").string()).GetDevices(), std::runtime_error);
}

}  // namespace
}  // namespace Qx::Bridge::SDKs::CorvelGlobalSdk
