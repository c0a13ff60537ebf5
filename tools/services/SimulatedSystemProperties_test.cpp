// The system-properties SDK against the simulator's "SystemPropertiesService", as on a user's machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/HsaClientException.h"
#include "bridge/sdks/systemproperties/SystemPropertiesHelper.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "tools/ServiceSimulator.h"
#include "tools/services/SimulatedSystemProperties.h"

namespace {

using namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK;
using namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums;
using namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::JsonObjects;
using Velmo::Platform::Json;
using Velmo::Platform::ParseJson;
using Velmo::Tools::ServiceSimulator;
using Velmo::Tools::SimulatedSystemProperties;

// Holds one simulated machine for the length of a scope: started on construction, disconnected and
// stopped on destruction. The folder is declared before the simulator, so it exists before the
// simulator is built and is removed only after the simulator is gone.
class SimulatedMachine {
public:
    // Both arguments are pasted unescaped into the profile text, so the version must need no JSON
    // escaping and the service must itself be valid JSON. The default "{}" gives a service with an
    // empty profile.
    explicit SimulatedMachine(const std::string& version, const std::string& service = "{}")
        : simulator_(ParseJson(R"({"endpoints":{"QXSysInfoRpcEndpoint":{"serverInfo":{"Version":")" + version +
                               R"("}}},"services":{"SystemPropertiesService":)" + service + "}}")) {
        simulator_.Start();
    }
    // The SDK helper is called through static functions, so its connection does not end with this
    // object by itself. It is closed while the simulator still runs, and the next machine then
    // starts without a connection to this one.
    ~SimulatedMachine() {
        SystemPropertiesHelper::CloseRPCConnection();
        simulator_.Stop();
    }
    std::shared_ptr<SimulatedSystemProperties> Service() { return SimulatedSystemProperties::Of(simulator_.Host()); }
    // Reduces the host's command log to (command, message) pairs, in the log's order, so that
    // tests can compare them with plain matchers.
    std::vector<std::pair<std::uint32_t, std::string>> Sent() {
        std::vector<std::pair<std::uint32_t, std::string>> out;
        for (const auto& c : simulator_.Host().Commands()) out.emplace_back(c.Command, c.Message);
        return out;
    }

private:
    Velmo::Platform::NativeRpc::Testing::TempRpcFolder folder_;
    ServiceSimulator simulator_;
};

// Builds the same command for the same text on each call, so a registration and its later
// unregistration describe an identical target. The delay is a text, not a number, and appears
// quoted in the messages.
AppServiceNotificationCommand Wake(const std::string& command) {
    AppServiceNotificationCommand c;
    c.PackageFamilyName = Qx::Bridge::Testing::TestPackageFamilyName();
    c.AppServiceName = "Qx.Kaviro.MachineEventHandler";
    c.Payload = Json{{"command", command}};
    c.DelayDeliverySec = "120";
    return c;
}

TEST(SystemPropertiesSimulator, TheDelayReachesOlderServicesOnlyInRegistrations) {
    // The messages are compared as text, so the order of the members and the missing spaces matter
    // here, not just the values.
    const std::string registration =
        R"({"powerEventType":18,"eventAction":2,"commandParams":{"packageFamilyName":")" +
        Qx::Bridge::Testing::TestPackageFamilyName() +
        R"(","appServiceName":"Qx.Kaviro.MachineEventHandler","payload":{"command":"PBT_APMRESUMEAUTOMATIC"},"delayDeliverySec":"120"}})";
    std::string withoutDelay = registration;
    // The leading comma is erased together with the member, so what remains is still valid JSON.
    withoutDelay.erase(withoutDelay.find(R"(,"delayDeliverySec":"120")"),
                       std::string(R"(,"delayDeliverySec":"120")").size());
    for (const char* version : {"1.20.0.0", "1.21.0.0"}) {
        SCOPED_TRACE(version);
        SimulatedMachine machine(version);
        SystemPropertiesHelper::UnregisterPowerEvent(PowerEvent::PBT_APMRESUMEAUTOMATIC,
                                                     EventAction::AppServiceNotification_Action,
                                                     Wake("PBT_APMRESUMEAUTOMATIC"))
            .get();
        SystemPropertiesHelper::RegisterPowerEvent(PowerEvent::PBT_APMRESUMEAUTOMATIC,
                                                   EventAction::AppServiceNotification_Action,
                                                   Wake("PBT_APMRESUMEAUTOMATIC"))
            .get();
        const std::string& unregistration = std::string(version) == "1.20.0.0" ? withoutDelay : registration;
        using P = std::pair<std::uint32_t, std::string>;
        // Three messages come from two calls: the first 19 is the explicit unregistration, and
        // registering sends a 19 of its own before the 9.
        EXPECT_THAT(machine.Sent(),
                    ::testing::ElementsAre(P{19, unregistration}, P{19, unregistration}, P{9, registration}));
        auto registrations = machine.Service()->PowerRegistrations();
        ASSERT_EQ(registrations.size(), 1u);
        EXPECT_EQ(registrations[0].Parameters["delayDeliverySec"], "120");
    }
}

// Power and machine events replace an earlier registration of the same target, while package
// events refuse a repeat. The steps share one machine, so later checks depend on the registrations
// made before them.
TEST(SystemPropertiesSimulator, RegistrationsReplaceTheirTargetAndWakeTheirAppService) {
    SimulatedMachine machine("1.21");
    // Registering twice with the same target must leave one registration; the single wake-up and
    // the single subscription checked below both rest on this.
    for (int i = 0; i < 2; ++i)
        SystemPropertiesHelper::RegisterCorvelEvent.Run(
            CorvelEvent::SYSTEM_BOOTUP, CorvelEventAction::AppServiceNotification_Action, Wake("SYSTEM_BOOTUP"));
    SystemPropertiesHelper::RegisterPowerEvent.Run(PowerEvent::PBT_APMRESUMESUSPEND, EventAction::LaunchExe_Action,
                                                   LaunchCommand{"C:\\x.exe", std::nullopt});
    auto wakeUps = machine.Service()->CorvelEventOccurred(2);
    ASSERT_EQ(wakeUps.size(), 1u);
    EXPECT_EQ(wakeUps[0].AppServiceName, "Qx.Kaviro.MachineEventHandler");
    EXPECT_EQ(wakeUps[0].PackageFamilyName, Qx::Bridge::Testing::TestPackageFamilyName());
    // The text "120" of the command comes out as a duration of 120 seconds.
    EXPECT_EQ(wakeUps[0].Delay, std::chrono::seconds(120));
    // The payload arrives as JSON text inside the "message" string, not as a nested object, so a
    // receiver has to parse twice.
    EXPECT_EQ(wakeUps[0].Message, ParseJson(R"({"message":"{\"command\":\"SYSTEM_BOOTUP\"}"})"));
    EXPECT_TRUE(machine.Service()->PowerEventOccurred(7).empty()) << "a program launch wakes no app service";

    // Each list of subscriptions is itself a JSON text in an optional member, hence the
    // dereference and the second parse.
    auto subscriptions = SystemPropertiesHelper::GetSubscriptions().get();
    EXPECT_EQ(ParseJson(*subscriptions.corvel_events).size(), 1u);
    EXPECT_EQ(ParseJson(*subscriptions.power_events)[0]["commandParams"]["path"], "C:\\x.exe");

    // Passes the same event, action and command as the registration, after which raising event 2
    // again wakes nothing.
    SystemPropertiesHelper::UnregisterCorvelEvent.Run(
        CorvelEvent::SYSTEM_BOOTUP, CorvelEventAction::AppServiceNotification_Action, Wake("SYSTEM_BOOTUP"));
    EXPECT_TRUE(machine.Service()->CorvelEventOccurred(2).empty());
    // The get() inside the lambda waits for the call and rethrows its failure, so a refusal
    // surfaces where the lambda is called.
    auto registerPackage = [] {
        SystemPropertiesHelper::RegisterAppPackageEvent(PackageCatalogEvent::PackageUpdating_Event,
                                                        PackageCatalogEventAction::LaunchExe_Action, "P_pfn",
                                                        LaunchCommand{"C:\\u.exe", std::nullopt})
            .get();
    };
    registerPackage();
    // The first call must succeed outside the try block, so that only the repeated one can satisfy
    // the handler. If the repeat does not throw, ADD_FAILURE records it.
    try {
        registerPackage();
        ADD_FAILURE() << "a repeated package-catalogue registration is refused";
    } catch (const Qx::Bridge::Client::Exceptions::HsaClientException& e) {
        EXPECT_EQ(e.HResult(), SystemPropertiesServiceErrors::DuplicateAppPackageEventError);
        EXPECT_EQ(e.Message(), "The specified RegisterAppPackageEvent request is a duplicate");
    }
    // The refused repeat leaves the first registration in place.
    EXPECT_EQ(machine.Service()->AppPackageRegistrations().at(0).PackageFamilyName, "P_pfn");
}

// Covers three kinds of call on one machine: questions answered from the profile, flags that are
// set and then read back, and launches that the service records in order.
TEST(SystemPropertiesSimulator, QuestionsAreAnsweredFromTheProfileAndLaunchesRecorded) {
    // The profile's numbers come back as enum values: sMode 1 as Trial and startingPoint 3 as
    // SoftwareBundle. A member given as a "$status" object makes its question fail with that
    // status instead of answering.
    SimulatedMachine machine("1.21", R"({"sMode":1,"installedPackages":["Pkg_pfn"],"startingPoint":3,
                                          "sleepState":{"$status":536870914}})");
    EXPECT_EQ(SystemPropertiesHelper::GetSMode().get(), WindowsLockdownMode::Trial);
    EXPECT_TRUE(SystemPropertiesHelper::IsUwpInstalled("Pkg_pfn").get());
    EXPECT_FALSE(SystemPropertiesHelper::IsUwpInstalled("Other_pfn").get());
    // The order of these three lines matters: the flag for "k" is unset at first, is then set, and
    // the last read shows that the service kept it between calls.
    EXPECT_FALSE(SystemPropertiesHelper::GetSkipAutoLaunchFor("k").get());
    EXPECT_TRUE(SystemPropertiesHelper::SkipAutoLaunchFor("k").get());
    EXPECT_TRUE(SystemPropertiesHelper::GetSkipAutoLaunchFor("k").get());
    // The setter answers with a number, 0 here, whereas the getter answers with a bool.
    EXPECT_EQ(SystemPropertiesHelper::SetMcAfeeStubExecutedState(true).get(), 0);
    EXPECT_TRUE(SystemPropertiesHelper::GetMcAfeeStubExecutedState().get());
    // This and the next two calls are the three launches counted below, so their order fixes the
    // indexes used there.
    EXPECT_EQ(SystemPropertiesHelper::LaunchVelmoUwpIfNeeded().get(), VelmoStartingPoint::SoftwareBundle);
    EXPECT_TRUE(SystemPropertiesHelper::LaunchVelmoUwp("oobe_completed").get());
    EXPECT_TRUE(SystemPropertiesHelper::LaunchVelmoUwp().get());
    // The failure appears when the result is fetched, so get() belongs inside the macro.
    EXPECT_THROW(SystemPropertiesHelper::GetSleepState().get(), Qx::Bridge::Client::Exceptions::HsaClientException);
    auto launches = machine.Service()->LaunchRequests();
    ASSERT_EQ(launches.size(), 3u);
    // The command depends on the parameter: a launch with one goes out as 17, and a launch without
    // one as 11.
    EXPECT_EQ(launches[1].Command, 17u);
    EXPECT_EQ(launches[1].Parameter, "oobe_completed");
    EXPECT_EQ(launches[2].Command, 11u);
    auto sent = machine.Sent();
    // Contains is used because the log also holds the messages of the other calls in this test.
    // The parameter travels wrapped in a JSON object.
    EXPECT_THAT(sent,
                ::testing::Contains(std::pair<std::uint32_t, std::string>{17, R"({"parameter":"oobe_completed"})"}));
}

}  // namespace
