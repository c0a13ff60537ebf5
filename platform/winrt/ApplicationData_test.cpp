/*
 * Checks the settings and folders of ApplicationData against real files in a temporary folder.
 * Separate ApplicationData instances stand for separate starts of the application, since each
 * opens its own store, and Probe runs child processes that read, write, lock or get killed on the
 * same file. The tests cover value round trips, key case, path selection, concurrent writers,
 * damaged and locked files, and transactions. Two of them replace the process-wide clock with a
 * manual one and put it back afterwards.
 */
#include "platform/winrt/ApplicationData.h"

#include <unistd.h>

#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <future>
#include <limits>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/winrt/testhelper/ProbeProcess.h"
#include "platform/winrt/testhelper/TestEnvironment.h"

namespace Velmo::Platform::WinRT {
namespace {

using namespace std::chrono;
using ::testing::ElementsAre;
using Testing::Probe;
using Testing::ScopedEnv;
using Testing::TempFolder;

// The package identity and the instance behind Current() belong to the whole process, so both are
// reset before and after each test; otherwise one test's identity or root would carry over into
// the next.
class ApplicationDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        Package::ResetForTesting();
        ApplicationData::ResetForTesting();
    }
    void TearDown() override {
        ApplicationData::ResetForTesting();
        Package::ResetForTesting();
    }

    TempFolder root_;
    // The expected date texts are in US form, month first and with a 12-hour clock, so the locale
    // is pinned here.
    ScopedEnv culture_{"LC_ALL", "en_US.UTF-8"};
};

TEST_F(ApplicationDataTest, EachKindRoundTripsThroughTheFileWithItsTextForm) {
    auto dec21 = sys_days{2026y / 12 / 21} + 13h + 5min + 9s;
    struct Case {
        PropertyValue value;
        std::string text;
    };
    // The length is given because a plain C string would end at the NUL and leave just "nul". It
    // is 3 + 1 + 6 + 1 bytes, plus 2 for the UTF-8 letter, which makes 13.
    const std::string withNul("nul\0inside \xC3\xA4", 13);
    // Several values are picked to expose a lossy path. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold. 0.1 + 0.2 needs all 17 digits to read back the same. In the last row 330
    // minutes is +05:30, so 13:05:09 UTC shows as 6:35:09 PM, and the fraction of a second does
    // not appear in the text.
    const Case cases[] = {
        {PropertyValue::CreateString("hello, world"), "hello, world"},
        {PropertyValue::CreateString(""), ""},
        {PropertyValue::CreateString(withNul), withNul},
        {PropertyValue::CreateBoolean(true), "True"},
        {PropertyValue::CreateBoolean(false), "False"},
        {PropertyValue::CreateInt32(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
        {PropertyValue::CreateInt64(9007199254740993), "9007199254740993"},
        {PropertyValue::CreateDouble(37.5), "37.5"},
        {PropertyValue::CreateDouble(2.0), "2"},
        {PropertyValue::CreateDouble(1e20), "1E+20"},
        {PropertyValue::CreateDouble(0.1 + 0.2), "0.30000000000000004"},
        {PropertyValue::CreateDouble(-0.0), "-0"},
        {PropertyValue::CreateDouble(std::nan("")), "NaN"},
        {PropertyValue::CreateDateTime(DateTimeOffset{dec21, 0min}), "12/21/2026 1:05:09 PM +00:00"},
        {PropertyValue::CreateDateTime(DateTimeOffset{dec21 + 123456789ns, 330min}), "12/21/2026 6:35:09 PM +05:30"},
    };
    {
        // The writer and its values both hold the store, so both go out of scope before the reader
        // opens the file. What the reader finds can then come only from disk.
        ApplicationData writer(root_.Path());
        auto values = writer.LocalSettings().Values();
        for (std::size_t i = 0; i < std::size(cases); ++i) values.Insert("k" + std::to_string(i), cases[i].value);
    }
    ApplicationData reader(root_.Path());
    auto values = reader.LocalSettings().Values();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto v = values.TryLookup("k" + std::to_string(i));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->Type(), cases[i].value.Type());
        // This has to hold for the NaN row too, so values are not compared as plain doubles. The
        // text check below is what tells -0 from 0.
        EXPECT_TRUE(*v == cases[i].value);
        EXPECT_EQ(v->ToString(), cases[i].text);
    }
}

TEST_F(ApplicationDataTest, InsertReplacesAndRemoveTellsWhetherTheKeyWasThere) {
    ApplicationData data(root_.Path());
    auto values = data.LocalSettings().Values();
    EXPECT_FALSE(values.TryLookup("app-lifecycle/first-launch").has_value());
    EXPECT_FALSE(values.HasKey("app-lifecycle/first-launch"));
    values.Insert("app-lifecycle/first-launch", PropertyValue::CreateString("true"));
    values.Insert("app-lifecycle/first-launch", PropertyValue::CreateString("second"));
    EXPECT_EQ(values.TryLookup("app-lifecycle/first-launch")->GetString(), "second");
    // Replacing a value also replaces its type: once a Boolean is stored, GetString throws instead
    // of converting, and the key still counts once.
    values.Insert("app-lifecycle/first-launch", PropertyValue::CreateBoolean(true));
    EXPECT_EQ(values.TryLookup("app-lifecycle/first-launch")->Type(), PropertyType::Boolean);
    EXPECT_THROW(values.TryLookup("app-lifecycle/first-launch")->GetString(), PropertyTypeMismatchError);
    EXPECT_EQ(values.Size(), 1u);

    EXPECT_TRUE(values.Remove("app-lifecycle/first-launch"));
    EXPECT_FALSE(values.Remove("app-lifecycle/first-launch"));
    EXPECT_FALSE(values.HasKey("app-lifecycle/first-launch"));

    // Inserted as b, a but listed as a, b: the keys come back sorted, not in the order of
    // insertion.
    values.Insert("b", PropertyValue::CreateInt32(1));
    values.Insert("a", PropertyValue::CreateInt32(2));
    EXPECT_THAT(values.Keys(), ElementsAre("a", "b"));
    values.Clear();
    EXPECT_EQ(values.Size(), 0u);
    EXPECT_TRUE(values.Keys().empty());
}

TEST_F(ApplicationDataTest, KeysIgnoreCase) {
    ApplicationData data(root_.Path());
    auto values = data.LocalSettings().Values();
    values.Insert("AutoLaunched", PropertyValue::CreateBoolean(false));
    // Same key in another spelling: the value changes to true, while the listed name stays that of
    // the first insert.
    values.Insert("AUTOLAUNCHED", PropertyValue::CreateBoolean(true));
    EXPECT_TRUE(values.TryLookup("autolaunched")->GetBoolean());
    EXPECT_TRUE(values.HasKey("aUtOlAuNcHeD"));
    EXPECT_THAT(values.Keys(), ElementsAre("AutoLaunched"));  // spelled as first written

    // Ignoring case has to reach beyond ASCII: the two spellings differ in their first letter as
    // C3 84 against C3 A4, and must still meet in one key.
    values.Insert("\xC3\x84rger", PropertyValue::CreateString("x"));  // "Ärger"
    EXPECT_TRUE(values.HasKey("\xC3\xA4RGER"));                       // "äRGER"
    EXPECT_EQ(values.Size(), 2u);
    EXPECT_TRUE(values.Remove("autoLAUNCHED"));
    EXPECT_THAT(values.Keys(), ElementsAre("\xC3\x84rger"));
}

TEST_F(ApplicationDataTest, CurrentNeedsIdentityAndLivesUnderTheFamilyName) {
    // DefaultRoot prefers VELMO_DATA_DIR, so it must be unset before the XDG path can be reached.
    ScopedEnv noDataDir("VELMO_DATA_DIR", std::nullopt);
    ScopedEnv dataHome("XDG_DATA_HOME", root_.Path().string());
    Package::SetCurrentForTesting(std::nullopt);
    // The failed call leaves no instance behind, so Current() succeeds below once an identity is
    // set, without a reset in between.
    EXPECT_THROW(ApplicationData::Current(), NoPackageIdentityError);

    PackageId id("Velmo.Companion", "CN=Microsoft Corporation, O=Microsoft Corporation, L=Redmond, S=Washington, C=US",
                 {1, 0, 0, 0}, ProcessorArchitecture::X64);
    Package::SetCurrentForTesting(Package(id, "/opt/velmo"));
    auto data = ApplicationData::Current();
    auto expected = root_.Path() / "velmo" / "Packages" / "Velmo.Companion_8wekyb3d8bbwe";
    EXPECT_EQ(data->Root(), expected);
    EXPECT_EQ(ApplicationData::Current(), data);

    // Making the instance creates no folders; LocalState appears only when LocalFolder() is called
    // on the next line.
    EXPECT_FALSE(std::filesystem::exists(expected / "LocalState"));
    EXPECT_EQ(data->LocalFolder().Path(), expected / "LocalState");
    EXPECT_EQ(data->LocalCacheFolder().Path(), expected / "LocalCache");
    EXPECT_EQ(data->TemporaryFolder().Path(), expected / "TempState");
    for (const char* name : {"LocalState", "LocalCache", "TempState"})
        EXPECT_TRUE(std::filesystem::is_directory(expected / name)) << name;
    data->LocalSettings().Values().Insert("k", PropertyValue::CreateString("v"));
    EXPECT_TRUE(std::filesystem::is_regular_file(expected / "settings.db"));

    ScopedEnv dataDir("VELMO_DATA_DIR", (root_.Path() / "elsewhere").string());
    // The instance keeps the root it was made with, so without this reset the new VELMO_DATA_DIR
    // would have no effect.
    ApplicationData::ResetForTesting();
    EXPECT_EQ(ApplicationData::Current()->Root(), root_.Path() / "elsewhere");
}

TEST_F(ApplicationDataTest, ReadsSeeAnotherProcessesWritesAtOnce) {
    ApplicationData data(root_.Path());
    auto values = data.LocalSettings().Values();
    values.Insert("mine", PropertyValue::CreateBoolean(true));
    EXPECT_FALSE(values.HasKey("theirs"));

    Probe other({"set", root_.Path().string(), "THEIRS", "from the other process"});
    ASSERT_EQ(other.ReadLine(), "written");
    // The read comes before CloseStdin and Wait, so it does not rely on the writer having ended.
    // The key was written as THEIRS, so case is ignored across processes as well.
    EXPECT_EQ(values.TryLookup("theirs")->GetString(), "from the other process");

    Probe reader({"get", root_.Path().string(), "MINE"});
    EXPECT_EQ(reader.ReadAll(), "True");
    EXPECT_EQ(reader.Wait(), 0);
    other.CloseStdin();
    EXPECT_EQ(other.Wait(), 0);

    // A second connection of this process: what the first read before is not kept past its write.
    ApplicationData second(root_.Path());
    second.LocalSettings().Values().Insert("mine", PropertyValue::CreateBoolean(false));
    EXPECT_FALSE(values.TryLookup("mine")->GetBoolean());
}

TEST_F(ApplicationDataTest, AWriteSurvivesTheWriterBeingKilledRightAfterIt) {
    Probe writer({"set", root_.Path().string(), "AutoLaunchOffset", "survives SIGKILL"});
    // The kill must wait for this line, which tells that the write has returned. Killing earlier
    // would test an unfinished write instead.
    ASSERT_EQ(writer.ReadLine(), "written");
    writer.Kill();
    // A child ended by a signal is reported as 128 plus the signal number, as shells do, so
    // SIGKILL (9) gives 137.
    EXPECT_EQ(writer.Wait(), 128 + SIGKILL);

    ApplicationData fresh(root_.Path());
    auto v = fresh.LocalSettings().Values().TryLookup("autolaunchoffset");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->GetString(), "survives SIGKILL");

    Probe reader({"get", root_.Path().string(), "AutoLaunchOffset"});
    EXPECT_EQ(reader.ReadAll(), "survives SIGKILL");
    EXPECT_EQ(reader.Wait(), 0);

    Probe absent({"get", root_.Path().string(), "never-written"});
    // The probe's get command exits with 3 for an absent key and 0 when it printed a value.
    EXPECT_EQ(absent.Wait(), 3);
}

TEST_F(ApplicationDataTest, ConcurrentWritersInTwoProcessesLoseNothing) {
    constexpr int PerProcess = 150;
    Probe a({"fill", root_.Path().string(), "a", std::to_string(PerProcess)});
    Probe b({"fill", root_.Path().string(), "b", std::to_string(PerProcess)});
    // Both children exist before either is told to go, so process start-up does not keep their
    // writes apart.
    a.WriteLine("go");
    b.WriteLine("go");
    // This process writes too, through its own connection.
    ApplicationData data(root_.Path());
    auto values = data.LocalSettings().Values();
    for (int i = 0; i < PerProcess; ++i) values.Insert("c" + std::to_string(i), PropertyValue::CreateInt32(i));
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);

    ApplicationData fresh(root_.Path());
    auto all = fresh.LocalSettings().Values();
    // Three writers with 150 distinct keys each must leave 450. A smaller number means that a
    // write was lost or failed unnoticed.
    EXPECT_EQ(all.Size(), 3u * PerProcess);
    for (int i = 0; i < PerProcess; ++i) {
        auto k = std::to_string(i);
        // value_or keeps a lost key from being read through an empty optional, so the loop goes on
        // and reports each missing value.
        EXPECT_EQ(all.TryLookup("a" + k).value_or(PropertyValue::CreateString("")).ToString(), "a" + k + "-value");
        EXPECT_EQ(all.TryLookup("b" + k).value_or(PropertyValue::CreateString("")).ToString(), "b" + k + "-value");
        EXPECT_EQ(all.TryLookup("c" + k).value_or(PropertyValue::CreateString("")).ToString(), k);
    }
}

TEST_F(ApplicationDataTest, AnUnusableFolderFailsWithAnError) {
    // The root is a regular file, so creating a directory at it (LocalSettings) or below it
    // (LocalFolder) fails before a settings store is opened.
    std::ofstream(root_.Path() / "not-a-folder") << "x";
    ApplicationData blocked(root_.Path() / "not-a-folder");
    EXPECT_THROW(blocked.LocalSettings(), std::filesystem::filesystem_error);
    EXPECT_THROW(blocked.LocalFolder(), std::filesystem::filesystem_error);
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a sound settings file with `rows` settings in it, checkpointed into the main file.
std::string SoundFileBytes(const std::filesystem::path& folder, int rows) {
    {
        // Both objects hold the store, so the block has to end before the bytes are read; until
        // then the connection is still open.
        ApplicationData data(folder);
        auto values = data.LocalSettings().Values();
        // One transaction makes the 300 inserts a single commit with one sync instead of 300. With
        // 200 characters per value, 300 rows hold 60,000 bytes of text, so cutting the file in
        // half really removes content.
        values.InTransaction([&] {
            for (int i = 0; i < rows; ++i)
                values.Insert("key" + std::to_string(i), PropertyValue::CreateString(std::string(200, 'v')));
        });
    }
    return ReadBytes(folder / "settings.db");
}

TEST_F(ApplicationDataTest, ADamagedFileIsMovedAsideAndANewOneIsMade) {
    ManualClock clock;
    // The name of a file moved aside contains the time, so the clock is fixed: 21 January 2026,
    // 13:05:09 becomes 20260121T130509Z below.
    clock.SetWallTime(sys_days{2026y / 1 / 21} + 13h + 5min + 9s);
    Velmo::Platform::Clock::SetCurrent(&clock);
    const std::string sound = SoundFileBytes(root_.Path() / "sound", 300);
    std::string foreign;
    {
        sqlite3* db = nullptr;
        auto file = root_.Path() / "foreign.db";
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // This is a valid SQLite database whose settings table merely has other columns, so it has
        // to be rejected by its layout and not by broken bytes.
        sqlite3_exec(db, "CREATE TABLE settings(key TEXT, data BLOB); INSERT INTO settings VALUES('a', 'b');", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
        foreign = ReadBytes(file);
    }
    // `why` is the text the message on stderr must contain. The "header only" row keeps 100 bytes,
    // the length of the SQLite file header, so the file starts like a database but has no content
    // behind it.
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    } const cases[] = {
        {"garbage", std::string(4096, 'x'), "not a database"},
        {"truncated", sound.substr(0, sound.size() / 2), "damaged"},
        {"header only", sound.substr(0, 100), ""},
        {"foreign layout", foreign, "settings table of another layout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = root_.Path() / c.name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "settings.db", std::ios::binary) << c.bytes;
        ::testing::internal::CaptureStderr();
        {
            // The store has to be closed again before the captured output is examined and the
            // folder is reopened. A size of 1 shows that nothing from the old file was carried
            // into the new one.
            ApplicationData data(folder);
            auto values = data.LocalSettings().Values();
            values.Insert("AutoLaunched", PropertyValue::CreateBoolean(true));
            EXPECT_TRUE(values.TryLookup("autolaunched")->GetBoolean());
            EXPECT_EQ(values.Size(), 1u);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        const auto aside = folder / "settings.db.damaged-20260121T130509Z";
        // Comparing inside EXPECT_TRUE keeps a failure from printing kilobytes of binary data.
        EXPECT_TRUE(ReadBytes(aside) == c.bytes) << "the damaged file is kept as it was";
        EXPECT_THAT(said, ::testing::HasSubstr((folder / "settings.db").string()));
        EXPECT_THAT(said, ::testing::HasSubstr(c.why));
        EXPECT_THAT(said, ::testing::HasSubstr("It was moved to " + aside.string()));
        // The new file is sound: a later start keeps it.
        ::testing::internal::CaptureStderr();
        ApplicationData again(folder);
        EXPECT_TRUE(again.LocalSettings().Values().HasKey("AutoLaunched"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    // The manual clock is a local of this test, so the process must stop using it before it is
    // destroyed.
    Velmo::Platform::Clock::SetCurrent(nullptr);
}

TEST_F(ApplicationDataTest, ALockedFileFailsItsCallsAfterTheBusyTimeOutNamingTheFileAndIsNotTakenForDamage) {
    ManualClock clock;
    // Time passes on the clock only, while the call waits for the lock.
    auto whileWaiting = [&](auto call) {
        // The call runs on another thread while this one moves the clock 30 seconds forward for
        // every 10 real milliseconds, so a long busy timeout passes quickly. The clock is put back
        // only when the call has finished, because the call may still be reading it until then.
        Velmo::Platform::Clock::SetCurrent(&clock);
        auto pending = std::async(std::launch::async, call);
        while (pending.wait_for(milliseconds(10)) != std::future_status::ready) clock.Advance(seconds(30));
        Velmo::Platform::Clock::SetCurrent(nullptr);
        return pending;
    };
    auto expectLockedFailure = [&](std::future<void> call) {
        try {
            // get() rethrows the call's exception on this thread. A call that succeeds has to be
            // failed by hand, and an exception of another type leaves the lambda and fails the
            // test.
            call.get();
            ADD_FAILURE() << "the call did not fail";
        } catch (const SettingsStoreError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr((root_.Path() / "settings.db").string()));
            EXPECT_THAT(e.what(), ::testing::HasSubstr("database is locked"));
        }
    };
    {
        ApplicationData data(root_.Path());
        auto values = data.LocalSettings().Values();
        values.Insert("before", PropertyValue::CreateString("v"));
        Probe writer({"lock", root_.Path().string()});
        ASSERT_EQ(writer.ReadLine(), "locked");
        EXPECT_EQ(values.TryLookup("before")->GetString(), "v") << "reads pass a writer's lock";
        expectLockedFailure(whileWaiting([&] { values.Insert("during", PropertyValue::CreateString("v")); }));
    }
    {
        // Held before this process opens it: not even the opening gets through.
        Probe everything({"lock", root_.Path().string(), "exclusive"});
        ASSERT_EQ(everything.ReadLine(), "locked");
        ApplicationData data(root_.Path());
        expectLockedFailure(whileWaiting([&] { data.LocalSettings(); }));
    }
    // By now both lock holders are out of scope and the file can be used again. The keys checked
    // below do not include "during", so the write that timed out left nothing behind.
    ApplicationData data(root_.Path());
    auto values = data.LocalSettings().Values();
    values.Insert("after", PropertyValue::CreateString("v"));
    EXPECT_THAT(values.Keys(), ElementsAre("after", "before"));
    // A locked file and a damaged one can both keep the store from opening, but only damage may
    // cause a move. Here a move would take a good file away from the process using it.
    for (const auto& entry : std::filesystem::directory_iterator(root_.Path()))
        EXPECT_EQ(entry.path().string().find(".damaged-"), std::string::npos) << "moved aside: " << entry.path();
}

TEST_F(ApplicationDataTest, ATransactionCommitsItsWritesTogetherOrNotAtAll) {
    ApplicationData data(root_.Path());
    auto values = data.LocalSettings().Values();
    // The exception has to undo the insert made before it and still reach the caller. Removing a
    // missing key is an ordinary result inside a transaction and does not end it.
    EXPECT_THROW(values.InTransaction([&] {
        values.Insert("a", PropertyValue::CreateString("1"));
        values.Remove("missing");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_FALSE(values.HasKey("a"));
    values.InTransaction([&] {
        values.Insert("a", PropertyValue::CreateString("1"));
        // SQLite refuses a BEGIN inside an open transaction, so the inner call has to join the
        // outer one instead of starting its own.
        values.InTransaction([&] { values.Insert("b", PropertyValue::CreateString("2")); });
        EXPECT_TRUE(values.HasKey("b")) << "the transaction sees its own writes";
    });
    ApplicationData fresh(root_.Path());
    EXPECT_THAT(fresh.LocalSettings().Values().Keys(), ElementsAre("a", "b"));
}

TEST_F(ApplicationDataTest, ThreadsSharingOneInstanceLoseNothing) {
    ApplicationData data(root_.Path());
    constexpr int Threads = 4, PerThread = 50;
    std::vector<std::future<void>> writers;
    for (int t = 0; t < Threads; ++t)
        writers.push_back(std::async(std::launch::async, [&data, t] {
            for (int i = 0; i < PerThread; ++i) {
                auto key = "t" + std::to_string(t) + "-" + std::to_string(i);
                // LocalSettings() is called afresh each time, so the threads also race to open the
                // store; the instance's mutex lets just one of them do it. The thread number in
                // the key keeps all 4 * 50 = 200 keys distinct.
                data.LocalSettings().Values().Insert(key, PropertyValue::CreateInt64(i));
                ASSERT_TRUE(data.LocalSettings().Values().HasKey(key));
            }
        }));
    // get() also rethrows what a writer threw, so a failed insert is reported here and not only as
    // a wrong count.
    for (auto& w : writers) w.get();
    EXPECT_EQ(data.LocalSettings().Values().Size(), static_cast<std::size_t>(Threads * PerThread));
}

}  // namespace
}  // namespace Velmo::Platform::WinRT
