// "LocalAppSettingsModule" and "RNFileSystemModule" driven through the bridge as the JavaScript drives them,
// against a real settings file and a real local folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "framework/settings/LocalAppSettingsModule.h"
#include "framework/settings/RNFileSystemModule.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/PackageTestScope.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"

namespace {

namespace WinRT = ::Velmo::Platform::WinRT;
using ::Velmo::Platform::Json;
// The harness, drained on destruction: the JavaScript thread finishes its task before the instance goes.
struct HostHarness : ::Velmo::Testing::HostHarness {
    using ::Velmo::Testing::HostHarness::HostHarness;
    // This body runs before the base class is torn down, so the instance still exists while the
    // empty task is waited for.
    ~HostHarness() {
        Instance().JSDispatcher().RunSync([] {});
    }
};
using QX::AppFramework::RNFileSystem::RNFileSystemModule;

// The package scope is declared before the host, so it is in place when the host is built and is
// destroyed after it. The other fixture depends on the same order.
struct SettingsModule : ::testing::Test {
    WinRT::Testing::PackageTestScope package;
    HostHarness host{{QX::AppFramework::AsyncStorage::LocalAppSettings::MakeReactPackageProvider()}};
    // A failed call would also come back as null here, the same as a missing key; the expectation
    // on ok() is what tells the two apart.
    Json Get(const std::string& key) {
        auto a = host.Call("LocalAppSettingsModule", "getItem", {key});
        EXPECT_TRUE(a.ok()) << a.error.value_or("");
        return a.result.value_or(Json());
    }
};

TEST_F(SettingsModule, ItemsAreSetReplacedReadAndRemoved) {
    EXPECT_EQ(Get("never"), nullptr);
    // A promise without a value still answers: its result is present and holds JSON null.
    EXPECT_EQ(*host.Call("LocalAppSettingsModule", "setItem", {"k", "one"}).result, nullptr);
    EXPECT_EQ(Get("k"), "one");
    host.Call("LocalAppSettingsModule", "setItem", {"k", "two"});
    EXPECT_EQ(Get("k"), "two");
    EXPECT_EQ(*host.Call("LocalAppSettingsModule", "removeItem", {"k"}).result, nullptr);
    EXPECT_EQ(Get("k"), nullptr);
    // The key is already gone, and removing an absent key still resolves.
    EXPECT_TRUE(host.Call("LocalAppSettingsModule", "removeItem", {"k"}).ok());
}

// The values are inserted directly into the settings, past the module, because setItem can store
// only strings. GetItem then answers ToString() of each kind, which is why the flag reads "True"
// with a capital letter.
TEST_F(SettingsModule, ValuesOfOtherKindsWrittenElsewhereAnswerTheirTextForm) {
    auto values = WinRT::ApplicationData::Current()->LocalSettings().Values();
    values.Insert("AutoLaunched", WinRT::PropertyValue::CreateBoolean(true));
    values.Insert("AutoLaunchOffset", WinRT::PropertyValue::CreateDouble(37.5));
    values.Insert("Count", WinRT::PropertyValue::CreateInt32(-4));
    EXPECT_EQ(Get("AutoLaunched"), "True");
    EXPECT_EQ(Get("AutoLaunchOffset"), "37.5");
    EXPECT_EQ(Get("Count"), "-4");
}

// Arguments are converted to the method's parameter types before the method runs, so these calls
// never get as far as Queue. The prefix comes from Register instead, and has to be the same one
// that Queue uses.
TEST_F(SettingsModule, MissingOrMistypedArgumentsRejectWithTheMethodsPrefix) {
    auto a = host.Call("LocalAppSettingsModule", "getItem");
    ASSERT_TRUE(a.error);
    // rfind with position 0 can match only at the start, so this checks that the error begins with
    // the prefix.
    EXPECT_EQ(a.error->rfind("LocalAppSettingsModule.GetItem error: ", 0), 0u) << *a.error;
    a = host.Call("LocalAppSettingsModule", "setItem", {"k", 5});
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->rfind("LocalAppSettingsModule.SetItem error: ", 0), 0u) << *a.error;
    a = host.Call("LocalAppSettingsModule", "removeItem", {nullptr});
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->rfind("LocalAppSettingsModule.RemoveItem error: ", 0), 0u) << *a.error;
}

// Both modules share one host here: the settings module has to wait for the locked file, and the
// file system module shows that other calls are still answered meanwhile.
TEST(SettingsModuleTest, ALockedFileHoldsOnlyTheSettingsCallsWhichRejectAfterTheBusyTimeOut) {
    WinRT::Testing::PackageTestScope package;
    HostHarness host{{QX::AppFramework::AsyncStorage::LocalAppSettings::MakeReactPackageProvider(),
                      QX::AppFramework::RNFileSystem::MakeReactPackageProvider()}};
    // The answer is awaited, so "before" is stored by the time the other connection takes its
    // lock.
    ASSERT_TRUE(host.Call("LocalAppSettingsModule", "setItem", {"k", "before"}).ok());
    // Another connection holds the file's write lock.
    sqlite3* other = nullptr;
    auto file = WinRT::ApplicationData::Current()->Root() / "settings.db";
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would take none until its first
    // write, and setItem would go through.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // The busy time-out is passed by moving this clock, not by really waiting.
    Velmo::Testing::ManualClockScope clock;
    // Call waits for its answer, so the write and the read each need a thread of their own. Which
    // of them reaches the settings queue first is open, and the test holds for either order: the
    // write fails, so the read finds "before" in both cases.
    auto write = std::async(std::launch::async, [&] {
        return host.Call("LocalAppSettingsModule", "setItem", {"k", "during"}, std::chrono::seconds(60));
    });
    auto read = std::async(std::launch::async, [&] {
        return host.Call("LocalAppSettingsModule", "getItem", {"k"}, std::chrono::seconds(60));
    });
    EXPECT_TRUE(host.Call("RNFileSystemModule", "exists", {"x"}).ok()) << "the JavaScript thread is free meanwhile";
    // The clock is moved again and again because the write may not have begun waiting at the first
    // step; a single jump could come too early and leave it waiting for good.
    while (write.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        clock->Advance(std::chrono::seconds(30));
    auto failed = write.get();
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->rfind("LocalAppSettingsModule.SetItem error: The local settings file " + file.string(), 0),
              0u)
        << *failed.error;
    // This is SQLite's own text for a busy database, carried through to the JavaScript.
    EXPECT_NE(failed.error->find("database is locked"), std::string::npos) << *failed.error;
    // The read's answer also shows that a failed write does not stop the settings queue.
    EXPECT_EQ(read.get().result, Json("before")) << "reads pass a writer's lock";

    // With the lock released the same host can write again, so the failure leaves nothing behind
    // that blocks later calls.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(host.Call("LocalAppSettingsModule", "setItem", {"k", "after"}).ok());
}

// The identity is taken away before the host is built. The host still starts, and the failure
// arrives as an ordinary rejection of the call.
TEST(SettingsModuleTest, WithoutPackageIdentityEveryMethodRejects) {
    WinRT::Testing::PackageTestScope package;
    WinRT::Package::SetCurrentForTesting(std::nullopt);
    WinRT::ApplicationData::ResetForTesting();
    HostHarness host{{QX::AppFramework::AsyncStorage::LocalAppSettings::MakeReactPackageProvider()}};
    auto a = host.Call("LocalAppSettingsModule", "setItem", {"k", "v"});
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->rfind("LocalAppSettingsModule.SetItem error: ", 0), 0u);
}

// Ends in a space, so that "ReadFile error: " and its like can follow directly, matching the texts
// put together in RNFileSystemModule::Register.
const std::string kPrefix = "QX.AppFramework.RNFileSystem.RNFileSystemModule ";

// local is initialised last, as it needs the package scope to be in place. The tests use it to
// prepare and inspect files without going through the module.
struct FileModule : ::testing::Test {
    WinRT::Testing::PackageTestScope package;
    HostHarness host{{QX::AppFramework::RNFileSystem::MakeReactPackageProvider()}};
    std::filesystem::path local = WinRT::ApplicationData::Current()->LocalFolder().Path();
    // args is the list of arguments as a JSON array, so an empty array calls the method without
    // any.
    Velmo::Testing::Answer Call(const std::string& method, Json args) {
        return host.Call("RNFileSystemModule", method, std::move(args));
    }
    // After a failed call the empty string is returned, so the test goes on to its next check with
    // the failure already recorded.
    std::string Read(const std::string& name) {
        auto a = Call("readFile", {name});
        EXPECT_TRUE(a.ok()) << a.error.value_or("");
        return a.result ? a.result->get<std::string>() : "";
    }
    // Writes exact bytes, zero bytes included, which writeFile's text could not stand for. The
    // stream is a temporary, closed at the end of the statement, so the file is complete before it
    // is read.
    void Raw(const std::string& name, const std::string& bytes) {
        std::ofstream(local / name, std::ios::binary) << bytes;
    }
};

TEST_F(FileModule, TheDocumentFolderConstantIsTheLocalFolder) {
    EXPECT_EQ(host.Constants("RNFileSystemModule"), Json({{"DocumentDirectoryPath", local.string()}}));
}

TEST_F(FileModule, WriteReadAppendAndExists) {
    EXPECT_EQ(*Call("writeFile", {"a.txt", "h\u00e9llo"}).result, nullptr);
    EXPECT_EQ(Read("a.txt"), "h\u00e9llo");
    // Empty content leaves an empty file rather than removing it.
    Call("writeFile", {"a.txt", ""});
    EXPECT_EQ(Read("a.txt"), "");
    EXPECT_TRUE(Call("appendFile", {"log.txt", "one;"}).ok());
    EXPECT_TRUE(Call("appendFile", {"log.txt", "two"}).ok());
    EXPECT_EQ(Read("log.txt"), "one;two");
    std::filesystem::create_directories(local / "sub");
    Call("writeFile", {"sub\\b.txt", "in sub"});  // either separator
    EXPECT_EQ(Read("sub/b.txt"), "in sub");
    EXPECT_EQ(*Call("exists", {"a.txt"}).result, true);
    EXPECT_EQ(*Call("exists", {"nope.txt"}).result, false);
    // The empty name passes the name checks and stands for the local folder itself, which is not a
    // file.
    EXPECT_EQ(*Call("exists", {""}).result, false);
    EXPECT_EQ(*Call("exists", {"sub"}).result, false);
    // Nothing but the files written is left behind.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(local)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "log.txt", "sub"}));
}

TEST_F(FileModule, FailuresRejectWithTheMethodsPrefixAndThePlatformsMessage) {
    auto a = Call("readFile", {"missing.txt"});
    // The message holds the full path, although the JavaScript gave only the relative name.
    EXPECT_EQ(a.error, kPrefix + "ReadFile error: Could not find file '" + (local / "missing.txt").string() + "'.");
    // Missing parent folders are not created on the way: the write rejects.
    a = Call("writeFile", {"no/such/folder.txt", "x"});
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->rfind(kPrefix + "WriteFile error: Could not find a part of the path", 0), 0u) << *a.error;
    a = Call("appendFile", {"no/such.txt", "x"});
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->rfind(kPrefix + "AppendFile error: ", 0), 0u) << *a.error;
    // A missing argument rejects, unlike a missing file, which answers false.
    a = Call("exists", Json::array());
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->rfind(kPrefix + "Exists error: ", 0), 0u) << *a.error;
    std::filesystem::create_directories(local / "dir");
    a = Call("readFile", {"dir"});
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->rfind(kPrefix + "ReadFile error: Access to the path", 0), 0u) << *a.error;
}

// The names cover parent parts, rooted names, a drive prefix and a NUL, with both separators.
// "sub/../../x" starts inside and ends one level up. The NUL name is given its length of 3, since
// the literal alone would end after "a".
TEST_F(FileModule, NamesThatLeaveTheLocalFolderAreRefusedAndNothingOutsideIsTouched) {
    // Lies right beside the local folder, exactly where "../outside.txt" would lead.
    auto outside = local.parent_path() / "outside.txt";
    for (const std::string& name :
         std::vector<std::string>{"../x", "/etc/passwd", "..\\x", "sub/../../x", "\\etc\\passwd", "C:\\x.txt",
                                  "../outside.txt", std::string("a\0b", 3)}) {
        for (const char* method : {"readFile", "exists"}) {
            auto a = Call(method, {name});
            ASSERT_TRUE(a.error) << method << " " << name;
            EXPECT_EQ(a.error->rfind(kPrefix, 0), 0u) << *a.error;
        }
        EXPECT_TRUE(Call("writeFile", {name, "x"}).error) << name;
        EXPECT_TRUE(Call("appendFile", {name, "x"}).error) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    auto a = Call("readFile", {"../x"});
    // The two messages come from different checks in PathInFolder: "../x" is relative and fails on
    // its ".." part, while "/etc/passwd" is already refused as rooted.
    EXPECT_EQ(a.error,
              kPrefix + "ReadFile error: The file name '../x' is not allowed: it must not leave the local folder.");
    a = Call("readFile", {"/etc/passwd"});
    EXPECT_EQ(
        a.error,
        kPrefix +
            "ReadFile error: The file name '/etc/passwd' is not allowed: it must be relative to the local folder.");
}

// Four kinds of entry are laid out: a link to a file, a link to a folder, a link into /proc and a
// FIFO. Every method is tried on each, and on an existing and a new name below the linked folder.
TEST_F(FileModule, LinksAndSpecialFilesInTheLocalFolderAreRefusedAtOnceAndNothingOutsideChanges) {
    auto outside = local.parent_path() / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "secret";
    std::filesystem::create_symlink(outside / "secret.txt", local / "filelink");
    std::filesystem::create_directory_symlink(outside, local / "dirlink");
    std::filesystem::create_symlink("/proc/self/environ", local / "environ");
    ASSERT_EQ(::mkfifo((local / "fifo").c_str(), 0600), 0);  // opening it to read would wait for a writer
    const std::vector<std::pair<std::string, std::string>> methods = {
        {"readFile", "ReadFile"}, {"writeFile", "WriteFile"}, {"appendFile", "AppendFile"}, {"exists", "Exists"}};
    for (const char* name : {"filelink", "dirlink", "dirlink/secret.txt", "dirlink/new.txt", "environ", "fifo"}) {
        for (const auto& [method, prefix] : methods) {
            // Writing methods need a second argument; without it they would reject for the missing
            // content and the link would go untested.
            Json args = method == "readFile" || method == "exists" ? Json{name} : Json{name, "x"};
            auto a = Call(method, args);
            ASSERT_TRUE(a.error) << method << " " << name;
            // The message names the whole requested path, even where the link is only its first
            // part.
            EXPECT_EQ(a.error->rfind(kPrefix + prefix + " error: The path '" + (local / name).string() + "' ", 0), 0u)
                << *a.error;
        }
    }
    auto a = Call("readFile", {"dirlink/secret.txt"});
    EXPECT_EQ(a.error, kPrefix + "ReadFile error: The path '" + (local / "dirlink/secret.txt").string() +
                           "' passes through a symbolic link; links are not followed.");
    EXPECT_EQ(Call("readFile", {"fifo"}).error,
              kPrefix + "ReadFile error: The path '" + (local / "fifo").string() + "' is not a regular file.");
    std::ifstream in(outside / "secret.txt");
    std::string secret((std::istreambuf_iterator<char>(in)), {});
    // Writes and appends were tried through both "filelink" and "dirlink/secret.txt"; either one
    // getting through would have changed this text.
    EXPECT_EQ(secret, "secret");
    // Only secret.txt is there, so "dirlink/new.txt" created nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(local / "filelink"));  // not replaced by a file either
}

TEST_F(FileModule, WriteReplacesTheFileInsteadOfOverwritingItInPlace) {
    Call("writeFile", {"doc.txt", "old content"});
    // An open descriptor stays with the file it was opened on, even after another file is renamed
    // over the name. Had the second write gone into the same file, this descriptor would show the
    // new content.
    int before = ::open((local / "doc.txt").c_str(), O_RDONLY);
    ASSERT_GE(before, 0);
    Call("writeFile", {"doc.txt", "new"});
    char buf[32] = {};
    // One byte is held back so that the zero-filled buffer still ends in a NUL for the string
    // comparison.
    ASSERT_GT(::read(before, buf, sizeof buf - 1), 0);
    ::close(before);
    EXPECT_STREQ(buf, "old content");  // the old file was never truncated
    EXPECT_EQ(Read("doc.txt"), "new");
    // A file cannot be renamed over a folder, so this write fails late, and the count of two,
    // doc.txt and taken, shows that its temporary file was cleaned up.
    std::filesystem::create_directories(local / "taken");
    EXPECT_TRUE(Call("writeFile", {"taken", "x"}).error);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local), {}), 2);  // no temporary file left
}

TEST_F(FileModule, ByteOrderMarksDecideTheEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Lengths are given because the UTF-16 and UTF-32 texts contain zero bytes: 6 is a two-byte
    // mark and two units of two, 12 is a four-byte mark and two units of four.
    const std::vector<Case> cases = {
        {"utf8-bom", std::string("\xEF\xBB\xBFh\xC3\xA9", 6)},
        {"utf16le", std::string("\xFF\xFEh\x00\xE9\x00", 6)},
        {"utf16be", std::string("\xFE\xFF\x00h\x00\xE9", 6)},
        {"utf32le", std::string("\xFF\xFE\x00\x00h\x00\x00\x00\xE9\x00\x00\x00", 12)},
        {"utf32be", std::string("\x00\x00\xFE\xFF\x00\x00\x00h\x00\x00\x00\xE9", 12)},
        {"plain", "h\xC3\xA9"},
    };
    for (const auto& c : cases) {
        Raw(c.name, c.bytes);
        EXPECT_EQ(Read(c.name), "h\u00e9") << c.name;
    }
    // The bytes form the units 0xD83D and 0xDE00, which DecodeText copies one by one and which
    // become one character in the conversion to UTF-8.
    Raw("surrogates", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6));  // U+1F600 as a UTF-16LE pair
    EXPECT_EQ(Read("surrogates"), "\U0001F600");
    Raw("broken", std::string("\xFF\xFE\x00\xD8h", 5));  // a lone surrogate and an odd byte
    // The first U+FFFD stands for the lone 0xD800, the second for the single byte left over.
    EXPECT_EQ(Read("broken"), "\uFFFD\uFFFD");
    // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part
    // of the escape.
    Raw("invalid-utf8",
        "a\xFF"
        "b");
    EXPECT_EQ(Read("invalid-utf8"), "a\uFFFDb");
}

}  // namespace
