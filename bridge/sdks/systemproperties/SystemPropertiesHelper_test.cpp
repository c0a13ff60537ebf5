// The system-properties SDK against a ServiceHost over real sockets, through the process-wide client.
#include "bridge/sdks/systemproperties/SystemPropertiesHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/HsaClientException.h"
#include "bridge/testing/BridgeTestSupport.h"

namespace {

using namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK;
using namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums;
using namespace Qx::Bridge::Client::SDKs::SystemPropertiesSDK::JsonObjects;
using Qx::Bridge::Client::Exceptions::HsaClientException;
using Qx::Bridge::Testing::HostedServices;
using Qx::Bridge::Testing::LinesOf;
using Qx::Bridge::Testing::LogLine;
using Velmo::Platform::Json;
using Velmo::Platform::ParseJson;
using Velmo::Platform::NativeRpc::CommandRecord;
using Velmo::Platform::NativeRpc::ProgressSink;
using Velmo::Platform::NativeRpc::ServiceReply;

// The pointer exists so that the registration runs during static initialization, because
// GoogleTest wants environments added before RUN_ALL_TESTS. GoogleTest owns the object and deletes
// it, so nothing here may do so.
const auto* const kIdentity = ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

// Turns a status written in hexadecimal into the signed type that HResult() is compared with,
// keeping its bits: 0x60000002 becomes 1610612738.
constexpr std::int32_t S(std::uint32_t v) { return static_cast<std::int32_t>(v); }
// The host serves this endpoint and one test fetches the shared client by it, so it has to be the
// endpoint the SDK itself connects to.
constexpr const char* kSysInfo = "QXSysInfoRpcEndpoint";

// Runs f and returns a copy of the HsaClientException it throws, so that a test can check several
// properties of it. If f throws another standard exception or nothing, the test is marked failed
// and a placeholder is returned, which lets the caller's remaining checks run.
template <class F>
HsaClientException FailureOf(F&& f) {
    try {
        f();
    } catch (const HsaClientException& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not an HsaClientException: " << e.what();
        return HsaClientException("other");
    }
    ADD_FAILURE() << "no exception";
    return HsaClientException("none");
}

// Builds a complete notification command with both a payload and a delay. The delay matters most:
// it is the member that unregistrations leave out for older services.
AppServiceNotificationCommand Wake(std::string command, std::string delay) {
    AppServiceNotificationCommand c;
    c.PackageFamilyName = "Velmo.Tests_pfn";
    c.AppServiceName = "Qx.Kaviro.MachineEventHandler";
    c.Payload = Json{{"command", std::move(command)}};
    c.DelayDeliverySec = std::move(delay);
    return c;
}

// A host whose system-properties commands answer status 0 with an empty result, on a service that
// reports the given server information.
class Service {
public:
    // Presets the five registration commands (7, 9, 14, 15 and 19), so a test scripts only the
    // replies it cares about. The server information is fixed here because the client learns the
    // version from it when it connects.
    explicit Service(std::string serverInfo = R"({"Version":"1.21.0.0"})") : svc_({kSysInfo}, std::move(serverInfo)) {
        for (std::uint32_t id : {7u, 9u, 14u, 15u, 19u})
            svc_->On("SystemPropertiesService", id, [](const std::string&, const ProgressSink&) {
                return ServiceReply{0, R"({"result":{}})"};
            });
    }
    // Sets the whole reply of one command, replacing a preset one. The lambda copies status and
    // reply, since it runs long after this call has returned. Without a reply text only the status
    // is answered.
    void Answer(std::uint32_t id, std::int32_t status, std::optional<std::string> reply = std::nullopt) {
        svc_->On("SystemPropertiesService", id, [=](const std::string&, const ProgressSink&) {
            return ServiceReply{status, reply};
        });
    }
    // Wraps the text as the "result" member without checking it, so a test can also pass something
    // that is no object: "true" becomes {"result":true}.
    void Result(std::uint32_t id, const std::string& result) { Answer(id, 0, R"({"result":)" + result + "}"); }
    // Until this runs, connecting to the endpoint fails, which the tests of failed opens rely on.
    // The other tests script their replies first and then start the host.
    Service& Start() {
        svc_->Start();
        return *this;
    }
    std::vector<CommandRecord> Commands() { return svc_->Commands(); }
    // The message texts in the order of the recorded commands, for comparing a whole exchange at
    // once.
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& c : svc_->Commands()) out.push_back(c.Message);
        return out;
    }
    HostedServices& Hosted() { return svc_; }

private:
    HostedServices svc_;
};

// Pins three rules together: an unregistration is sent twice, it loses "delayDeliverySec" when the
// service is older than 1.21, and a registration keeps the delay whatever the version.
TEST(SystemPropertiesRegistration, UnregistrationsDropTheDelayOnlyForServicesOlderThan121) {
    const std::string withDelay =
        R"({"powerEventType":7,"eventAction":2,"commandParams":{"packageFamilyName":"Velmo.Tests_pfn",)"
        R"("appServiceName":"Qx.Kaviro.MachineEventHandler","payload":{"command":"PBT_APMRESUMESUSPEND"},)"
        R"("delayDeliverySec":"120"}})";
    const std::string withoutDelay =
        R"({"powerEventType":7,"eventAction":2,"commandParams":{"packageFamilyName":"Velmo.Tests_pfn",)"
        R"("appServiceName":"Qx.Kaviro.MachineEventHandler","payload":{"command":"PBT_APMRESUMESUSPEND"}}})";
    struct Case {
        const char* serverInfo;
        bool keeps;
    } cases[] = {{R"({"Version":"1.21"})", true},      {R"({"Version":"1.21.0.0"})", true},
                 {R"({"Version":"2.0"})", true},       {R"({"Version":"1.22","Build":5})", true},
                 {R"({"Version":"1.20.9.9"})", false}, {R"({"Version":"0.9"})", false},
                 {R"({"Version":"0.99"})", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverInfo);
        // Each round needs its own host, because the server information is fixed at construction.
        Service svc(c.serverInfo);
        svc.Start();
        // This call takes the future form and the registration below the synchronous one. Waiting
        // with get() before going on keeps the order of the recorded messages certain.
        SystemPropertiesHelper::UnregisterPowerEvent(PowerEvent::PBT_APMRESUMESUSPEND,
                                                     EventAction::AppServiceNotification_Action,
                                                     Wake("PBT_APMRESUMESUSPEND", "120"))
            .get();
        SystemPropertiesHelper::RegisterPowerEvent.Run(PowerEvent::PBT_APMRESUMESUSPEND,
                                                       EventAction::AppServiceNotification_Action,
                                                       Wake("PBT_APMRESUMESUSPEND", "120"));
        const std::string& unregister = c.keeps ? withDelay : withoutDelay;
        // Two operations give three messages: the unregistration twice with identical text, then
        // the registration, which has its delay in every round.
        EXPECT_THAT(svc.Messages(), ::testing::ElementsAre(unregister, unregister, withDelay));
        auto commands = svc.Commands();
        // Stops the test here if the count is wrong, since the lines below index into the list.
        ASSERT_EQ(commands.size(), 3u);
        EXPECT_EQ(commands[0].Command, 19u);
        EXPECT_EQ(commands[1].Command, 19u);
        EXPECT_EQ(commands[2].Command, 9u);
    }
}

TEST(SystemPropertiesRegistration, CompanionEventsFollowTheSameRules) {
    // 1.20 is below the limit, so the delay has to vanish from the unregistration, just as it does
    // for power events.
    Service svc(R"({"Version":"1.20"})");
    svc.Start();
    SystemPropertiesHelper::UnregisterCorvelEvent.Run(
        CorvelEvent::SYSTEM_BOOTUP, CorvelEventAction::AppServiceNotification_Action, Wake("SYSTEM_BOOTUP", "120"));
    SystemPropertiesHelper::RegisterCorvelEvent(
        CorvelEvent::SYSTEM_BOOTUP, CorvelEventAction::AppServiceNotification_Action, Wake("SYSTEM_BOOTUP", "120"))
        .get();
    // Deliberately left open at the end: the unregistration closes it with two braces at once,
    // while the registration first appends the delay and then closes it.
    const std::string params =
        R"("commandParams":{"packageFamilyName":"Velmo.Tests_pfn","appServiceName":"Qx.Kaviro.MachineEventHandler",)"
        R"("payload":{"command":"SYSTEM_BOOTUP"})";
    const std::string unregister = R"({"corvelEventType":2,"corvelEventAction":2,)" + params + "}}";
    EXPECT_THAT(svc.Messages(), ::testing::ElementsAre(unregister, unregister,
                                                       R"({"corvelEventType":2,"corvelEventAction":2,)" + params +
                                                           R"(,"delayDeliverySec":"120"}})"));
    // Commands 0 and 1 are the two sends of the unregistration (15), so the registration (14) is
    // found at index 2.
    EXPECT_EQ(svc.Commands()[0].Command, 15u);
    EXPECT_EQ(svc.Commands()[2].Command, 14u);
}

// A command parameter is sent only if its kind fits the action; otherwise null goes out in its
// place. The cases pair actions and parameters that fit, that do not fit, and one with the invalid
// action, where nothing is narrowed.
TEST(SystemPropertiesRegistration, ParametersAreNarrowedToTheirActionAndOtherwiseSentAsWritten) {
    // An old version is chosen so that the unregistrations below take the path that removes the
    // delay, here with no delay to remove.
    Service svc(R"({"Version":"1.0"})");
    svc.Start();
    // The arguments are absent and appear in the messages as an explicit null, not as a missing
    // member.
    LaunchCommand launch{"C:\\Program Files\\x.exe", std::nullopt};
    // Action 2 with a LaunchCommand: null; a new notification's delay: "0"; action 0: unchanged. The
    // unregistrations of an old service with nothing to remove go out exactly as written.
    SystemPropertiesHelper::RegisterPowerEvent.Run(PowerEvent::PBT_APMSUSPEND,
                                                   EventAction::AppServiceNotification_Action, launch);
    // Program start and LaunchCommand belong together, so the parameter survives and both sends
    // carry it in full.
    SystemPropertiesHelper::UnregisterPowerEvent.Run(PowerEvent::PBT_APMSUSPEND, EventAction::LaunchExe_Action, launch);
    // Program start with a notification command does not fit, so both sends carry null. The event
    // number 3847 in the messages is 0xF07.
    SystemPropertiesHelper::UnregisterPowerEvent.Run(PowerEvent::PBT_MODERN_WAKEUP, EventAction::LaunchExe_Action,
                                                     AppServiceNotificationCommand{});
    // Action and parameter fit, so the untouched command is sent whole: its unset members as null
    // and its delay as "0".
    SystemPropertiesHelper::RegisterCorvelEvent.Run(CorvelEvent::SWITCH_10S_TO_10,
                                                    CorvelEventAction::AppServiceNotification_Action,
                                                    AppServiceNotificationCommand{});
    // Free JSON under action 0 passes through unchanged, with its own delay of "5" and the unknown
    // member x. The event 0x8013 is written as 32787.
    SystemPropertiesHelper::RegisterPowerEvent.Run(PowerEvent::PBT_POWERSETTINGCHANGE, EventAction::Invalid_Action,
                                                   Json{{"delayDeliverySec", "5"}, {"x", 1}});
    SystemPropertiesHelper::RegisterAppPackageEvent.Run(PackageCatalogEvent::PackageUpdating_Event,
                                                        PackageCatalogEventAction::LaunchExe_Action, "Pkg_pfn", launch);
    // The absent family name becomes null, and so does the notification command, because a package
    // event only knows the action of starting a program.
    SystemPropertiesHelper::RegisterAppPackageEvent.Run(PackageCatalogEvent::PackageInstalling_Event,
                                                        PackageCatalogEventAction::LaunchExe_Action, std::nullopt,
                                                        AppServiceNotificationCommand{});
    // Seven operations give nine messages, because each of the two unregistrations is sent twice.
    EXPECT_THAT(
        svc.Messages(),
        ::testing::ElementsAre(
            R"({"powerEventType":4,"eventAction":2,"commandParams":null})",
            R"({"powerEventType":4,"eventAction":1,"commandParams":{"path":"C:\\Program Files\\x.exe","arguments":null}})",
            R"({"powerEventType":4,"eventAction":1,"commandParams":{"path":"C:\\Program Files\\x.exe","arguments":null}})",
            R"({"powerEventType":3847,"eventAction":1,"commandParams":null})",
            R"({"powerEventType":3847,"eventAction":1,"commandParams":null})",
            R"({"corvelEventType":1,"corvelEventAction":2,"commandParams":{"packageFamilyName":null,"appServiceName":null,"payload":null,"delayDeliverySec":"0"}})",
            R"({"powerEventType":32787,"eventAction":0,"commandParams":{"delayDeliverySec":"5","x":1}})",
            R"({"catalogEvent":6,"catalogAction":1,"packageFamilyName":"Pkg_pfn","catalogActionParams":{"path":"C:\\Program Files\\x.exe","arguments":null}})",
            R"({"catalogEvent":2,"catalogAction":1,"packageFamilyName":null,"catalogActionParams":null})"));
    // Index 7 is the first package registration: five messages of the power calls and the two
    // before it add up to the entries 0 to 6.
    EXPECT_EQ(svc.Commands()[7].Command, 7u);
}

// An unregistration must know the version to decide about the delay. Without one it throws before
// sending anything, in the future form as well as in Run, and even when its parameter holds no
// delay at all.
TEST(SystemPropertiesRegistration, WithoutAServiceVersionAnUnregistrationFailsAndSendsNothing) {
    // No server information at all (the client keeps what it had: here none), one without "Version", and
    // one that does not parse.
    for (const char* info : {"", "{}", "1.21"}) {
        SCOPED_TRACE(info);
        Service svc(info);
        svc.Start();
        // The client for an endpoint is shared by the whole process and may still hold the version
        // an earlier test's host reported. Clearing it here keeps that value from standing in for
        // the one this host does not give.
        Qx::Bridge::Client::RpcClient::GetClientForEndpoint(kSysInfo)->SetRpcServerInfo(
            Qx::Bridge::Client::ServerInfo{});
        // This opens the connection and succeeds, so the failures below come from the absent
        // version and not from a failed open.
        EXPECT_EQ(SystemPropertiesHelper::GetVersion(), std::nullopt);
        auto e = FailureOf([] {
            SystemPropertiesHelper::UnregisterPowerEvent(PowerEvent::PBT_APMRESUMEAUTOMATIC,
                                                         EventAction::AppServiceNotification_Action,
                                                         Wake("PBT_APMRESUMEAUTOMATIC", "120"))
                .get();
        });
        EXPECT_EQ(e.Message(), "The service did not report its version.");
        EXPECT_THROW(SystemPropertiesHelper::UnregisterCorvelEvent.Run(
                         CorvelEvent::SYSTEM_BOOTUP, CorvelEventAction::AppServiceNotification_Action, LaunchCommand{}),
                     HsaClientException);
        // A registration does not need the version.
        SystemPropertiesHelper::RegisterPowerEvent.Run(PowerEvent::PBT_APMRESUMEAUTOMATIC,
                                                       EventAction::AppServiceNotification_Action, LaunchCommand{});
        auto commands = svc.Commands();
        // Only the registration reached the host, which shows that both unregistrations stopped
        // before their first send.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].Command, 9u);
    }
}

TEST(SystemPropertiesRegistration, FailedOpensAndCommandsCarryTheirStatus) {
    // The session has to be listening before the first operation, or the lines checked at the end
    // would be incomplete.
    Velmo::Platform::Etw::TraceSession session;
    session.EnableProvider("Qx-Bridge-SystemInformation");
    {
        Service down;  // never started
        auto e = FailureOf([] {
            SystemPropertiesHelper::RegisterPowerEvent(PowerEvent::PBT_APMSUSPEND, EventAction::Invalid_Action,
                                                       CommandParameter{})
                .get();
        });
        // 1722 is the Windows error RPC_S_SERVER_UNAVAILABLE; the status of the failed open
        // becomes the code of the exception.
        EXPECT_EQ(e.HResult(), 1722);
        EXPECT_EQ(e.Message(), "Unable to connect to Server");
        // GetVersion opens the connection itself and so fails with the same status instead of
        // returning an absent version.
        EXPECT_EQ(FailureOf([] { SystemPropertiesHelper::GetVersion(); }).HResult(), 1722);
        EXPECT_TRUE(down.Commands().empty());
    }
    Service svc;
    // The three statuses take their texts from different places: 0x20000008 is ServiceError(8)
    // from this SDK's table, 0x60000002 gets the connection text, and a plain 5 gets the general
    // system-error text.
    svc.Answer(9, SystemPropertiesServiceErrors::FailedToPersistRequestError);
    svc.Answer(19, S(0x60000002));
    svc.Answer(15, 5);
    svc.Start();
    struct Case {
        std::function<void()> op;
        std::int32_t status;
        const char* text;
    } cases[] = {
        {[] {
             SystemPropertiesHelper::RegisterPowerEvent.Run(PowerEvent::PBT_APMSUSPEND, EventAction::Invalid_Action,
                                                            CommandParameter{});
         },
         S(0x20000008), "Failed to persist request"},
        {[] {
             SystemPropertiesHelper::UnregisterPowerEvent.Run(PowerEvent::PBT_APMSUSPEND, EventAction::Invalid_Action,
                                                              CommandParameter{});
         },
         S(0x60000002), "Unable to connect to Server"},
        {[] {
             SystemPropertiesHelper::UnregisterCorvelEvent(CorvelEvent::SYSTEM_BOOTUP,
                                                           CorvelEventAction::Invalid_Action, CommandParameter{})
                 .get();
         },
         5, "System Error: Refer to MSDN"},
    };
    for (const auto& c : cases) {
        auto e = FailureOf(c.op);
        EXPECT_EQ(e.HResult(), c.status);
        EXPECT_EQ(e.Message(), c.text);
    }
    // Three operations and three commands: had the failing unregistrations gone on to their second
    // send, there would be five.
    EXPECT_EQ(svc.Commands().size(), 3u) << "a failed unregistration is not sent a second time";
    // Only the client's own lines: the registrations log nothing.
    for (const auto& line : LinesOf(session, "Qx-Bridge-SystemInformation"))
        EXPECT_NE(line.message.rfind("UtilHelper.", 0), 0u) << line.message;
}

// Each reply is scripted under the id its question should use, and the recorded commands are
// compared at the end, so a row wired to the wrong id or the wrong member shows up here.
TEST(SystemPropertiesQueries, EachQuestionIsOneCommandAndReadsOneMemberOfItsResult) {
    Service svc;
    svc.Result(0, R"({"sMode":2})");
    svc.Result(2, R"({"registrationState":99})");
    svc.Result(3, R"({"setOperationOkay":true})");
    // Booleans are read leniently: the text "True" here and the number 1 for "skip" below both
    // count as true.
    svc.Result(4, R"({"hasBeenInSMode":"True"})");
    svc.Result(5, R"({"skip":1})");
    svc.Result(6, R"({"installed":true,"other":[1]})");
    svc.Result(8, R"({"copied":true})");
    svc.Result(10, R"({"startingPoint":2})");
    svc.Result(11, R"({"launched":true})");
    svc.Result(12, R"({"launched":true})");
    svc.Result(13, R"({"result":-3})");
    svc.Result(17, R"({"launched":true})");
    svc.Result(20, R"({"corvel_events":"2:AppService","power_events":"7,18"})");
    // The largest 32-bit unsigned value; a signed reading of the member would not return it
    // intact.
    svc.Result(21, R"({"sleepState":4294967295})");
    svc.Start();

    EXPECT_EQ(SystemPropertiesHelper::GetSMode().get(), WindowsLockdownMode::Locked);
    EXPECT_EQ(SystemPropertiesHelper::GetRegistrationStateAsync().get(), RegistrationState::Unknown);
    EXPECT_TRUE(SystemPropertiesHelper::SkipAutoLaunchFor("k1").get());
    EXPECT_TRUE(SystemPropertiesHelper::GetHasBeenInSMode().get());
    EXPECT_TRUE(SystemPropertiesHelper::GetSkipAutoLaunchFor("k2").get());
    EXPECT_TRUE(SystemPropertiesHelper::IsUwpInstalled("Pkg_pfn").get());
    EXPECT_TRUE(SystemPropertiesHelper::CopyRegistrationSubset().get());
    EXPECT_EQ(SystemPropertiesHelper::LaunchVelmoUwpIfNeeded().get(), VelmoStartingPoint::Registration);
    EXPECT_TRUE(SystemPropertiesHelper::LaunchVelmoUwp().get());
    EXPECT_TRUE(SystemPropertiesHelper::GetMcAfeeStubExecutedState().get());
    // A negative result code is an ordinary answer and is returned; only a failing status of the
    // command itself raises an exception.
    EXPECT_EQ(SystemPropertiesHelper::SetMcAfeeStubExecutedState(true).get(), -3);
    // An empty parameter is still a parameter: this sends command 17 with "parameter":"", where
    // the call without arguments above sent command 11.
    EXPECT_TRUE(SystemPropertiesHelper::LaunchVelmoUwp("").get());
    auto subscriptions = SystemPropertiesHelper::GetSubscriptions().get();
    EXPECT_EQ(subscriptions.corvel_events, "2:AppService");
    EXPECT_EQ(subscriptions.power_events, "7,18");
    EXPECT_EQ(SystemPropertiesHelper::GetSleepState.Run(), 4294967295u);

    std::vector<std::pair<std::uint32_t, std::string>> sent;
    for (const auto& c : svc.Commands()) {
        EXPECT_EQ(c.Module, "SystemPropertiesService");
        sent.emplace_back(c.Command, c.Message);
    }
    using P = std::pair<std::uint32_t, std::string>;
    // Questions without parameters send "{}" as their message, never an empty text. The order is
    // that of the calls above, since each one waits for its answer before the next begins.
    EXPECT_THAT(sent, ::testing::ElementsAre(
                          P{0, "{}"}, P{2, "{}"}, P{3, R"({"keyName":"k1"})"}, P{4, "{}"}, P{5, R"({"keyName":"k2"})"},
                          P{6, R"({"packageFamilyName":"Pkg_pfn"})"}, P{8, "{}"}, P{10, "{}"}, P{11, "{}"}, P{12, "{}"},
                          P{13, R"({"launched":true})"}, P{17, R"({"parameter":""})"}, P{20, "{}"}, P{21, "{}"}));
}

// Reading is tolerant in two ways: a member that is missing or null leaves the default, and an
// enumeration takes a number it has no name for. Callers that switch on these values therefore
// need a branch for unknown ones.
TEST(SystemPropertiesQueries, MissingMembersGiveDefaultsAndNumbersOutsideTheEnumerationStay) {
    Service svc;
    // WindowsLockdownMode names 0 to 3 and RegistrationState has no 5, so both numbers have to
    // come through the conversion unchanged.
    svc.Result(0, R"({"sMode":7})");
    svc.Result(2, R"({"registrationState":5})");
    // With no "startingPoint" the answer is None, the enumeration's zero; the null "launched"
    // below likewise reads as false.
    svc.Result(10, "{}");
    svc.Result(11, R"({"launched":null})");
    svc.Start();
    EXPECT_EQ(static_cast<int>(SystemPropertiesHelper::GetSMode().get()), 7);
    EXPECT_EQ(static_cast<int>(SystemPropertiesHelper::GetRegistrationStateAsync().get()), 5);
    EXPECT_EQ(SystemPropertiesHelper::LaunchVelmoUwpIfNeeded().get(), VelmoStartingPoint::None);
    EXPECT_FALSE(SystemPropertiesHelper::LaunchVelmoUwp().get());
}

// Failures of reading carry the default code and the reader's own message, while a status from the
// service keeps its code and takes the table's text. The cases run through both kinds.
TEST(SystemPropertiesQueries, AResultThatIsNoReadableObjectFailsTheQuestion) {
    Velmo::Platform::Etw::TraceSession session;
    session.EnableProvider("Qx-Bridge-SystemInformation");
    Service svc;
    svc.Answer(6, 0, R"({"status":1})");        // no "result": the operation's own reading fails
    svc.Result(8, "true");                      // not an object: the runner's reader fails
    svc.Result(11, R"({"launched":"maybe"})");  // a member that does not convert
    // An object stands where a text is expected, so this record's conversion fails although the
    // result itself is a readable object.
    svc.Result(20, R"({"power_events":{"a":1}})");
    svc.Answer(21, SystemPropertiesServiceErrors::InternalError);
    svc.Start();
    struct Case {
        std::function<void()> op;
        std::int32_t status;
        const char* text;
    } cases[] = {
        {[] { SystemPropertiesHelper::IsUwpInstalled("p").get(); }, HsaClientException::DefaultHResult,
         "A JSON null cannot be converted to a record."},
        {[] { SystemPropertiesHelper::CopyRegistrationSubset().get(); }, HsaClientException::DefaultHResult,
         "unable to deserialize result object"},
        {[] { SystemPropertiesHelper::LaunchVelmoUwp.Run(); }, HsaClientException::DefaultHResult,
         "A JSON string cannot be converted to Boolean."},
        {[] { SystemPropertiesHelper::GetSubscriptions().get(); }, HsaClientException::DefaultHResult,
         "A JSON object cannot be converted to String."},
        {[] { SystemPropertiesHelper::GetSleepState().get(); }, S(0x20000002), "internal service error"},
    };
    for (const auto& c : cases) {
        auto e = FailureOf(c.op);
        EXPECT_EQ(e.HResult(), c.status) << c.text;
        EXPECT_EQ(e.Message(), c.text);
    }
    // The name in a line tells who failed: the operation's own reading logs under the name given
    // to its row, the runner's reader under RunCustomCapabilityCommandAsync. The match is a
    // superset because the client may write further lines to the same provider.
    EXPECT_THAT(LinesOf(session, "Qx-Bridge-SystemInformation"),
                ::testing::IsSupersetOf({
                    LogLine{"Warn", "UtilHelper.IsUwpInstalled - A JSON null cannot be converted to a record."},
                    LogLine{"Warn", "UtilHelper.RunCustomCapabilityCommandAsync - unable to deserialize result object"},
                    LogLine{"Warn", "UtilHelper.LaunchVelmoUwp - A JSON string cannot be converted to Boolean."},
                    LogLine{"Warn", "UtilHelper.GetSubscriptions - A JSON object cannot be converted to String."},
                }));
}

// SetMcAfeeStubExecutedState is the row built with the extra true, which makes it open the
// connection itself before the command runs. A failed open therefore reaches the caller without
// the runner's Error line.
TEST(SystemPropertiesQueries, SettingTheStubStateOpensFirstAndFailsUnlogged) {
    Velmo::Platform::Etw::TraceSession session;
    session.EnableProvider("Qx-Bridge-SystemInformation");
    Service down;
    auto set = SystemPropertiesHelper::SetMcAfeeStubExecutedState(false);
    // Waiting zero seconds only asks for the state: the open failed on the calling thread, so the
    // future must already hold the exception when the call returns.
    ASSERT_EQ(set.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    // A future gives up its content once, so get() is called a single time and the checks use the
    // returned copy.
    auto e = FailureOf([&] { set.get(); });
    EXPECT_EQ(e.HResult(), 1722);
    EXPECT_EQ(e.Message(), "Unable to connect to Server");
    auto lines = LinesOf(session, "Qx-Bridge-SystemInformation");
    // Only lines of level "Error" are ruled out; others may be present.
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::Field(&LogLine::level, "Error"))));
    // Any other question logs the runner's failed open.
    FailureOf([] { SystemPropertiesHelper::GetSMode().get(); });
    // The contrast to the check above: GetSMode leaves the open to the runner, which logs its
    // failure as an Error line with nothing after the dash.
    EXPECT_THAT(LinesOf(session, "Qx-Bridge-SystemInformation"),
                ::testing::Contains(LogLine{"Error", "UtilHelper.RunCustomCapabilityCommandAsync - "}));
}

}  // namespace
