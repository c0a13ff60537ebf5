// The shipped sample profile answers the system-information SDKs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/sdks/dorn/Diagnostics.h"
#include "bridge/sdks/dorn/DornTestSupport.h"
#include "bridge/sdks/dorn/Platform.h"
#include "bridge/sdks/dorn/PowerControl.h"
#include "bridge/sdks/dorn/PrivacyPanel.h"
#include "bridge/sdks/filesystem/FileSystemHelper.h"
#include "bridge/sdks/registry/WindowsRegistryHelper.h"
#include "bridge/sdks/smbios/SMBiosHelper.h"
#include "bridge/sdks/wmi/WMIHelper.h"
#include "tools/services/ServiceTestSupport.h"

namespace Velmo::Tools::Services {
namespace {

using namespace Testing;
namespace SDKs = Qx::Bridge::Client::SDKs;
using ::testing::ElementsAre;

class SampleProfileTest : public SimulatorTest {
protected:
    // The folder passed on with the file lets relative paths inside the profile resolve wherever
    // the test is started from.
    void ServeSample() { ServeFile(VELMO_SAMPLE_PROFILE); }
};

// One simulator serves the whole profile, and the SDKs are asked in turn, so a mistake in any
// service's part of the profile shows up here. File, registry and WMI lookups use names, while
// SMBIOS values are reached by structure type and byte offset.
TEST_F(SampleProfileTest, AnswersEverySystemInformationService) {
    ServeSample();

    using SDKs::FileSystemSDK::FileSystemHelper;
    // Only the start of the text is pinned, so the rest of the file can change without breaking
    // the test.
    EXPECT_THAT(*FileSystemHelper::ReadTextFileAsync("C:\\ProgramData\\QX\\Kaviro\\Readme.txt").get(),
                ::testing::StartsWith("Velmo sample machine"));
    EXPECT_EQ(FileSystemHelper::GetFileSystemObjectAsync("C:\\Program Files\\QX\\Kaviro\\Kaviro.exe").get().FileVersion,
              "1.21.0.0");

    using SDKs::WindowsRegistrySDK::WindowsRegistryHelper;
    EXPECT_EQ(
        WindowsRegistryHelper::ReadRegistryValueAsync("HKEY_LOCAL_MACHINE\\SOFTWARE\\QX\\Kaviro", "InstallDir", true)
            .get()
            .DataValue,
        "C:\\Program Files\\QX\\Kaviro");
    EXPECT_TRUE(
        WindowsRegistryHelper::CheckKeyPathExistsAsync("HKEY_CURRENT_USER\\SOFTWARE\\Policies\\QX\\Kaviro").get());

    // Every string of the profile's structures, each read at the offset of its field.
    using SDKs::SmbiosSDK::SMBiosHelper;
    // ReadString gives a list, and ElementsAre with one text demands exactly one entry, so a
    // second structure of the same type in the profile would fail here. Offsets missing from the
    // table, such as 0x06 of type 0, hold no string.
    struct Field {
        std::int32_t type, offset;
        const char* text;
    } fields[] = {
        {0, 0x04, "QX"},
        {0, 0x05, "QXB1.21"},
        {0, 0x08, "05/12/2025"},
        {1, 0x04, "QX"},
        {1, 0x05, "KV14G2"},
        {1, 0x06, "Kaviro 14 Gen 2"},
        {1, 0x07, "QXSN0000SAMPLE"},
        {1, 0x19, "QX_KV14G2"},
        {1, 0x1A, "1D4C_CONNBK Kaviro"},
        {2, 0x04, "QX"},
        {2, 0x05, "22A7"},
        {2, 0x06, "Rev 1.0"},
        {2, 0x07, "QXBD0000SAMPLE"},
        {2, 0x08, "Not Available"},
        {2, 0x0A, "Not Available"},
    };
    // The failure message prints the offset in decimal, so field 0x1A of type 1 shows as 1/26.
    for (const auto& f : fields)
        EXPECT_THAT(SMBiosHelper::ReadString(f.type, f.offset).get(), ElementsAre(f.text)) << f.type << "/" << f.offset;
    // This word fills bytes 6 and 7, between the string fields at 0x05 and 0x08. SMBIOS stores it
    // low byte first, as 00 E8.
    EXPECT_THAT(SMBiosHelper::ReadWord(0, 6).get(), ElementsAre(0xE800));
    EXPECT_EQ(SMBiosHelper::ReadType(11).get().size(), 2u);  // OEM strings, the first with a byte above 127

    using SDKs::WMISDK::WMIHelper;
    EXPECT_EQ(WMIHelper::GetWmiPropertyValueAsync<std::string>("Product", "Win32_BaseBoard").get(), "QX-MB-2207");
    // This query also narrows the instances by a condition and names a namespace, which the one
    // above leaves to the defaults.
    EXPECT_EQ(WMIHelper::GetWmiPropertyValueAsync<std::string>("CurrentSetting", "QXBIOS_BIOSEnumeration",
                                                               "Name = 'WakeOnLAN'", "ROOT\\QX\\InstrumentedBIOS")
                  .get(),
              "Disable");
}

TEST_F(SampleProfileTest, AnswersTheBiosCommandSdk) {
    ServeSample();
    namespace Dorn = SDKs::DornSDK;
    Dorn::Testing::YearFormatScope unknownFormat;
    std::string text;
    ASSERT_TRUE(Dorn::Commands::Diagnostics().GetWarranty(text));
    // The simulated BIOS holds 6 or 8 characters, so this ten-character date is put together on
    // the SDK's side.
    EXPECT_EQ(text, "11/18/2027");
    bool flag = false;
    ASSERT_TRUE(Dorn::Commands::PrivacyPanel().GetSupported(flag));
    EXPECT_TRUE(flag);
    Dorn::Commands::PowerControl power;
    ASSERT_TRUE(power.GetPowerControlEnabled(flag));
    EXPECT_TRUE(flag);
    // The flag is still true from the call before, so reading false shows that this call really
    // wrote it.
    ASSERT_TRUE(power.GetPasswordEnabled(flag));
    EXPECT_FALSE(flag);
    ASSERT_TRUE(power.GetBatteryInfo(1, text));
    // The label has 14 characters in a 16-byte field. Matching the closing tag as well proves that
    // the two padding zeros are dropped.
    EXPECT_THAT(text, ::testing::HasSubstr("<CTLabel>3ZAB7Q2K1N8L4F</CTLabel>"));
    ASSERT_TRUE(Dorn::Commands::Platform().GetManufacturer(text));
    EXPECT_EQ(text, "QX");
}

}  // namespace
}  // namespace Velmo::Tools::Services
