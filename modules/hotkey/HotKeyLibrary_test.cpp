// The key library's own rules: how a save reply reads, and how thumbnails survive broken productions.
#include "modules/hotkey/HotKeyLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/winrt/StorageFile.h"
#include "testing/PackageScope.h"

namespace QX::AppFramework::Hotkey {
namespace {

namespace WinRT = ::Velmo::Platform::WinRT;

TEST(HotKeyLibraryTest, ASaveReplyIsTrueOnlyForTrueInAnyCaseWithBlanksAround) {
    for (const char* reply : {"true", "TRUE", " TRUE ", "\tTrue\r\n"}) EXPECT_TRUE(HotKeyLibrary::IsTrueReply(reply));
    // Only the ends are trimmed and the rest is compared whole, so "true false" fails, and " "
    // fails because nothing is left.
    for (const char* reply : {"false", "", " ", "1", "yes", "true false", "truex"})
        EXPECT_FALSE(HotKeyLibrary::IsTrueReply(reply)) << reply;
    EXPECT_FALSE(HotKeyLibrary::IsTrueReply(std::nullopt));
}

// The thumbnail faults are static state that outlives a test, so the destructor resets them even
// when an assertion has failed. Otherwise they would carry over into the next test.
class ThumbnailProductionTest : public ::testing::Test {
protected:
    ~ThumbnailProductionTest() override { WinRT::StorageItemThumbnail::ResetForTesting(); }

    std::filesystem::path Temp() const { return package.DataFolder() / "TempState"; }
    static std::string ReadAll(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The picture a production without faults gives.
    std::string Whole() const {
        // The probe lies beside TempState, not in it, so NamesInTemp does not list it. Its
        // extension and size match the tests' calls, which makes the bytes comparable.
        auto file = Temp().parent_path() / "probe.EXE";
        std::ofstream(file).flush();
        auto t = WinRT::StorageFile(file).GetThumbnail(WinRT::ThumbnailMode::SingleItem, 64);
        std::string all;
        for (std::string part; !(part = t->Read(1 << 20)).empty();) all += part;
        return all;
    }
    std::vector<std::string> NamesInTemp() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Temp())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    ::Velmo::Testing::PackageScope package;
};

TEST_F(ThumbnailProductionTest, ShortReadsStillGiveTheWholePicture) {
    const std::string whole = Whole();
    WinRT::StorageItemThumbnail::SetFaultsForTesting({.MaxReadBytes = 100});
    auto path = HotKeyLibrary::GetThumbnailImage("C:\\a.EXE", 64);
    EXPECT_EQ(path, (Temp() / "EXE.png").string());
    EXPECT_TRUE(ReadAll(path) == whole);
}

TEST_F(ThumbnailProductionTest, AFailurePartWayLeavesNoPictureAndTheNextCallMakesAWholeOne) {
    const std::string whole = Whole();
    // The failure comes while the picture is still being gathered in memory, so EXE.png has not
    // been created yet. The work file stays because it is deleted only after the picture is
    // stored; the next call writes it again, then removes it.
    WinRT::StorageItemThumbnail::SetFaultsForTesting({.MaxReadBytes = 100, .FailAfterBytes = 300});
    EXPECT_EQ(HotKeyLibrary::GetThumbnailImage("C:\\a.EXE", 64), "");
    EXPECT_EQ(NamesInTemp(), std::vector<std::string>{"dummy.EXE"}) << "no picture and no temporary";
    WinRT::StorageItemThumbnail::ResetForTesting();
    auto path = HotKeyLibrary::GetThumbnailImage("C:\\a.EXE", 64);
    EXPECT_TRUE(ReadAll(path) == whole);
    EXPECT_EQ(NamesInTemp(), std::vector<std::string>{"EXE.png"});
}

TEST_F(ThumbnailProductionTest, AStreamEndingEarlyGivesWhatItHadWithoutWaiting) {
    const std::string whole = Whole();
    // An empty read ends the library's loop. Without that break, a reported size that still counts
    // the 10 bytes would keep it reading for ever.
    WinRT::StorageItemThumbnail::SetFaultsForTesting({.MissingBytes = 10});
    auto path = HotKeyLibrary::GetThumbnailImage("C:\\a.EXE", 64);
    EXPECT_TRUE(ReadAll(path) == whole.substr(0, whole.size() - 10));
}

TEST_F(ThumbnailProductionTest, APictureMadeMeanwhileIsKeptAndTheLaterOneTakesTheNextName) {
    bool raced = false;
    WinRT::StorageItemThumbnail::SetFaultsForTesting({.BeforeRead = [&] {
        // The first read comes after the library has found no EXE.png, so the file appears between
        // that check and the creation. CreateFile then returns false and the loop tries n = 2. The
        // exchange stops later reads from writing again.
        if (!std::exchange(raced, true)) std::ofstream(Temp() / "EXE.png") << "earlier";
    }});
    EXPECT_EQ(HotKeyLibrary::GetThumbnailImage("C:\\a.EXE", 64), (Temp() / "EXE (2).png").string());
    EXPECT_EQ(ReadAll(Temp() / "EXE.png"), "earlier");
    WinRT::StorageItemThumbnail::ResetForTesting();
    EXPECT_EQ(HotKeyLibrary::GetThumbnailImage("C:\\b.EXE", 64), (Temp() / "EXE.png").string());
}

}  // namespace
}  // namespace QX::AppFramework::Hotkey
