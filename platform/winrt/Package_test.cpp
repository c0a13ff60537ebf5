/*
 * Checks publisher id derivation, manifest parsing and the once-per-process caching of the package
 * identity. The fixture points VELMO_PACKAGE_DIR at a temporary folder, into which a test writes
 * the manifest it wants before asking Package for the identity. Because the answer is cached
 * process-wide, the fixture resets it around each test, and tests that change the manifest midway
 * reset it themselves. The plain tests at either end need no manifest and do without the fixture.
 */
#include "platform/winrt/Package.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <vector>

#include "platform/winrt/testhelper/TestEnvironment.h"

namespace Velmo::Platform::WinRT {
namespace {

using Testing::ScopedEnv;
using Testing::TempFolder;

constexpr const char* MicrosoftPublisher =
    "CN=Microsoft Corporation, O=Microsoft Corporation, L=Redmond, S=Washington, C=US";

// The attributes are inserted as they are, so a test can omit or spoil a single one while the rest
// of the document stays well formed.
std::string ManifestWithIdentity(const std::string& identityAttributes) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<Package xmlns=\"http://schemas.microsoft.com/appx/manifest/foundation/windows10\"\n"
           "         xmlns:uap=\"http://schemas.microsoft.com/appx/manifest/uap/windows10\">\n"
           "  <Identity " +
           identityAttributes +
           " />\n"
           "  <Properties><DisplayName>Velmo</DisplayName></Properties>\n"
           "</Package>\n";
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // Package reads it; an existing manifest is truncated and replaced.
    std::ofstream(path, std::ios::binary) << text;
}

class PackageTest : public ::testing::Test {
protected:
    // The reset before a test drops an identity cached by earlier code in the same process, and
    // the one after it keeps this test's identity from reaching the next.
    void SetUp() override { Package::ResetForTesting(); }
    void TearDown() override { Package::ResetForTesting(); }

    void WriteManifest(const std::string& text) { WriteFile(dir_.Path() / "AppxManifest.xml", text); }

    // Must stay declared before packageDir_, whose initializer reads the folder's path.
    TempFolder dir_;
    ScopedEnv packageDir_{"VELMO_PACKAGE_DIR", dir_.Path().string()};
};

TEST(PackageId, PublisherIdMatchesThePlatformsForKnownPublishers) {
    // Published ids of real publishers pin the whole chain of UTF-16LE bytes, SHA-256 and
    // alphabet; a slip in byte order or bit position would change them.
    EXPECT_EQ(PackageId::PublisherIdOf(MicrosoftPublisher), "8wekyb3d8bbwe");
    EXPECT_EQ(PackageId::PublisherIdOf("CN=Microsoft Windows, O=Microsoft Corporation, L=Redmond, S=Washington, C=US"),
              "cw5n1h2txyewy");
}

TEST(PackageId, FamilyNameIsNameUnderscorePublisherId) {
    PackageId id("Velmo.Companion", MicrosoftPublisher, {1, 2, 3, 4}, ProcessorArchitecture::X64);
    EXPECT_EQ(id.PublisherId(), "8wekyb3d8bbwe");
    EXPECT_EQ(id.FamilyName(), "Velmo.Companion_8wekyb3d8bbwe");
}

TEST_F(PackageTest, IdentityComesFromTheManifestInThePackageFolder) {
    // The version covers both ends of the range, 0 and 65535, and a value above 32767 that a
    // signed 16-bit type could not hold.
    WriteManifest(ManifestWithIdentity("Name=\"Velmo.Companion\" Publisher=\"" + std::string(MicrosoftPublisher) +
                                       "\" Version=\"10.49999.65535.0\" ProcessorArchitecture=\"x64\""));
    ASSERT_TRUE(Package::HasIdentity());
    Package p = Package::Current();
    EXPECT_EQ(p.Id().Name(), "Velmo.Companion");
    EXPECT_EQ(p.Id().Publisher(), MicrosoftPublisher);
    EXPECT_EQ(p.Id().FamilyName(), "Velmo.Companion_8wekyb3d8bbwe");
    EXPECT_EQ(p.Id().Version(), (PackageVersion{10, 49999, 65535, 0}));
    EXPECT_EQ(p.Id().Architecture(), ProcessorArchitecture::X64);
    // FromFolder resolves links in the folder's path, so the expected path must be canonical too,
    // for instance when the temporary directory is reached through a link.
    EXPECT_EQ(p.InstalledLocation().Path(), std::filesystem::canonical(dir_.Path()));
}

TEST_F(PackageTest, ArchitectureDefaultsToNeutral) {
    WriteManifest(ManifestWithIdentity("Name=\"Velmo\" Publisher=\"CN=Velmo\" Version=\"1.0.0.0\""));
    EXPECT_EQ(Package::Current().Id().Architecture(), ProcessorArchitecture::Neutral);
}

TEST_F(PackageTest, IdentityIsReadOncePerProcessUntilReset) {
    WriteManifest(ManifestWithIdentity("Name=\"First\" Publisher=\"CN=Velmo\" Version=\"1.0.0.0\""));
    // Concurrent first calls all see the one identity.
    std::vector<std::future<std::string>> names;
    // The async policy gives each call its own thread. Nothing is cached yet after SetUp, so the
    // eight calls compete to do the first load.
    for (int i = 0; i < 8; ++i)
        names.push_back(std::async(std::launch::async, [] { return Package::Current().Id().Name(); }));
    for (auto& n : names) EXPECT_EQ(n.get(), "First");

    WriteManifest(ManifestWithIdentity("Name=\"Second\" Publisher=\"CN=Velmo\" Version=\"1.0.0.0\""));
    // The file now says "Second", but the cached answer still wins until the reset below.
    EXPECT_EQ(Package::Current().Id().Name(), "First");
    Package::ResetForTesting();
    EXPECT_EQ(Package::Current().Id().Name(), "Second");
}

TEST_F(PackageTest, NoManifestMeansNoIdentity) {
    EXPECT_FALSE(Package::HasIdentity());
    try {
        Package::Current();
        // FAIL returns from the test without throwing, so it cannot be caught by the handler
        // below.
        FAIL() << "expected NoPackageIdentityError";
    } catch (const NoPackageIdentityError& e) {
        EXPECT_EQ(e.HResult(), static_cast<std::int32_t>(0x80073D54));
        EXPECT_NE(std::string(e.what()).find("The process has no package identity"), std::string::npos);
        // The message has to carry the specific reason as well as the general text, since the
        // reason is what tells a user which file is missing.
        EXPECT_NE(std::string(e.what()).find("no AppxManifest.xml"), std::string::npos);
    }
    // The answer is kept: a manifest that appears later counts only after a reset.
    WriteManifest(ManifestWithIdentity("Name=\"Velmo\" Publisher=\"CN=Velmo\" Version=\"1.0.0.0\""));
    // Shows that a negative answer is cached just like a positive one.
    EXPECT_FALSE(Package::HasIdentity());
    Package::ResetForTesting();
    EXPECT_TRUE(Package::HasIdentity());
}

TEST_F(PackageTest, ManifestWithoutValidIdentityMeansNoIdentity) {
    struct Case {
        const char* what;
        std::string manifest;
    };
    const std::string publisher = "Publisher=\"CN=Velmo\" ";
    // From "no name" on, each manifest has a single defect among otherwise valid attributes, so a
    // rejection can be traced to the rule being tested. The "other root" case likewise carries a
    // complete Identity, leaving only the root's name at fault.
    const Case cases[] = {
        {"not XML", "<Package><Identity Name=\"Velmo\""},
        {"other root", "<Manifest><Identity Name=\"Velmo\" Publisher=\"CN=Velmo\" Version=\"1.0.0.0\"/></Manifest>"},
        {"no Identity", "<Package xmlns=\"http://schemas.microsoft.com/appx/manifest/foundation/windows10\"/>"},
        {"no name", ManifestWithIdentity(publisher + "Version=\"1.0.0.0\"")},
        {"short name", ManifestWithIdentity("Name=\"ab\" " + publisher + "Version=\"1.0.0.0\"")},
        {"slash in name", ManifestWithIdentity("Name=\"a/../b\" " + publisher + "Version=\"1.0.0.0\"")},
        {"no publisher", ManifestWithIdentity("Name=\"Velmo\" Version=\"1.0.0.0\"")},
        {"three-part version", ManifestWithIdentity("Name=\"Velmo\" " + publisher + "Version=\"1.2.3\"")},
        {"five-part version", ManifestWithIdentity("Name=\"Velmo\" " + publisher + "Version=\"1.2.3.4.5\"")},
        {"part above 65535", ManifestWithIdentity("Name=\"Velmo\" " + publisher + "Version=\"1.65536.0.0\"")},
        {"signed part", ManifestWithIdentity("Name=\"Velmo\" " + publisher + "Version=\"1.+2.0.0\"")},
        {"empty part", ManifestWithIdentity("Name=\"Velmo\" " + publisher + "Version=\"1..0.0\"")},
        {"unknown architecture",
         ManifestWithIdentity("Name=\"Velmo\" " + publisher + "Version=\"1.0.0.0\" ProcessorArchitecture=\"mips\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, every case after the first would pass on the cached refusal of the one
        // before it and its manifest would not be read.
        Package::ResetForTesting();
        WriteManifest(c.manifest);
        EXPECT_FALSE(Package::HasIdentity());
        // HasIdentity has already stored the outcome, so this checks that Current throws from the
        // stored reason and not just from a fresh read.
        EXPECT_THROW(Package::Current(), NoPackageIdentityError);
    }
}

TEST_F(PackageTest, TestHookReplacesIdentity) {
    // No manifest is written in this test, so the identity seen below can come only from the hook.
    Package::SetCurrentForTesting(
        Package(PackageId("Velmo", "CN=Velmo", {2, 0, 0, 0}, ProcessorArchitecture::Arm64), "/opt/velmo"));
    EXPECT_EQ(Package::Current().Id().Version().Major, 2);
    EXPECT_EQ(Package::Current().InstalledLocation().Path(), "/opt/velmo");
    Package::SetCurrentForTesting(std::nullopt);
    EXPECT_FALSE(Package::HasIdentity());
}

TEST(PackageFolder, DefaultsToTheExecutablesFolder) {
    // DefaultFolder reads the environment on each call and caches nothing, so no Package reset is
    // needed here.
    ScopedEnv unset("VELMO_PACKAGE_DIR", std::nullopt);
    EXPECT_EQ(Package::DefaultFolder(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace Velmo::Platform::WinRT
