// The WMI SDK against a scripted service on real sockets: what it sends, its checks, the raw operations
// and the setting of several BIOS settings.
#include "bridge/sdks/wmi/WMIHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "bridge/testing/SdkTestHost.h"
#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs::WMISDK {
namespace {

using namespace Testing;
using Enums::WMIServiceErrors;
using ::testing::ElementsAre;
using Wmi = WMIHelper;

constexpr const char* Module = "WMIService";

class WMIHelperTest : public SysInfoHostTest {
protected:
    // Default answers for the five commands whose reply is converted to a type. Command 0x100 has
    // none, so a test that lets a class-object request through has to script it first.
    WMIHelperTest() {
        AnswerResult(Module, 2, R"({"returnCode":0,"returnData":"AAAAAA=="})");
        AnswerResult(Module, 0x10, R"("X1 Carbon")");
        AnswerResult(Module, 0x20, R"(["a","b"])");
        AnswerResult(Module, 0x40, "0");
        AnswerResult(Module, 0x80, "0");
    }
};

// Checks the exact JSON text, so the order of the members counts as well as their values.
TEST_F(WMIHelperTest, EachOperationSendsItsIdAndMembersInOrder) {
    struct Case {
        std::function<void()> call;
        std::uint32_t id;
        std::string message;
    };
    // The calls run in array order and sent[i] is compared with cases[i], so a case must send
    // exactly one command.
    const Case cases[] = {
        {[] {
             // Absent input data with size 0 is accepted and goes out as null.
             auto r = Wmi::ExecuteBiosWmiCommandAsync(1, 2, 0, std::nullopt, 4096).get();
             EXPECT_EQ(r.Value["returnData"], "AAAAAA==");
         },
         2, R"({"command":1,"commandType":2,"inputDataSize":0,"inputData":null,"returnDataSize":4096})"},
        {[] {
             // The three bytes 1, 2, 3 travel as the base64 text AQID, while inputDataSize counts
             // the bytes before encoding.
             Wmi::ExecuteBiosWmiCommandAsync(7, 1, 3, Bytes{1, 2, 3}, 4).get();
         },
         2, R"({"command":7,"commandType":1,"inputDataSize":3,"inputData":"AQID","returnDataSize":4})"},
        {[] { EXPECT_EQ(Wmi::GetWmiPropertyValueAsync<std::string>("Product", "Win32_BaseBoard").get(), "X1 Carbon"); },
         0x10, R"({"property":"Product","wmiClass":"Win32_BaseBoard","filter":null,"wmiNamespace":"ROOT\\CIMV2"})"},
        {[] {
             Wmi::GetWmiPropertyValueAsync<Json>("CurrentSetting", "QXBIOS_BIOSEnumeration", "",
                                                 "ROOT\\QX\\InstrumentedBIOS")
                 .get();
         },
         0x10,
         R"({"property":"CurrentSetting","wmiClass":"QXBIOS_BIOSEnumeration","filter":null,"wmiNamespace":"ROOT\\QX\\InstrumentedBIOS"})"},
        {[] {
             // With the namespace left out, the default ROOT\CIMV2 is sent; its backslash appears
             // doubled because the expected text is JSON.
             auto all = Wmi::GetWmiPropertyMultiValuesAsync<Utils::JsonArray>("Name", "C", "Name='x'").get();
             EXPECT_EQ(all.Value, (Json{"a", "b"}));
         },
         0x20, R"({"property":"Name","wmiClass":"C","filter":"Name='x'","wmiNamespace":"ROOT\\CIMV2"})"},
        {[] { EXPECT_EQ(Wmi::SetBiosSettingAsync("WakeOnLAN", "Enable").get(), 0); }, 0x40,
         R"({"name":"WakeOnLAN","value":"Enable","password":""})"},
        {[] { Wmi::SetBiosSettingAsync("WakeOnLAN", "Enable", std::nullopt).get(); }, 0x40,
         R"({"name":"WakeOnLAN","value":"Enable","password":""})"},
        {[] { Wmi::SetBiosSystemDefaultsAsync().get(); }, 0x80, R"({"password":""})"},
    };
    for (const auto& c : cases) c.call();
    auto sent = Commands();
    // Stops the test on a wrong count, so the loop below cannot index past the end of cases.
    ASSERT_EQ(sent.size(), std::size(cases));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].Module, Module);
        EXPECT_EQ(sent[i].Command, cases[i].id) << i;
        EXPECT_EQ(sent[i].Message, cases[i].message) << i;
    }
}

// The refusals arrive through get(), since a bad argument fails the future instead of throwing
// from the call itself.
TEST_F(WMIHelperTest, RefusedRequestsSendNothing) {
    struct Case {
        std::function<void()> call;
        std::string message;
        std::int32_t code;
    };
    // A missing argument never reached the service and has no status, so it carries the
    // exception's default code. The refused return size is the exception, with a code from the
    // service's own table.
    const std::int32_t none = HsaClientException::DefaultHResult;
    const auto null = [](const char* member) { return ::Velmo::Platform::Text::ArgumentNullText(member); };
    // The first case asks for 2048 bytes, which is not among the sizes 0, 4, 128, 1024 and 4096.
    // The second announces 4 bytes of input without supplying them. In the third both property and
    // class are unusable, and the message names Property, so that check comes first.
    const Case cases[] = {
        {[] { Wmi::ExecuteBiosWmiCommandAsync(1, 2, 0, std::nullopt, 2048).get(); },
         "return data size is invalid, the size must be 0, 4, 128, 1024, or 4096",
         WMIServiceErrors::ReturnDataSizeInvalidError},
        {[] { Wmi::ExecuteBiosWmiCommandAsync(1, 2, 4, std::nullopt, 4).get(); }, null("InputData"), none},
        {[] { Wmi::GetWmiPropertyValueAsync<std::string>("", "").get(); }, null("Property"), none},
        {[] { Wmi::GetWmiPropertyValueAsync<std::string>("P", std::nullopt).get(); }, null("WmiClass"), none},
        {[] { Wmi::GetWmiPropertyMultiValuesAsync<Json>("P", "C", std::nullopt, "").get(); }, null("WmiNamespace"),
         none},
        {[] { Wmi::SetBiosSettingAsync("", "v").get(); }, null("Name"), none},
        {[] { Wmi::SetBiosSettingAsync("n", "").get(); }, null("Value"), none},
        {[] { Wmi::GetWmiClassObjectTextAsync({}, "").get(); }, null("WmiClass"), none},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached when the call was accepted; the message tells which case it was.
            ADD_FAILURE() << c.message;
        } catch (const HsaClientException& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.HResult(), c.code);
        }
    }
    // Shows that the arguments are checked before anything is sent.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(WMIHelperTest, SeveralSettingsAreSentInOrderAndTheFirstRefusalEndsThem) {
    std::mutex mutex;
    std::vector<std::string> names;
    // Records the names in order of arrival and answers with the number of earlier requests, so
    // the first setting gets code 0 and the second code 1. The lock is there because the handler
    // does not run on the test's thread.
    host.On(Module, 0x40, [&](const std::string& message, const ProgressSink&) {
        std::lock_guard lock(mutex);
        auto name = ::Velmo::Platform::ParseJson(message)["name"].get<std::string>();
        names.push_back(name);
        if (name == "Refused") return ServiceReply{WMIServiceErrors::SetBiosSettingValueNullError, std::nullopt};
        return ServiceReply{0, R"({"result":)" + std::to_string(names.size() - 1) + "}"};
    });
    // WakeOnLAN comes first although BootOrder sorts before it, so the list has to keep insertion
    // order and not key order.
    BiosSettingList settings;
    settings["WakeOnLAN"] = "Enable";
    settings["BootOrder"] = "USB,HDD";
    // The value "USB,HDD" is copied into its line as it is, so a result line cannot be taken apart
    // simply by splitting at commas. Code 1 is reported like code 0 and does not stop the list.
    EXPECT_THAT(Wmi::SetBiosSettingAsync(settings).get(),
                ElementsAre("WakeOnLAN, Enable : Return code = 0", "BootOrder, USB,HDD : Return code = 1"));

    BiosSettingList refused;
    refused["Fine"] = "1";
    refused["Refused"] = "2";
    refused["Never"] = "3";
    // "Fine" is answered with code 2, but its line is lost because the refusal of "Refused" fails
    // the whole future. "Never" is not sent, so names ends with four entries over both calls.
    EXPECT_HSA_FAILURE(Wmi::SetBiosSettingAsync(refused, "pw"), WMIServiceErrors::SetBiosSettingValueNullError,
                       "unable to do operation with null value");
    EXPECT_THAT(names, ElementsAre("WakeOnLAN", "BootOrder", "Fine", "Refused"));
    // An empty list never enters the sending loop and completes with an empty vector.
    EXPECT_TRUE(Wmi::SetBiosSettingAsync(BiosSettingList{}).get().empty());
}

TEST_F(WMIHelperTest, ClassObjectTextComesThroughTheCallbackAndAStatusStaysInTheResult) {
    // Pushes one object's text before replying, so the text comes through the callback and the
    // reply carries just the result.
    host.On(Module, 0x100, [](const std::string&, const ProgressSink& progress) {
        progress("instance of Win32_BaseBoard\n{\n\tProduct = \"X1\";\n};");
        return ServiceReply{0, R"({"result":1})"};
    });
    std::vector<std::string> texts;  // the client calls back before the command returns
    auto result =
        Wmi::GetWmiClassObjectTextAsync([&](const std::string& t) { texts.push_back(t); }, "Win32_BaseBoard").get();
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Message, R"({"result":1})");
    // The object arrives in one callback call with its line breaks and tabs intact.
    EXPECT_THAT(texts, ElementsAre("instance of Win32_BaseBoard\n{\n\tProduct = \"X1\";\n};"));
    EXPECT_EQ(Commands().at(0).Message, R"({"wmiClass":"Win32_BaseBoard","filter":null,"wmiNamespace":"ROOT\\CIMV2"})");

    // The status does not become an exception here: get() succeeds, and the caller has to look at
    // Status. The answer was scripted without a message, so Message holds no value.
    Answer(Module, 0x100, WMIServiceErrors::GetWmiClassInvalidError);
    result = Wmi::GetWmiClassObjectTextAsync({}, "Nope").get();
    EXPECT_EQ(result.Status, WMIServiceErrors::GetWmiClassInvalidError);
    EXPECT_FALSE(result.Message);
}

TEST_F(WMIHelperTest, WithoutResultTheObjectIsNullAndTheReadsGiveTheirDefaults) {
    // These replies are valid JSON with status 0 but have no "result" member, which is not treated
    // as a failure, unlike an empty message.
    for (std::uint32_t id : {2u, 0x10u, 0x40u}) Answer(Module, id, 0, R"({"status":0})");
    EXPECT_TRUE(Wmi::ExecuteBiosWmiCommandAsync(1, 1, 0, std::nullopt, 0).get().Value.is_null());
    // Asking for an optional lets a caller tell a missing result from a real one. The std::int32_t
    // read below gives 0 in that case, the same as a genuine 0, and so does the code of a BIOS
    // setting.
    EXPECT_EQ(Wmi::GetWmiPropertyValueAsync<std::optional<std::string>>("P", "C").get(), std::nullopt);
    EXPECT_EQ(Wmi::GetWmiPropertyValueAsync<std::int32_t>("P", "C").get(), 0);
    EXPECT_EQ(Wmi::SetBiosSettingAsync.Run("n", "v"), 0);
    // A result that is present but of the wrong kind fails: a string cannot become the object this
    // command returns.
    AnswerResult(Module, 2, R"("text")");
    EXPECT_EQ(HsaFailureOf(Wmi::ExecuteBiosWmiCommandAsync(1, 1, 0, std::nullopt, 0)).Message(),
              "unable to deserialize result object");
}

// A typed read turns the status into an exception whose code is the status itself and whose text
// comes from WMIServiceErrors::ErrorMessages. The raw class-object call above leaves such a status
// in its result.
TEST_F(WMIHelperTest, AServiceStatusFailsWithTheTablesText) {
    Answer(Module, 0x10, WMIServiceErrors::GetWmiNamespaceInvalidError);
    EXPECT_HSA_FAILURE(Wmi::GetWmiPropertyValueAsync<std::string>("P", "C", std::nullopt, "ROOT\\Nope"),
                       WMIServiceErrors::GetWmiNamespaceInvalidError, "WMI namespace is invalid");
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::WMISDK
