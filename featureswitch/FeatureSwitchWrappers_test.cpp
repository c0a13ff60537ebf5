// The seams' defaults: the companion fallbacks of the registry and file reads, the exact service requests,
// the capability read of the home-information service, the package's architecture, and the app-service
// channel to the companion.
#include "featureswitch/FeatureSwitchWrappers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "bridge/testing/SdkTestHost.h"
#include "featureswitch/FeatureSwitchTestSupport.h"
#include "platform/winrt/AppServiceActivation.h"

namespace QX::AppFramework::FeatureSwitch::Testing {
namespace {

using Qx::Bridge::Client::SDKs::Testing::SysInfoHostTest;
using Qx::Bridge::Client::SDKs::WindowsRegistrySDK::Enums::RegistryValueDataTypes;

// The companion answers every request with {"result": value}, or without "result" for a null value.
std::function<std::optional<WinRT::ValueSet>(const WinRT::ValueSet&)> Answering(const Json& value) {
    // A null value gives an empty reply set, not a missing reply: the companion answered, but
    // without a "result".
    return [value](const WinRT::ValueSet&) {
        WinRT::ValueSet reply;
        if (!value.is_null()) reply = WinRT::ValueSet::FromJson(Json{{"result", value}});
        return reply;
    };
}

TEST(RegistryWrapper, AFailedServiceReadAsksTheCompanionAndNeverFails) {
    auto settings = std::make_shared<FakeSettings>();
    RegistryWrapper registry(settings);
    settings->policyValue = "C:\\Service";
    auto read = registry.ReadRegistryValueAsync("HKEY_X", "V").Wait();
    EXPECT_EQ(read.ToJson(), Json({{"dataType", 1}, {"valueData", "C:\\Service"}}));
    // Service reads and companion messages share one log, so a count of one proves that the
    // fallback was not tried.
    EXPECT_EQ(settings->Requests().size(), 1u) << "no companion request";

    settings->policyValue.reset();
    // An answer with a result gets data type 1 whatever its JSON type: 5 and false are kept as
    // they are, not turned into text. An absent result or an absent companion gives type 0.
    struct Case {
        const char* name;
        bool companion;
        Json answer;
        Json record;
    } cases[] = {
        {"a text", true, "C:\\Companion", {{"dataType", 1}, {"valueData", "C:\\Companion"}}},
        {"a number", true, 5, {{"dataType", 1}, {"valueData", 5}}},
        {"a boolean", true, false, {{"dataType", 1}, {"valueData", false}}},
        {"no result", true, nullptr, {{"dataType", 0}, {"valueData", nullptr}}},
        {"no companion", false, nullptr, {{"dataType", 0}, {"valueData", nullptr}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings->companion = c.companion ? Answering(c.answer) : nullptr;
        EXPECT_EQ(registry.ReadRegistryValueAsync("HKEY_X", "V").Wait().ToJson(), c.record);
    }
    // The last case has no companion, yet its message is logged: the wrapper tries to send before
    // it settles for the empty record.
    EXPECT_EQ(settings->Requests().back(),
              R"(companion DesktopExtension {"command":"getRegistryValue","keyName":"HKEY_X","valueName":"V"})");
}

TEST(FileReaderWrapper, AFailedServiceReadAsksTheCompanionAndGivesAnEmptyListWhenThatFailsToo) {
    auto settings = std::make_shared<FakeSettings>();
    FileReaderWrapper files(settings);
    // An empty file is a successful read. Its text stays "" and must not be taken for a failure,
    // which would give "{}".
    settings->files["C:\\a"] = "";
    EXPECT_EQ(files.ReadTextFileAsync("C:\\a").Wait(), "") << "the service's text, whatever it holds";
    // Unlike the registry fallback, this one accepts only a text: 5 is dropped for "{}", while
    // "[1]" passes although it is not an object.
    struct Case {
        const char* name;
        bool companion;
        Json answer;
        OptionalText text;
    } cases[] = {
        {"a text", true, "[1]", "[1]"},
        {"a number", true, 5, "{}"},
        {"no result", true, nullptr, "{}"},
        {"no companion", false, nullptr, "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings->companion = c.companion ? Answering(c.answer) : nullptr;
        EXPECT_EQ(files.ReadTextFileAsync("C:\\b").Wait(), c.text);
    }
    EXPECT_EQ(settings->Requests().back(), R"(companion DesktopExtension {"command":"readTextFile","path":"C:\\b"})");
}

TEST(FileReaderWrapper, ReadAllTextDecodesUtf8WithoutItsByteOrderMark) {
    ::Velmo::Testing::TempDir dir;
    auto file = dir.Path() / "list";
    // The temporary stream closes the file at the end of the statement, before it is read. The
    // bytes hold the mark EF BB BF, the valid pair C3 A9 and a lone FF. On reading, the mark goes,
    // C3 A9 stays and FF becomes EF BF BD, the UTF-8 form of U+FFFD.
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF{\"caf\xC3\xA9\": \"\xFF\"}";
    FileReaderWrapper files;
    EXPECT_EQ(files.ReadAllText(file.string()), "{\"caf\xC3\xA9\": \"\xEF\xBF\xBD\"}");
    try {
        files.ReadAllText((dir.Path() / "missing").string());
        ADD_FAILURE() << "read a missing file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Could not find file '" + (dir.Path() / "missing").string() + "'.");
    }
}

TEST(OSArchitectureWrapper, EachNameHoldsForItsArchitectureAndANeutralPackageForNone) {
    using WinRT::ProcessorArchitecture;
    // In each row the first flag is true exactly when one of the other three is. Arm, though a
    // definite architecture, is eligible for none, just like Neutral.
    struct Case {
        ProcessorArchitecture architecture;
        bool all, x86, x64, arm64;
    } cases[] = {
        {ProcessorArchitecture::X64, true, false, true, false},
        {ProcessorArchitecture::X86, true, true, false, false},
        {ProcessorArchitecture::Arm64, true, false, false, true},
        {ProcessorArchitecture::Neutral, false, false, false, false},
        {ProcessorArchitecture::Arm, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.architecture));
        OSArchitectureWrapper wrapper(c.architecture);
        EXPECT_EQ(wrapper.IsEligibleForAllPlatforms(), c.all);
        EXPECT_EQ(wrapper.IsEligibleForX86(), c.x86);
        EXPECT_EQ(wrapper.IsEligibleForX64(), c.x64);
        EXPECT_EQ(wrapper.IsEligibleForArm64(), c.arm64);
    }
    // The default constructor reads the package's identity at once, so the scope that supplies the
    // package has to exist first. The cases above pass their architecture in.
    FeatureSwitchTestScope scope;  // an x64 package
    EXPECT_TRUE(OSArchitectureWrapper().IsEligibleForX64());
}

// ---- against the services ----

class DefaultWrappersTest : public SysInfoHostTest {
protected:
    // Parsed, so that the order of keys in a message does not matter. It sees just the newest
    // command, so each check must follow its own call directly.
    Json LastMessage() const { return ParseJson(Commands().back().Message); }
    FeatureSwitchTestScope scope;
};

TEST_F(DefaultWrappersTest, TheDefaultsSendTheExactServiceRequests) {
    AnswerResult("WindowsRegistryService", 4, R"({"FeatureFileLocation":{"dataType":1,"valueData":"C:\\P"}})");
    auto value =
        Wrappers::SettingsHelper().ReadRegistryValueAsync("HKEY_CURRENT_USER\\P", "FeatureFileLocation").Wait();
    EXPECT_EQ(value.DataValue, "C:\\P");
    EXPECT_EQ(LastMessage(), ParseJson(R"({"keyPath":"HKEY_CURRENT_USER\\P","regKeyValueName":"FeatureFileLocation",)"
                                       R"("expandString":false})"));

    AnswerResult("WindowsRegistryService", 0, "true");
    EXPECT_TRUE(RegistryWrapper().CheckPathExists("HKEY_LOCAL_MACHINE\\K").Wait());
    EXPECT_EQ(LastMessage(), Json({{"keyPath", "HKEY_LOCAL_MACHINE\\K"}}));

    // The result is a JSON string that itself holds JSON. One level is decoded, giving the text
    // {"a":{}}, and the list inside stays unparsed.
    AnswerResult("FileSystemService", 4, R"("{\"a\":{}}")");
    EXPECT_EQ(Wrappers::SettingsHelper().ReadTextFileAsync("C:\\P\\enabled_feature_list").Wait(), R"({"a":{}})");
    EXPECT_EQ(LastMessage(), Json({{"path", "C:\\P\\enabled_feature_list"}}));

    AnswerResult("WMIService", 0x10, R"("QX-MB-2207")");
    EXPECT_EQ(WmiWrapper().TryGetSsidAsync().Wait(), "QX-MB-2207");
    EXPECT_EQ(LastMessage(), ParseJson(R"({"property":"Product","wmiClass":"Win32_BaseBoard","filter":null,)"
                                       R"("wmiNamespace":"ROOT\\CIMV2"})"));
    // A null result is a success without a text, while the failed call at the end of this test
    // throws.
    AnswerResult("WMIService", 0x10, "null");
    EXPECT_EQ(WmiWrapper().TryGetSsidAsync().Wait(), std::nullopt);

    // The reply names two instances but carries only key "1". The vector takes its size from the
    // count, so key "1" fills index 0 and index 1 stays empty instead of being cut off.
    AnswerResult("SMBiosService", 3, R"({"instance":2,"1":"QX Kaviro 14"})");
    EXPECT_EQ(SmbiosWrapper().ReadString(1, 1).Wait(), (std::vector<OptionalText>{"QX Kaviro 14", std::nullopt}));
    EXPECT_EQ(LastMessage(), Json({{"type", 1}, {"index", 1}}));

    Answer("WMIService", 0x10, 0x20000001);
    EXPECT_THROW(WmiWrapper().TryGetSsidAsync().Wait(), Qx::Bridge::Client::Exceptions::HsaClientException);
}

TEST(CapabilitiesWrapper, TarnCapIsOneMemoryUsageReadThatAnsweredAndAFailedReadIsFalse) {
    FeatureSwitchTestScope scope;
    Qx::Bridge::Testing::HostedServices services({"QXAppHelperRpcEndpoint"});
    std::int32_t status = 0;
    // The handler holds status by reference, so changing the variable changes the next answer
    // while the services keep running.
    services->On("HomeInfoService", 0x12, [&](const std::string&, const ::Velmo::Platform::NativeRpc::ProgressSink&) {
        return ::Velmo::Platform::NativeRpc::ServiceReply{status, R"({"result":61})"};
    });
    services->Start();
    CapabilitiesWrapper capabilities;
    EXPECT_TRUE(capabilities.IsEnabledTarnCapability());
    status = 0x20000001;
    EXPECT_FALSE(capabilities.IsEnabledTarnCapability());
    // One command per check: the first answer is not cached and the failed read is not repeated.
    EXPECT_EQ(services->Commands().size(), 2u);
}

TEST(SettingsHelper, TheCompanionIsReachedOverItsRegisteredConnectionOnly) {
    FeatureSwitchTestScope scope;
    Wrappers::SettingsHelper settings;
    WinRT::ValueSet request{{"command", std::string("getRegistryValue")}};
    try {
        settings.SendMessageToAppService("DesktopExtension", request).Wait();
        ADD_FAILURE() << "sent without a connection";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("No internal app service connection to send message to."),
                  std::string::npos);
    }
    // The companion connects to its own package's "DesktopExtension"; the channel stores that connection.
    const std::string own = WinRT::Package::Current().Id().FamilyName();
    auto activation = WinRT::AppServiceActivation::Create("DesktopExtension", own);
    // The companion opens the connection but is the side that answers, so the handler sits on the
    // caller's end.
    activation.CallerConnection->RequestReceived.Add(
        [](const std::shared_ptr<WinRT::AppServiceConnection>&, const WinRT::AppServiceRequestReceivedEventArgs& args) {
            args.Request().SendResponse(WinRT::ValueSet{{"result", std::string("C:\\Policies")}});
        });
    // The caller's family name is this package's own, which makes the connection internal. The
    // registry is still empty, and only an internal caller may add a new name.
    AppService::AppServiceConnectionManager::Instance().AddAppServiceConnection(activation.TaskInstance, own);
    auto reply = settings.SendMessageToAppService("DesktopExtension", request).Wait();
    // The payload is the whole reply set as JSON text, so a caller still has to take "result" out
    // of it.
    EXPECT_EQ(reply.Payload, R"({"result":"C:\\Policies"})");
    activation.CallerConnection->Close();
}

}  // namespace
}  // namespace QX::AppFramework::FeatureSwitch::Testing
