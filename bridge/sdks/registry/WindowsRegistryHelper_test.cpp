// The registry SDK against a scripted service on real sockets: what it sends, how it reads replies, and
// how it fails.
#include "bridge/sdks/registry/WindowsRegistryHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "bridge/testing/SdkTestHost.h"
#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK {
namespace {

using namespace Testing;
using Enums::RegistryValueDataTypes;
using Enums::WindowsRegistryServiceErrors;
using Reg = WindowsRegistryHelper;

constexpr const char* Module = "WindowsRegistryService";
constexpr const char* Key = "HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro";

// Scripts a successful reply for each of the eight commands, so a test only replaces the answers
// it wants to differ.
class WindowsRegistryHelperTest : public SysInfoHostTest {
protected:
    WindowsRegistryHelperTest() {
        // The five commands that test, create, write or delete answer with a plain flag; the three
        // reads below need objects.
        for (std::uint32_t id : {0u, 2u, 0x10u, 0x20u, 0x40u}) AnswerResult(Module, id, "true");
        // "Other" has no valueData, which lets a test read a value whose data is absent.
        AnswerResult(Module, 4,
                     R"({"FeatureFileLocation":{"dataType":1,"valueData":"C:\\QX"},"Other":{"dataType":4}})");
        // "b" comes before "a" on purpose: a map that sorted its names would give itself away.
        AnswerResult(Module, 8, R"({"b":{"dataType":4,"valueData":5},"a":{"dataType":7,"valueData":["x","y"]}})");
        AnswerResult(Module, 0x80, R"({"Kaviro":"HKEY_CURRENT_USER\\SOFTWARE\\QX\\Kaviro","Other":{}})");
    }
};

// Compares whole message texts, so a renamed, missing or reordered JSON member fails here even if
// the request would still parse.
TEST_F(WindowsRegistryHelperTest, EachOperationSendsItsIdAndMembersInOrder) {
    struct Case {
        std::function<void()> call;
        std::uint32_t id;
        std::string message;
    };
    // The raw string keeps both backslashes, as JSON escapes each one of Key.
    const std::string key = R"("keyPath":"HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro")";
    // In each row the id is the number expected on the wire and the message is the exact text.
    // Writing 5 as REG_DWORD under "v" must send type 4 first, then the key path, the name and the
    // number 5. The row with "" shows that empty text is valid data, unlike an empty name.
    const Case cases[] = {
        {[] { EXPECT_TRUE(Reg::CheckKeyPathExistsAsync(Key).get()); }, 0, "{" + key + "}"},
        {[] { EXPECT_TRUE(Reg::WriteRegistryKeyAsync(Key).get()); }, 2, "{" + key + "}"},
        {[] { Reg::ReadRegistryValueAsync(Key, "FeatureFileLocation").get(); }, 4,
         "{" + key + R"(,"regKeyValueName":"FeatureFileLocation","expandString":false})"},
        {[] { Reg::ReadRegistryValuesAsync(Key, true).get(); }, 8, "{" + key + R"(,"expandString":true})"},
        {[] { EXPECT_TRUE(Reg::WriteRegistryValueAsync(Key, "v", RegistryValueDataTypes::REG_DWORD, 5).get()); }, 16,
         R"({"requestedDataType":4,)" + key + R"(,"regKeyValueName":"v","writeDataValue":5})"},
        {[] { Reg::WriteRegistryValueAsync(Key, "v", RegistryValueDataTypes::REG_SZ, "").get(); }, 16,
         R"({"requestedDataType":1,)" + key + R"(,"regKeyValueName":"v","writeDataValue":""})"},
        {[] {
             // The braced list must go out as a JSON array, one element for each string.
             Reg::WriteRegistryValueAsync(Key, "m", RegistryValueDataTypes::REG_MULTI_SZ, Json{"a", "b"}).get();
         },
         16, R"({"requestedDataType":7,)" + key + R"(,"regKeyValueName":"m","writeDataValue":["a","b"]})"},
        {[] { Reg::DeleteRegistryKeyAsync(Key).get(); }, 0x20, "{" + key + "}"},
        {[] { Reg::DeleteRegistryValueAsync(Key, "v").get(); }, 0x40, "{" + key + R"(,"regKeyValueName":"v"})"},
        {[] { Reg::ReadRegistrySubKeysAsync(Key).get(); }, 0x80, "{" + key + "}"},
    };
    // Each call waits for its future before the next starts, so the commands arrive in table order
    // and can be compared by index.
    for (const auto& c : cases) c.call();
    auto sent = Commands();
    // Stops the test on a wrong count, since the loop below uses the index of a sent command on
    // the table.
    ASSERT_EQ(sent.size(), std::size(cases));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].Module, Module);
        EXPECT_EQ(sent[i].Command, cases[i].id) << i;
        EXPECT_EQ(sent[i].Message, cases[i].message) << i;
    }
}

// Covers absent and empty text as well as both forms of a missing write value, std::nullopt and
// JSON null. With key path and name both empty, the key path is reported, as it is checked first.
TEST_F(WindowsRegistryHelperTest, RefusedArgumentsFailTheFutureNamingTheMemberAndSendNothing) {
    struct Case {
        std::function<void()> call;
        const char* member;
    };
    // The unnamed default value of a key cannot be addressed: an empty value name is refused too.
    const Case cases[] = {
        {[] { Reg::CheckKeyPathExistsAsync("").get(); }, "KeyPath"},
        {[] { Reg::ReadRegistrySubKeysAsync(std::nullopt).get(); }, "KeyPath"},
        {[] { Reg::ReadRegistryValueAsync(Key, "").get(); }, "KeyValueName"},
        {[] { Reg::ReadRegistryValueAsync("", "").get(); }, "KeyPath"},
        {[] { Reg::DeleteRegistryValueAsync(Key, "").get(); }, "KeyValueName"},
        {[] { Reg::WriteRegistryValueAsync(Key, "", RegistryValueDataTypes::REG_SZ, "x").get(); }, "KeyValueName"},
        {[] { Reg::WriteRegistryValueAsync(Key, "v", RegistryValueDataTypes::REG_SZ, std::nullopt).get(); },
         "WriteDataValue"},
        {[] { Reg::WriteRegistryValueAsync(Key, "v", RegistryValueDataTypes::REG_SZ, Json()).get(); },
         "WriteDataValue"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached only when the call did not throw, so a wrongly accepted argument is reported
            // with the member it concerns.
            ADD_FAILURE() << c.member;
        } catch (const HsaClientException& e) {
            EXPECT_EQ(e.Message(), ::Velmo::Platform::Text::ArgumentNullText(c.member));
            // No service status exists for a request that was never sent, so the default code is
            // expected.
            EXPECT_EQ(e.HResult(), HsaClientException::DefaultHResult);
        }
    }
    EXPECT_TRUE(Commands().empty());
}

TEST_F(WindowsRegistryHelperTest, OneValueIsTheReplyMemberOfExactlyItsName) {
    auto value = Reg::ReadRegistryValueAsync(Key, "FeatureFileLocation").get();
    EXPECT_EQ(value.DataType, RegistryValueDataTypes::REG_SZ);
    EXPECT_EQ(value.DataValue, "C:\\QX");
    // Run takes the synchronous path, which must convert the reply just as the future does. The
    // absent valueData becomes JSON null and is no failure.
    auto noData = Reg::ReadRegistryValueAsync.Run(Key, "Other");
    EXPECT_EQ(noData.DataType, RegistryValueDataTypes::REG_DWORD);
    EXPECT_TRUE(noData.DataValue.is_null());

    // The first name differs from a reply member only in case. Windows ignores case in value
    // names, but the lookup in the reply does not, so both names fail alike.
    for (const char* name : {"featurefilelocation", "Missing"}) {
        auto failure = HsaFailureOf(Reg::ReadRegistryValueAsync(Key, name));
        EXPECT_EQ(failure.Message(), "The result holds no value of the requested name.");
        EXPECT_EQ(failure.HResult(), HsaClientException::DefaultHResult);
        // The inner exception is the converter's own JsonRecordError.
        EXPECT_TRUE(failure.InnerException());
    }
}

TEST_F(WindowsRegistryHelperTest, AllValuesAndSubKeysKeepTheReplysOrder) {
    auto values = Reg::ReadRegistryValuesAsync(Key).get();
    // Checked before the lookups because operator[] adds a name it does not find, which would hide
    // a missing entry.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values.begin()->first, "b");
    EXPECT_EQ(values["b"].DataValue, 5);
    EXPECT_EQ(values["a"].DataType, RegistryValueDataTypes::REG_MULTI_SZ);
    EXPECT_EQ(values["a"].DataValue, (Json{"x", "y"}));

    auto subKeys = Reg::ReadRegistrySubKeysAsync(Key).get();
    ASSERT_EQ(subKeys.size(), 2u);
    EXPECT_EQ(subKeys["Kaviro"], "HKEY_CURRENT_USER\\SOFTWARE\\QX\\Kaviro");
    EXPECT_EQ(subKeys["Other"], Json::object());

    // Replaces the fixture's answer for command 8. An empty object is a key without values and
    // gives an empty map.
    AnswerResult(Module, 8, "{}");
    EXPECT_TRUE(Reg::ReadRegistryValuesAsync(Key).get().empty());
}

// A reply can succeed and still carry a null result. The flag commands take that as false, while
// the reads fail, as an empty map would claim that the key was read.
TEST_F(WindowsRegistryHelperTest, WithoutResultTheFlagsAreFalseAndTheReadsFail) {
    for (std::uint32_t id : {0u, 2u, 4u, 8u, 0x10u, 0x20u, 0x40u, 0x80u}) Answer(Module, id, 0, R"({"result":null})");
    EXPECT_FALSE(Reg::CheckKeyPathExistsAsync(Key).get());
    EXPECT_FALSE(Reg::WriteRegistryKeyAsync(Key).get());
    EXPECT_FALSE(Reg::WriteRegistryValueAsync(Key, "v", RegistryValueDataTypes::REG_QWORD, 1).get());
    EXPECT_FALSE(Reg::DeleteRegistryKeyAsync(Key).get());
    EXPECT_FALSE(Reg::DeleteRegistryValueAsync(Key, "v").get());
    // The three reads share one text because their converters go through the same object check.
    for (auto failure :
         {HsaFailureOf(Reg::ReadRegistryValueAsync(Key, "v")), HsaFailureOf(Reg::ReadRegistryValuesAsync(Key)),
          HsaFailureOf(Reg::ReadRegistrySubKeysAsync(Key))}) {
        EXPECT_EQ(failure.Message(), "The result is not a JSON object of registry values.");
        EXPECT_EQ(failure.HResult(), HsaClientException::DefaultHResult);
    }
}

// Goes through the stages at which a read can fail: the service's status, the shape of "result",
// then the single value.
TEST_F(WindowsRegistryHelperTest, ServiceStatusesAndUnreadableRepliesFail) {
    Answer(Module, 4, WindowsRegistryServiceErrors::KeyPathNotFoundError);
    // The expected text is the table entry exactly as it stands there.
    EXPECT_HSA_FAILURE(Reg::ReadRegistryValueAsync(Key, "v"), 0x20000004,
                       "unable to do operation key path {0} doesn't exist");
    // An array is refused before ReadValues runs, hence a different text from the one for null,
    // which passes that stage.
    Answer(Module, 8, 0, R"({"result":[1]})");
    EXPECT_EQ(HsaFailureOf(Reg::ReadRegistryValuesAsync(Key)).Message(), "unable to deserialize result object");
    AnswerResult(Module, 8, R"({"v":"text"})");
    EXPECT_EQ(HsaFailureOf(Reg::ReadRegistryValuesAsync(Key)).Message(),
              "A RegistryValueResult must be a JSON object.");
    // The value is found by name, but its type must be a number: 1 would be read as REG_SZ, the
    // name "REG_SZ" is not.
    AnswerResult(Module, 4, R"({"v":{"dataType":"REG_SZ"}})");
    EXPECT_EQ(HsaFailureOf(Reg::ReadRegistryValueAsync(Key, "v")).Message(),
              "The member \"dataType\" of RegistryValueResult cannot be read.");
}

TEST_F(WindowsRegistryHelperTest, ServerVersionIsFilledByTheFirstOpenOfTheEndpoint) {
    // The client is shared by the whole process and may remember an earlier open, so its record is
    // reset first.
    ServiceSdk<WindowsRegistryService>::client()->SetRpcServerInfo(Client::ServerInfo());
    ASSERT_TRUE(Reg::ServerInfo());
    // Asking for the information opens no connection, so the version stays absent until the
    // command below is sent.
    EXPECT_FALSE(Reg::ServerInfo()->ServerVersion);
    Reg::CheckKeyPathExistsAsync(Key).get();
    ASSERT_TRUE(Reg::ServerInfo() && Reg::ServerInfo()->ServerVersion);
    EXPECT_EQ(Reg::ServerInfo()->ServerVersion->ToString(), "1.21");
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK
