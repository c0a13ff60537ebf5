// The simulated WMI service: its answers on plain requests, then the WMI SDK and BIOS event listening
// against it over sockets.
#include "tools/services/WmiService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "bridge/sdks/wmi/WMIHelper.h"
#include "tools/services/ServiceTestSupport.h"

namespace Velmo::Tools::Services {
namespace {

using namespace Testing;
using namespace Qx::Bridge::Client::SDKs::WMISDK;
using Enums::BiosWmiEventNotificationResult;
using Enums::WMIServiceErrors;
using Qx::Bridge::Client::SDKs::Bytes;
using ::testing::ElementsAre;
using Wmi = WMIHelper;

// Two processors tell a first-match read from a read of all. Statuses appear both as hexadecimal
// text and as a number, and "AssetTag" has no "PossibleValues", so it takes any text.
const Json kData = ParseJson(R"({
    "namespaces": {
        "ROOT\\CIMV2": {
            "Win32_BaseBoard": [{"Manufacturer": "QX", "Product": "21HM"}],
            "Win32_Processor": [{"DeviceID": "CPU0", "Cores": 8}, {"DeviceID": "CPU1", "Cores": 4}],
            "Win32_Failing": {"$status": "0x20000002"}
        },
        "ROOT\\QX\\InstrumentedBIOS": {
            "QXBIOS_BIOSEnumeration": [
                {"Name": "WakeOnLAN", "CurrentSetting": "Disable", "PossibleValues": ["Disable", "Enable"]},
                {"Name": "BootMode", "CurrentSetting": "UEFI", "PossibleValues": ["UEFI", "Legacy"]}],
            "QXBIOS_BIOSString": [{"Name": "AssetTag", "CurrentSetting": ""}]
        }
    },
    "biosCommands": [{"command": 1, "commandType": 2, "returnCode": 0, "returnData": "AQIDBA=="},
                     {"command": 9, "commandType": 9, "returnCode": {"$status": 536870940}}],
    "biosEvents": [{"eventId": 24, "eventData": 1}]
})");

const char* const Bios = "ROOT\\QX\\InstrumentedBIOS";

// Calls the service directly, with no host and no sockets, and drops any progress text.
NativeRpc::ServiceReply Ask(WmiService& service, std::uint32_t command, const Json& request) {
    return service.Handle(command, request.dump(), [](std::string_view) {});
}
// A failed status is recorded without ending the test; a reply without content yields null, so the
// caller's own comparison fails as well.
Json ResultOf(const NativeRpc::ServiceReply& reply) {
    EXPECT_EQ(reply.Status, 0);
    return reply.Reply ? ParseJson(*reply.Reply)["result"] : Json();
}

TEST(WmiServiceRules, BiosCommandsAnswerFromTheTableAtTheSizeAskedFor) {
    WmiService service(kData);
    // Leaves the three values the cases vary as parameters; command 1 with type 2 is the entry in
    // the table.
    auto request = [](Json input, std::int32_t inputSize, std::int32_t returnSize) {
        return Json{{"command", 1},
                    {"commandType", 2},
                    {"inputDataSize", inputSize},
                    {"inputData", input},
                    {"returnDataSize", returnSize}};
    };
    // The stored data is exactly 4 bytes long, so at size 4 it comes back unchanged.
    EXPECT_EQ(ResultOf(Ask(service, 2, request(nullptr, 0, 4))),
              ParseJson(R"({"returnCode":0,"returnData":"AQIDBA=="})"));
    // "AAA=" is 2 bytes, as declared. The 4 stored bytes are filled up with 124 zeros to reach
    // 128; the explicit length and the separate zero string keep the zeros from ending the text
    // early.
    EXPECT_EQ(ResultOf(Ask(service, 2, request("AAA=", 2, 128)))["returnData"],
              ::Velmo::Platform::Base64Encode(std::string("\x01\x02\x03\x04", 4) + std::string(124, '\0')));
    EXPECT_EQ(ResultOf(Ask(service, 2, request(nullptr, 0, 0)))["returnData"], "");
    Json unknown = request(nullptr, 0, 4);
    // Command 5 is not in the table and the data has no "bios" section, so the fallback code 1 is
    // left.
    unknown["command"] = 5;
    EXPECT_EQ(ResultOf(Ask(service, 2, unknown))["returnCode"], 1);

    struct Case {
        Json request;
        std::int32_t status;
    };
    // Each of these requests lacks one member and is valid otherwise, so the status can come from
    // that member alone.
    Json noCommand = request(nullptr, 0, 4);
    noCommand.erase("command");
    Json noType = request(nullptr, 0, 4);
    noType.erase("commandType");
    Json noInputSize = request(nullptr, 0, 4);
    noInputSize.erase("inputDataSize");
    Json noReturnSize = request(nullptr, 0, 4);
    noReturnSize.erase("returnDataSize");
    // "AAA=" with size 3 decodes but has the wrong length, while "***" is not Base64 at all; both
    // end in the same status. 2048 is not among the accepted sizes.
    const Case cases[] = {
        {noCommand, WMIServiceErrors::CommandNullError},
        {noType, WMIServiceErrors::CommandTypeNullError},
        {noInputSize, WMIServiceErrors::InputDataSizeNullError},
        {request(nullptr, 4, 4), WMIServiceErrors::InputDataNullError},
        {request("AAA=", 3, 4), WMIServiceErrors::InputDataInvalidError},
        {request("***", 3, 4), WMIServiceErrors::InputDataInvalidError},
        {noReturnSize, WMIServiceErrors::ReturnDataSizeNullError},
        {request(nullptr, 0, 2048), WMIServiceErrors::ReturnDataSizeInvalidError},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(service, 2, c.request).Status, c.status) << c.request;
    // The empty callback is never called, because the unfinished JSON is refused before any
    // command is chosen.
    EXPECT_EQ(service.Handle(2, "{", {}).Status, WMIServiceErrors::FailedToParseJsonError);
}

TEST(WmiServiceRules, PropertyReadsAndTheirRefusals) {
    WmiService service(kData);
    // 0x10 reads the first match and 0x20 reads all matches.
    auto read = [&](Json request, bool all = false) { return Ask(service, all ? 0x20 : 0x10, request); };
    // Property, class and namespace are in lower case on purpose, unlike the profile, to show that
    // names match without case. A null filter means no filter.
    Json cores{
        {"property", "cores"}, {"wmiClass", "win32_processor"}, {"filter", nullptr}, {"wmiNamespace", "root\\cimv2"}};
    EXPECT_EQ(ResultOf(read(cores)), 8);
    EXPECT_EQ(ResultOf(read(cores, true)), (Json{8, 4}));
    // The text differs in case from "CPU1" and still selects the second processor, whose count is
    // 4.
    cores["filter"] = "DeviceID = 'cpu1'";
    EXPECT_EQ(ResultOf(read(cores)), 4);
    // No instance matches, but the property exists, so this is a success: null for the single read
    // and an empty array for all.
    cores["filter"] = "DeviceID = 'CPU7'";
    EXPECT_EQ(ResultOf(read(cores)), Json());
    EXPECT_EQ(ResultOf(read(cores, true)), Json::array());

    struct Case {
        Json request;
        std::int32_t status;
    };
    // Names such as "P", "C" and "N" need not exist where a missing member is reported before any
    // lookup. In the last case the class's own status comes before the check for the property.
    const Case cases[] = {
        {{{"wmiClass", "C"}, {"wmiNamespace", "N"}}, WMIServiceErrors::GetWmiPropertyNullError},
        {{{"property", "P"}, {"wmiNamespace", "N"}}, WMIServiceErrors::GetWmiClassNullError},
        {{{"property", "P"}, {"wmiClass", "C"}}, WMIServiceErrors::GetWmiNamespaceNullError},
        {{{"property", "P"}, {"wmiClass", "C"}, {"wmiNamespace", "ROOT\\Nope"}},
         WMIServiceErrors::GetWmiNamespaceInvalidError},
        {{{"property", "P"}, {"wmiClass", "Nope"}, {"wmiNamespace", "ROOT\\CIMV2"}},
         WMIServiceErrors::GetWmiClassInvalidError},
        {{{"property", "Nope"}, {"wmiClass", "Win32_BaseBoard"}, {"wmiNamespace", "ROOT\\CIMV2"}},
         WMIServiceErrors::GetWmiPropertyInvalidError},
        {{{"property", "Product"},
          {"wmiClass", "Win32_BaseBoard"},
          {"filter", "Product ="},
          {"wmiNamespace", "ROOT\\CIMV2"}},
         WMIServiceErrors::GetWmiFilterInvalidError},
        {{{"property", "P"}, {"wmiClass", "Win32_Failing"}, {"wmiNamespace", "ROOT\\CIMV2"}},
         WMIServiceErrors::InternalError},
    };
    // Both forms of the read must refuse alike, so each case runs through both.
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.request).Status, c.status) << c.request;
        EXPECT_EQ(read(c.request, true).Status, c.status) << c.request;
    }
}

TEST(WmiServiceRules, BiosSettingsAnswerTheirReturnCodesAndDefaultsRestoreTheProfile) {
    WmiService service(kData);
    auto set = [&](const char* name, const char* value) {
        return ResultOf(Ask(service, 0x40, {{"name", name}, {"value", value}, {"password", ""}}));
    };
    // Looks in the enumeration class only, so it can read "WakeOnLAN" but not "AssetTag", which
    // belongs to another class.
    auto current = [&](const char* name) {
        return ResultOf(Ask(service, 0x10,
                            {{"property", "CurrentSetting"},
                             {"wmiClass", "QXBIOS_BIOSEnumeration"},
                             {"filter", std::string("Name = '") + name + "'"},
                             {"wmiNamespace", Bios}}));
    };
    EXPECT_EQ(set("wakeonlan", "enable"), 0);
    // The stored text is the one sent, not the spelling in "PossibleValues".
    EXPECT_EQ(current("WakeOnLAN"), "enable");
    // 2 means the value is not in the list, and 1 on the next line that no instance has the name;
    // both arrive with status 0.
    EXPECT_EQ(set("WakeOnLAN", "Sometimes"), 2);
    EXPECT_EQ(set("NoSuchSetting", "1"), 1);
    EXPECT_EQ(set("AssetTag", "A-7"), 0);
    EXPECT_EQ(ResultOf(Ask(service, 0x80, {{"password", ""}})), 0);
    // The value had been changed to "enable" above, so reading "Disable" shows that the profile's
    // value came back.
    EXPECT_EQ(current("WakeOnLAN"), "Disable");
    EXPECT_EQ(Ask(service, 0x40, {{"value", "x"}}).Status, WMIServiceErrors::SetBiosSettingNameNullError);
    EXPECT_EQ(Ask(service, 0x40, {{"name", "x"}, {"value", ""}}).Status,
              WMIServiceErrors::SetBiosSettingValueNullError);
}

TEST(WmiServiceRules, ClassObjectTextIsOneTextPerInstance) {
    WmiService service(kData);
    std::vector<std::string> texts;
    auto reply =
        service.Handle(0x100, R"({"wmiClass":"Win32_Processor","filter":"Cores > 1","wmiNamespace":"ROOT\\CIMV2"})",
                       [&](std::string_view t) { texts.emplace_back(t); });
    // The filter grammar has no ">", so the request is refused before any text is sent. That
    // leaves texts empty, and the two entries checked below come from the second call alone.
    EXPECT_EQ(reply.Status, WMIServiceErrors::GetWmiFilterInvalidError);
    reply = service.Handle(0x100, R"({"wmiClass":"Win32_Processor","filter":null,"wmiNamespace":"ROOT\\CIMV2"})",
                           [&](std::string_view t) { texts.emplace_back(t); });
    EXPECT_EQ(ResultOf(reply), 2);
    // The order of the members is checked too: "DeviceID" stands before "Cores", as in the profile
    // and not by alphabet.
    EXPECT_THAT(texts, ElementsAre("\ninstance of Win32_Processor\n{\n\tDeviceID = \"CPU0\";\n\tCores = 8;\n};\n",
                                   "\ninstance of Win32_Processor\n{\n\tDeviceID = \"CPU1\";\n\tCores = 4;\n};\n"));
}

class WmiThroughTheSdk : public SimulatorTest {
protected:
    // Runs before each test, so every test has its own service and settings written in one do not
    // show in another.
    void SetUp() override { Serve("WMIService", kData); }
    // The shared_ptr from Of ends with this statement; the reference stays good because the host's
    // handlers own the service. It must not be used once the simulator is gone.
    WmiService& Service() { return *WmiService::Of(simulator->Host()); }
};

TEST_F(WmiThroughTheSdk, PropertiesAndBiosCommands) {
    // No namespace is passed, so the SDK's default has to lead to "ROOT\\CIMV2", where the class
    // is.
    EXPECT_EQ(Wmi::GetWmiPropertyValueAsync<std::string>("Product", "Win32_BaseBoard").get(), "21HM");
    EXPECT_EQ(Wmi::GetWmiPropertyMultiValuesAsync<Qx::Bridge::Client::Utils::JsonArray>("DeviceID", "Win32_Processor")
                  .get()
                  .Value,
              (Json{"CPU0", "CPU1"}));
    EXPECT_EQ(Wmi::GetWmiPropertyValueAsync<std::int32_t>("Cores", "Win32_Processor", "DeviceID='CPU1'").get(), 4);
    // The arguments are command, type, input size, input and return size; with size 0 there is no
    // input to send.
    auto answer = Wmi::ExecuteBiosWmiCommandAsync(1, 2, 0, std::nullopt, 4).get();
    EXPECT_EQ(answer.Value["returnCode"], 0);
    EXPECT_EQ(answer.Value["returnData"], "AQIDBA==");
    // Two input bytes match the declared 2, and a return size of 0 leaves no data even though the
    // table entry has some.
    answer = Wmi::ExecuteBiosWmiCommandAsync(1, 2, 2, Bytes{7, 8}, 0).get();
    EXPECT_EQ(answer.Value["returnData"], "");
}

TEST_F(WmiThroughTheSdk, ABiosSettingWrittenReadsBack) {
    auto read = [](const char* name) {
        // The BIOS namespace is passed explicitly because the class is found there and not among
        // the classes of "ROOT\\CIMV2".
        return Wmi::GetWmiPropertyValueAsync<std::string>("CurrentSetting", "QXBIOS_BIOSEnumeration",
                                                          std::string("Name='") + name + "'", Bios)
            .get();
    };
    EXPECT_EQ(read("BootMode"), "UEFI");
    EXPECT_EQ(Wmi::SetBiosSettingAsync("BootMode", "Legacy").get(), 0);
    EXPECT_EQ(read("BootMode"), "Legacy");
    BiosSettingList settings;
    settings["WakeOnLAN"] = "Enable";
    settings["NoSuch"] = "1";
    // A setting the service does not know shows up as return code 1 in its own line instead of
    // failing the whole call.
    EXPECT_THAT(Wmi::SetBiosSettingAsync(settings).get(),
                ElementsAre("WakeOnLAN, Enable : Return code = 0", "NoSuch, 1 : Return code = 1"));
    EXPECT_EQ(read("WakeOnLAN"), "Enable");
    // Two settings were changed by now, one by the single call and one by the list, and the reads
    // below check that both are restored.
    EXPECT_EQ(Wmi::SetBiosSystemDefaultsAsync().get(), 0);
    EXPECT_EQ(read("BootMode"), "UEFI");
    EXPECT_EQ(read("WakeOnLAN"), "Disable");
}

TEST_F(WmiThroughTheSdk, ClassObjectTextThroughTheCallback) {
    std::vector<std::string> texts;
    auto result =
        Wmi::GetWmiClassObjectTextAsync([&](const std::string& t) { texts.push_back(t); }, "Win32_BaseBoard").get();
    EXPECT_EQ(result.Status, 0);
    // The 1 is the number of texts sent, which matches the single base board in the data.
    EXPECT_EQ(result.Message, R"({"result":1})");
    EXPECT_THAT(texts,
                ElementsAre("\ninstance of Win32_BaseBoard\n{\n\tManufacturer = \"QX\";\n\tProduct = \"21HM\";\n};\n"));
}

// What a listening caller has received, safe from the client's threads.
class Received {
public:
    // The callback holds a plain pointer to this object, so the object must outlive the listening
    // it is passed to.
    Qx::Bridge::Client::RpcProgressCallback Callback() {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex_);
            texts_.push_back(ParseJson(text));
        };
    }
    // Returns a copy made under the lock, so a test can inspect it while further events arrive.
    std::vector<Json> Texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Json> texts_;
};

TEST_F(WmiThroughTheSdk, ABiosEventRaisedDuringTheListeningReachesTheCallbackAndTheStopEndsIt) {
    Received received;
    auto listening = Wmi::StartBiosEventListeningAsync<std::int32_t>(received.Callback(), 24);
    // The registration starts on another thread. Without this wait the events below could be
    // raised before it has joined, and would then reach nobody.
    Service().WaitForListeners(1);
    EXPECT_EQ(Service().RaiseBiosEvent(20, 1), 0u);  // filtered out
    EXPECT_EQ(Service().RaiseBiosEvent(24, Json{{"percent", 80}}), 1u);
    // 24 is the listener's own filter, so the answer says that this registration was removed.
    EXPECT_EQ(Wmi::StopBiosEventListeningAsync<std::int32_t>(24).get(),
              BiosWmiEventNotificationResult::SpecifiedEventIdWasRemoved);
    // Getting the result waits until the registration has ended, so the received texts below are
    // complete.
    EXPECT_EQ(listening.get(), BiosWmiEventNotificationResult::EventListeningStopped);
    // The profile's event comes first because Listen sends it before it registers; the event 20
    // raised above must not appear.
    EXPECT_THAT(received.Texts(), ElementsAre(ParseJson(R"({"eventId":24,"eventData":1})"),  // the profile's
                                              ParseJson(R"({"eventId":24,"eventData":{"percent":80}})")));
    // With no registration left, the same request now answers that nothing is registered.
    EXPECT_EQ(Wmi::StopBiosEventListeningAsync<std::int32_t>(24).get(),
              BiosWmiEventNotificationResult::BiosEventNotificationNotRegistered);
}

TEST_F(WmiThroughTheSdk, SeveralListeningsEachWithItsFilterAndTheStopOfAll) {
    Received battery, all;
    auto batteryListening = Wmi::StartBiosEventListeningAsync<std::int32_t>(battery.Callback(), 24);
    auto allListening = Wmi::RegisterBiosWmiEventNotificationAsync(all.Callback());
    Service().WaitForListeners(2);
    // Event 20 passes the listener without a filter and not the one for 24, hence one receiver.
    EXPECT_EQ(Service().RaiseBiosEvent(20, 0), 1u);
    // Neither filter is 7, so both listeners go on; the unfiltered one is not stopped by a request
    // for a particular event.
    EXPECT_EQ(Wmi::StopBiosEventListeningAsync<std::int32_t>(7).get(),
              BiosWmiEventNotificationResult::SpecifiedEventIdIsNotRegistered);
    EXPECT_EQ(Wmi::StopBiosEventListeningAsync<std::int32_t>(Wmi::NotFilterBiosEvent).get(),
              BiosWmiEventNotificationResult::RequestedStopEventListening);
    EXPECT_EQ(batteryListening.get(), 0);
    auto raw = allListening.get();
    EXPECT_EQ(raw.Status, 0);
    EXPECT_EQ(raw.Message, R"({"result":0})");
    // The battery listener has just the profile's event 24, while the other also has the 20 raised
    // after it.
    EXPECT_EQ(battery.Texts().size(), 1u);
    EXPECT_THAT(all.Texts(), ElementsAre(ParseJson(R"({"eventId":24,"eventData":1})"),
                                         ParseJson(R"({"eventId":20,"eventData":0})")));
}

TEST_F(WmiThroughTheSdk, AnInvalidFilterIsRefusedAndAStoppedHostEndsTheListening) {
    // -1 lies below the accepted range of 0 to 0xFFFF, so the call fails at once instead of
    // starting to listen.
    EXPECT_EQ(FailureOf([] { return Wmi::StartBiosEventListeningAsync<std::int32_t>({}, -1); }).HResult(),
              WMIServiceErrors::BiosWmiFilterEventInvalidError);
    auto listening = Wmi::StartBiosEventListeningAsync<std::int32_t>({}, 0);
    Service().WaitForListeners(1);
    // Nobody unregisters this listener. It ends because Listen polls whether the host still runs;
    // without that check the host would wait for the command forever.
    simulator.reset();  // the host stops and waits for its commands
    auto failure = FailureOf([&] { return std::move(listening); });
    EXPECT_EQ(failure.HResult(), 1726);
}

// Has no SetUp of its own because its test builds the data first and then calls Serve.
class WmiTable : public SimulatorTest {};

TEST_F(WmiTable, EveryStatusOfTheTableReachesTheCallerWithItsText) {
    Json data{{"namespaces", {{"ROOT\\CIMV2", Json::object()}}}};
    auto rows = RowsOf(Enums::WMIServiceErrors::ErrorMessages());
    // Pins the size of the table, so that an added or lost status is noticed here; the assertion
    // stops the test before any data is built.
    ASSERT_EQ(rows.size(), 28u);
    // Gives every status a class of its own, named after the number, so one served profile covers
    // the whole table.
    for (const auto& row : rows)
        data["namespaces"]["ROOT\\CIMV2"]["Fails" + std::to_string(row.status)] = StatusData(row.status);
    Serve("WMIService", data);
    for (const auto& row : rows) {
        std::string wmiClass = "Fails" + std::to_string(row.status);
        // Property "P" exists nowhere, which does not matter: the class status is answered before
        // properties are looked at.
        for (auto e : {FailureOf([&] { return Wmi::GetWmiPropertyValueAsync<std::string>("P", wmiClass); }),
                       FailureOf([&] { return Wmi::GetWmiPropertyMultiValuesAsync<Json>("P", wmiClass); })}) {
            EXPECT_EQ(e.HResult(), row.status);
            EXPECT_EQ(e.Message(), row.text);
        }
        // This call hands the status back in its result, where the two reads above report it as a
        // failure. The empty callback is not needed, as no text is sent for a failing class.
        EXPECT_EQ(Wmi::GetWmiClassObjectTextAsync({}, wmiClass).get().Status, row.status);
    }
}

}  // namespace
}  // namespace Velmo::Tools::Services
