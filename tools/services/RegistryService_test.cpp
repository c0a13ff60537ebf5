// The simulated registry: its own rules on plain requests, then the registry SDK against it over sockets.
#include "tools/services/RegistryService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/sdks/registry/WindowsRegistryHelper.h"
#include "tools/services/ServiceTestSupport.h"

namespace Velmo::Tools::Services {
namespace {

using namespace Testing;
using namespace Qx::Bridge::Client::SDKs::WindowsRegistrySDK;
using Enums::RegistryValueDataTypes;
using Enums::WindowsRegistryServiceErrors;
using Reg = WindowsRegistryHelper;

// Shared by the rule tests and the SDK fixture. It is const, and each rule test builds its own
// service from it, so no test sees another's writes. The same failure status is given once as the
// number 536870914 and once as the text 0x20000002, so both spellings are read. Plugins is not
// listed by itself and exists only as the parent of Audio.
const Json kData = ParseJson(R"({
    "environment": {"ProgramFiles": "C:\\Program Files", "Empty": ""},
    "notAllowed": ["HKLM\\SECURITY"],
    "keys": {
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro": {
            "Version": {"dataType": 1, "valueData": "1.21.0.0"},
            "InstallDir": {"dataType": 2, "valueData": "%programfiles%\\QX %Nope%%ProgramFiles%\\Kaviro%"},
            "Flags": {"dataType": 4, "valueData": 3},
            "Broken": {"$status": 536870914}
        },
        "HKLM\\SOFTWARE\\QX\\Kaviro\\Plugins\\Audio": {},
        "HKCU\\SOFTWARE\\Policies\\QX\\Kaviro": {"FeatureFileLocation": {"dataType": 1, "valueData": "C:\\QX"}},
        "HKLM\\SOFTWARE\\Failing": {"$status": "0x20000002"}
    }})");

// The short root and the case differ from the profile's spelling, so every request through this
// path also depends on root short forms and case folding.
constexpr const char* Kaviro = "HKLM\\Software\\QX\\Kaviro";

// A command answered by the service without sockets.
ServiceReply Ask(RegistryService& service, std::uint32_t command, const Json& request) {
    return service.Handle(command, request.dump());
}
Json ResultOf(const ServiceReply& reply) {
    // EXPECT rather than ASSERT, because ASSERT needs a void function. On a missing reply the null
    // value returned makes the caller's comparison fail instead of reading an empty reply.
    EXPECT_EQ(reply.Status, 0);
    return reply.Reply ? ParseJson(*reply.Reply)["result"] : Json();
}

TEST(RegistryServiceRules, NamesCompareWithoutCaseAndExpansionLeavesUnknownNames) {
    RegistryService service(kData);
    // Command 4 reads one value. The reply uses the spelling of the request, installdir, not the
    // stored InstallDir. In the data both spellings of %ProgramFiles% are replaced, %Nope% stays
    // with its percent signs as the environment lacks it, and the last % stays because nothing
    // closes it.
    Json read =
        ResultOf(Ask(service, 4, {{"keyPath", Kaviro}, {"regKeyValueName", "installdir"}, {"expandString", true}}));
    EXPECT_EQ(read, ParseJson(R"({"installdir": {"dataType": 2,
                                  "valueData": "C:\\Program Files\\QX %Nope%C:\\Program Files\\Kaviro%"}})"));
    read = ResultOf(Ask(service, 4, {{"keyPath", Kaviro}, {"regKeyValueName", "InstallDir"}, {"expandString", false}}));
    EXPECT_EQ(read["InstallDir"]["valueData"], "%programfiles%\\QX %Nope%%ProgramFiles%\\Kaviro%");
    // A missing value is status 0 with an empty object, not a failure; the SDK is what turns it
    // into an error.
    EXPECT_EQ(ResultOf(Ask(service, 4, {{"keyPath", Kaviro}, {"regKeyValueName", "Missing"}})), Json::object());
    EXPECT_EQ(ResultOf(Ask(service, 0, {{"keyPath", "hkey_local_machine\\software\\qx\\KAVIRO\\"}})), true);
    EXPECT_EQ(ResultOf(Ask(service, 0, {{"keyPath", "HKLM\\SOFTWARE\\QX\\Kaviro\\Plugins"}})), true);  // implied parent
}

TEST(RegistryServiceRules, WritesKeepTheFormOfTheirType) {
    RegistryService service(kData);
    struct Case {
        std::int32_t type;
        Json value;
        Json stored;  // null: refused as internal error
    };
    // Each row is type, value sent and value read back. -1 wraps to the unsigned maximum of its
    // type: 4294967295 for type 4, 18446744073709551615 for type 11; 4294967296 is one past 32
    // bits and refused. For type 3 the bytes 1, 2, 255 become the Base64 text AQL/, while 256 is
    // no byte and %% is no Base64. A single text for type 7 is stored as an array of one.
    const Case cases[] = {
        {4, -1, 4294967295u},
        {4, 7, 7},
        {4, "7", Json()},
        {4, 4294967296, Json()},
        {11, -1, 18446744073709551615u},
        {1, "", ""},
        {1, 5, Json()},
        {6, "HKLM\\X", "HKLM\\X"},
        {3, Json::array({1, 2, 255}), "AQL/"},
        {3, "AQL/", "AQL/"},
        {3, Json::array({256}), Json()},
        {3, "%%", Json()},
        {7, "one", Json::array({"one"})},
        {7, Json::array({"a", "b"}), Json::array({"a", "b"})},
        {7, Json::array({1}), Json()},
    };
    // All rows write the same value V, so a write must also replace the type left by an earlier
    // row, such as 4 by 11.
    for (const auto& c : cases) {
        Json request{
            {"requestedDataType", c.type}, {"keyPath", Kaviro}, {"regKeyValueName", "V"}, {"writeDataValue", c.value}};
        auto reply = Ask(service, 16, request);
        if (c.stored.is_null()) {
            EXPECT_EQ(reply.Status, WindowsRegistryServiceErrors::InternalError) << c.value;
            continue;
        }
        EXPECT_EQ(ResultOf(reply), true);
        EXPECT_EQ(ResultOf(Ask(service, 4, {{"keyPath", Kaviro}, {"regKeyValueName", "V"}}))["V"],
                  (Json{{"dataType", c.type}, {"valueData", c.stored}}))
            << c.value;
    }
}

TEST(RegistryServiceRules, RequestsTheSdkWouldRefuseAreAnsweredWithTheirStatuses) {
    RegistryService service(kData);
    EXPECT_EQ(service.Handle(0, "not json").Status, WindowsRegistryServiceErrors::InternalError);
    // Each missing member has its own status: keyPath here, then regKeyValueName, then
    // writeDataValue. The later requests hold the members tested before them, so one thing is
    // missing at a time.
    EXPECT_EQ(Ask(service, 0, Json::object()).Status, WindowsRegistryServiceErrors::KeyPathNullError);
    EXPECT_EQ(Ask(service, 4, {{"keyPath", Kaviro}}).Status, WindowsRegistryServiceErrors::RegValueNameNullError);
    EXPECT_EQ(Ask(service, 16, {{"requestedDataType", 1}, {"keyPath", Kaviro}, {"regKeyValueName", "V"}}).Status,
              WindowsRegistryServiceErrors::WriteDataValueNullError);
    EXPECT_EQ(Ask(service, 16,
                  {{"requestedDataType", 8}, {"keyPath", Kaviro}, {"regKeyValueName", "V"}, {"writeDataValue", 1}})
                  .Status,
              WindowsRegistryServiceErrors::InvalidRequestedValueDataType);
    // A bare root cannot be the target of command 0x20, though notAllowed lists only SECURITY. The
    // next request shows that this ban reaches subkeys and ignores case.
    EXPECT_EQ(Ask(service, 0x20, {{"keyPath", "HKLM"}}).Status, WindowsRegistryServiceErrors::KeyPathNotAllowedError);
    EXPECT_EQ(Ask(service, 2, {{"keyPath", "HKLM\\Security\\Sub"}}).Status,
              WindowsRegistryServiceErrors::KeyPathNotAllowedError);
    // The status of Failing answers for paths below it too, even for Below, which the profile does
    // not list.
    EXPECT_EQ(Ask(service, 8, {{"keyPath", "HKLM\\SOFTWARE\\Failing\\Below"}}).Status,
              WindowsRegistryServiceErrors::InternalError);
}

TEST(RegistryServiceRules, AProfileThatCannotBeServedIsRefused) {
    // In order: data that is no object, an unknown root, a value without dataType, an environment
    // entry that is not text, and a notAllowed path with an unknown root. The constructor throws,
    // so such a profile fails before a command is served.
    for (const char* data :
         {R"([])", R"({"keys": {"HKXX\\A": {}}})", R"({"keys": {"HKLM\\A": {"v": {"valueData": 1}}}})",
          R"({"environment": {"A": 1}})", R"({"notAllowed": ["Nowhere\\A"]})"})
        EXPECT_THROW(RegistryService(ParseJson(data)), std::invalid_argument) << data;
}

class RegistryThroughTheSdk : public SimulatorTest {
protected:
    // Runs before each test, so the keys a test writes or deletes start again from kData.
    void SetUp() override { Serve("WindowsRegistryService", kData); }
};

TEST_F(RegistryThroughTheSdk, ReadWriteTestAndDelete) {
    EXPECT_TRUE(Reg::CheckKeyPathExistsAsync(Kaviro).get());
    auto version = Reg::ReadRegistryValueAsync(Kaviro, "Version").get();
    EXPECT_EQ(version.DataType, RegistryValueDataTypes::REG_SZ);
    EXPECT_EQ(version.DataValue, "1.21.0.0");
    auto location =
        Reg::ReadRegistryValueAsync("HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro", "FeatureFileLocation").get();
    EXPECT_EQ(location.DataValue, "C:\\QX");

    // Neither QX nor Test exists under HKCU's SOFTWARE in kData, so the one write of Deep has to
    // make its parents as well.
    const char* key = "HKCU\\SOFTWARE\\QX\\Test\\Deep";
    EXPECT_FALSE(Reg::CheckKeyPathExistsAsync(key).get());
    EXPECT_TRUE(Reg::WriteRegistryKeyAsync(key).get());
    EXPECT_TRUE(Reg::CheckKeyPathExistsAsync(key).get());
    EXPECT_TRUE(Reg::WriteRegistryValueAsync(key, "Count", RegistryValueDataTypes::REG_DWORD, 5).get());
    EXPECT_TRUE(Reg::WriteRegistryValueAsync(key, "Names", RegistryValueDataTypes::REG_MULTI_SZ, Json{"a", "b"}).get());
    auto values = Reg::ReadRegistryValuesAsync(key).get();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values["Count"].DataType, RegistryValueDataTypes::REG_DWORD);
    EXPECT_EQ(values["Count"].DataValue, 5);
    EXPECT_EQ(values["Names"].DataValue, (Json{"a", "b"}));

    // The name matches without case, so count removes Count. The second delete finds nothing and
    // answers false rather than failing, and Names is left as the one value.
    EXPECT_TRUE(Reg::DeleteRegistryValueAsync(key, "count").get());
    EXPECT_FALSE(Reg::DeleteRegistryValueAsync(key, "Count").get());
    EXPECT_EQ(Reg::ReadRegistryValuesAsync(key).get().size(), 1u);
    EXPECT_TRUE(Reg::DeleteRegistryKeyAsync("HKCU\\SOFTWARE\\QX\\Test").get());
    EXPECT_FALSE(Reg::CheckKeyPathExistsAsync(key).get());
    EXPECT_FALSE(Reg::CheckKeyPathExistsAsync("HKCU\\SOFTWARE\\QX\\Test").get());
}

TEST_F(RegistryThroughTheSdk, SubKeysAreListedByNameWithTheirPaths) {
    // Only direct children are listed: Plugins, one level deeper, is absent. The path in the reply
    // carries the long root name though the request used HKLM.
    auto subKeys = Reg::ReadRegistrySubKeysAsync("HKLM\\SOFTWARE\\QX").get();
    ASSERT_EQ(subKeys.size(), 1u);
    EXPECT_EQ(subKeys["Kaviro"], "HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro");
    EXPECT_TRUE(Reg::ReadRegistrySubKeysAsync("HKLM\\SOFTWARE\\QX\\Kaviro\\Plugins\\Audio").get().empty());
}

TEST_F(RegistryThroughTheSdk, ExpandedTextsAndAValueMissingFromTheReply) {
    auto dir = Reg::ReadRegistryValueAsync(Kaviro, "InstallDir", true).get();
    EXPECT_EQ(dir.DataType, RegistryValueDataTypes::REG_EXPAND_SZ);
    EXPECT_EQ(dir.DataValue, "C:\\Program Files\\QX %Nope%C:\\Program Files\\Kaviro%");
    // The service answers success with an empty result here; the failure and its text come from
    // the SDK, which finds no entry of that name.
    auto failure = FailureOf([] { return Reg::ReadRegistryValueAsync(Kaviro, "Missing"); });
    EXPECT_EQ(failure.Message(), "The result holds no value of the requested name.");
}

TEST_F(RegistryThroughTheSdk, StatusesTheServiceMeetsOnItsOwnCarryTheTablesText) {
    struct Case {
        std::function<std::future<bool>()> call;
        std::int32_t status;
    };
    const Case cases[] = {
        {[] { return Reg::CheckKeyPathExistsAsync("HKEY_NOWHERE\\A"); },
         WindowsRegistryServiceErrors::InvalidRootKeyError},
        {[] { return Reg::WriteRegistryKeyAsync("HKLM\\SECURITY\\X"); },
         WindowsRegistryServiceErrors::KeyPathNotAllowedError},
        {[] { return Reg::DeleteRegistryKeyAsync("HKLM\\Missing"); },
         WindowsRegistryServiceErrors::KeyPathNotFoundError},
        {[] { return Reg::WriteRegistryValueAsync(Kaviro, "V", static_cast<RegistryValueDataTypes>(9), 1); },
         WindowsRegistryServiceErrors::InvalidRequestedValueDataType},
        {[] { return Reg::WriteRegistryValueAsync(Kaviro, "V", RegistryValueDataTypes::REG_DWORD, "text"); },
         WindowsRegistryServiceErrors::InternalError},
    };
    const auto& table = Enums::WindowsRegistryServiceErrors::ErrorMessages();
    for (const auto& c : cases) {
        auto failure = FailureOf(c.call);
        EXPECT_EQ(failure.HResult(), c.status);
        EXPECT_EQ(failure.Message(), *table.at(c.status));
    }
    // Kept out of the table above because this read returns a future of a value, not of bool.
    auto failure = FailureOf([] { return Reg::ReadRegistryValueAsync(Kaviro, "Broken"); });
    EXPECT_EQ(failure.HResult(), WindowsRegistryServiceErrors::InternalError);
}

class RegistryTable : public SimulatorTest {};

TEST_F(RegistryTable, EveryStatusOfTheTableReachesTheCallerWithItsText) {
    Json data{{"keys", Json::object()}};
    auto rows = RowsOf(Enums::WindowsRegistryServiceErrors::ErrorMessages());
    for (const auto& row : rows) data["keys"]["HKLM\\Fails\\" + std::to_string(row.status)] = StatusData(row.status);
    Serve("WindowsRegistryService", data);
    // Pins the size of the table: with no rows the loop below would pass without checking
    // anything.
    ASSERT_EQ(rows.size(), 9u);
    for (const auto& row : rows) {
        std::string key = "HKLM\\Fails\\" + std::to_string(row.status);
        // Neither the value v nor a subkey exists under these keys, so each of the three failures
        // comes from the key's own $status.
        for (auto failure : {FailureOf([&] { return Reg::CheckKeyPathExistsAsync(key); }),
                             FailureOf([&] { return Reg::ReadRegistryValueAsync(key, "v"); }),
                             FailureOf([&] { return Reg::ReadRegistrySubKeysAsync(key); })}) {
            EXPECT_EQ(failure.HResult(), row.status);
            EXPECT_EQ(failure.Message(), row.text);
        }
    }
}

}  // namespace
}  // namespace Velmo::Tools::Services
