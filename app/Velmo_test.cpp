// Runs the velmo executable as the JavaScript side and the platform would: a child process with JSON lines
// on its standard input and output, a package folder and a data folder of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <sqlite3.h>

#include "app/Program.h"
#include "platform/core/PendingWork.h"
#include "platform/json/Json.h"
#include "platform/nativerpc/NativeRpcTestSupport.h"
#include "platform/nativerpc/ServiceHost.h"
#include "platform/winrt/Application.h"
#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/PackageTestScope.h"
#include "testing/TestSupport.h"

// POSIX leaves the declaration of environ to the program. The child's environment starts as a copy
// of it.
extern char** environ;

namespace {

using ::Velmo::Platform::Json;
using Env = std::map<std::string, std::optional<std::string>>;

// One velmo child with pipes on its standard input and output and a file for its standard error.
// Answer and WaitEvent read the same stream: Answer keeps the events it passes, so WaitEvent finds
// them later, but WaitEvent drops the answers it passes. Read an answer before waiting for an
// event that may come after it.
class VelmoProcess {
public:
    explicit VelmoProcess(const Env& env, std::vector<std::string> args = {}) {
        int in[2], out[2];
        // O_CLOEXEC keeps the original descriptors out of the child. With a copy of the write end
        // of its own input, the child would not see the input close. The duplicates made on 0 and
        // 1 below do not carry the flag and stay open.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        stderrFile_ = dir_.Path() / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // A file needs nobody to drain it, so the child cannot block on its error output, and
        // Stderr can read it at any time, also after the child ended.
        posix_spawn_file_actions_addopen(&actions, 2, stderrFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string kv(*e);
            auto eq = kv.find('=');
            if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        // The marker of the machine that runs the tests must not switch the child to developer
        // mode. A test that wants it sets it through env, which is applied after this.
        vars.erase("qxafdevbox");
        for (const auto& [k, v] : env) {
            if (v)
                vars[k] = *v;
            else
                vars.erase(k);
        }
        std::vector<std::string> envStrings;
        for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
        std::vector<char*> envp;
        // Pointers are taken only once envStrings is complete: a later push_back could move the
        // strings and leave these pointers dangling. Both vectors outlive the spawn.
        for (auto& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
        // By convention the first argument is the program itself. It is inserted before argv takes
        // its pointers, because the insertion moves the other strings.
        args.insert(args.begin(), VELMO_BINARY);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, VELMO_BINARY, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends. If it kept the write end of the output, reading
        // would not come to an end after the child exited.
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        if (rc != 0) throw std::runtime_error("posix_spawn failed");
    }
    // A child that a failed test left running is killed and then reaped. After Wait the pid is -1,
    // so a process already reaped is not signalled again.
    ~VelmoProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        CloseInput();
        if (fromChild_ >= 0) close(fromChild_);
    }

    void Send(const std::string& line) {
        std::string l = line + "\n";
        // A short write counts as a failure. The call blocks while the pipe is full, so a line
        // larger than the pipe needs a child that is reading.
        ASSERT_EQ(write(toChild_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }
    void CloseInput() {
        if (toChild_ >= 0) close(toChild_);
        // The -1 makes a second call do nothing; the destructor calls this again after tests that
        // closed the input themselves.
        toChild_ = -1;
    }
    // The reader of standard output goes away.
    void CloseOutput() {
        if (fromChild_ >= 0) close(fromChild_);
        fromChild_ = -1;
    }
    // The next line of standard output; nothing at its end or after 60 s.
    std::optional<std::string> ReadLine() {
        for (;;) {
            // One read may bring several lines or part of one. What follows the first line end
            // stays in buffer_ for the next call, and a tail without a line end is not returned.
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                auto line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            pollfd p{fromChild_, POLLIN, 0};
            // The limit applies to each wait for bytes and not to the whole line, so a line that
            // arrives in pieces may take longer than 60 s.
            if (poll(&p, 1, 60000) != 1) return std::nullopt;
            char buf[4096];
            ssize_t n = read(fromChild_, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }
    // Reads lines until the answer with this id; every line must be JSON.
    Json Answer(int id) {
        while (auto line = ReadLine()) {
            auto j = Json::parse(*line);
            // Answers with another id, or with a null id, are dropped. After several requests sent
            // together, ask for the answers in the order in which they arrive.
            if (j.contains("id") && j["id"] == id) return j;
            if (j.contains("event")) events_.push_back(j);
        }
        // The failure does not stop the test: the caller goes on with an empty Json, and its own
        // expectations fail as well.
        ADD_FAILURE() << "no answer for id " << id << "; stderr: " << Stderr();
        return Json();
    }
    Json Call(int id, const std::string& module, const std::string& method, Json args = Json::array()) {
        // The next request goes out only after this answer, so calls made this way do not overlap.
        // Tests that need two open requests use Send.
        Send(Json({{"id", id}, {"module", module}, {"method", method}, {"args", args}}).dump());
        return Answer(id);
    }
    // Exit status, or -signal.
    int Wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        // Wait may be called once per child: with -1, waitpid would wait for any child of the test
        // process.
        pid_ = -1;
        // The sign tells the two endings apart: an exit status lies between 0 and 255, while a
        // child ended by SIGKILL gives -9.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    // Call this before Wait. Afterwards pid_ is -1, and kill with -1 signals every process the
    // user may signal. The child still has to be reaped by Wait.
    void Kill() { kill(pid_, SIGKILL); }
    std::string Stderr() const {
        std::ifstream f(stderrFile_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The first event of that name, reading further lines as needed.
    std::optional<Json> WaitEvent(const std::string& name) {
        for (;;) {
            // A found event stays in the list, so a second wait for the same name returns the same
            // event again and not a newer one.
            for (const auto& e : events_)
                if (e["event"] == name) return e;
            auto line = ReadLine();
            if (!line) return std::nullopt;
            auto j = Json::parse(*line);
            if (j.contains("event")) events_.push_back(j);
        }
    }
    std::vector<std::string> RemainingLines() {
        // Meant for a child that is ending: this reads to the end of the output, and with a silent
        // child that keeps running it gives up after 60 s. Called before Wait, it also keeps the
        // child from blocking on a full pipe.
        std::vector<std::string> lines;
        while (auto l = ReadLine()) lines.push_back(*l);
        return lines;
    }

private:
    ::Velmo::Testing::TempDir dir_;
    std::filesystem::path stderrFile_;
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buffer_;
    std::vector<Json> events_;
};

// Every test gets a data folder of its own and may change env before it starts a child. Processes
// started one after the other in a test share that folder, which is how the tests check what is
// kept.
struct Velmo : ::testing::Test {
    ::Velmo::Testing::TempDir data;
    // An entry without a value removes the variable, so a package folder or trace file set in the
    // tester's shell does not reach the child. The data member must stay declared above this one,
    // whose initializer reads it.
    Env env{{"VELMO_DATA_DIR", data.Str()}, {"VELMO_PACKAGE_DIR", std::nullopt}, {"VELMO_TRACE_FILE", std::nullopt}};

    // A package folder whose manifest has the given version.
    std::string Package(const std::string& version) {
        auto dir = data.Path() / ("package-" + version);
        std::filesystem::create_directories(dir);
        std::ifstream in(VELMO_PACKAGE_MANIFEST);
        std::stringstream s;
        s << in.rdbuf();
        auto text = s.str();
        text.replace(text.find("Version=\"1.2.3.0\""), 17, "Version=\"" + version + "\"");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a child reads it.
        std::ofstream(dir / "AppxManifest.xml") << text;
        return dir.string();
    }
};

TEST_F(Velmo, HostInfoTellsWhatTheHostDecidedInReleaseMode) {
    VelmoProcess v(env);
    v.Send(R"({"id":1,"host":"info"})");
    auto info = v.Answer(1)["result"];
    EXPECT_EQ(info["bundle"], "index.windows");
    EXPECT_EQ(info["useWebDebugger"], false);
    EXPECT_EQ(info["useFastRefresh"], false);
    EXPECT_EQ(info["useDeveloperSupport"], false);
    EXPECT_EQ(info["title"], "");
    // This one is an assertion because the lines below index up to 46. The same provider is
    // expected at 2 and at 44: the list keeps its order and its duplicates.
    ASSERT_EQ(info["providers"].size(), 47u);
    EXPECT_EQ(info["providers"][2], "ReactNativeVideoCPP.ReactPackageProvider");
    EXPECT_EQ(info["providers"][44], "ReactNativeVideoCPP.ReactPackageProvider");
    EXPECT_EQ(info["providers"][46], "QX.Velmo.ReactPackageProvider");
    // An unknown host request must get an error answer; silence would leave the caller waiting.
    v.Send(R"({"id":2,"host":"other"})");
    EXPECT_TRUE(v.Answer(2).contains("error"));
    v.CloseInput();
    EXPECT_EQ(v.Wait(), 0);
}

TEST_F(Velmo, TheMarkerWithAMinorBelow50000IsDeveloperMode) {
    env["qxafdevbox"] = "1";
    // 49999 is the last minor version that still counts as developer mode.
    env["VELMO_PACKAGE_DIR"] = Package("1.49999.7.8");
    VelmoProcess dev(env);
    dev.Send(R"({"id":1,"host":"info"})");
    auto info = dev.Answer(1)["result"];
    EXPECT_EQ(info["bundle"], "index");
    EXPECT_EQ(info["useWebDebugger"], true);
    EXPECT_EQ(info["useFastRefresh"], true);
    EXPECT_EQ(info["useDeveloperSupport"], true);
    EXPECT_EQ(info["title"], "1.49999.7.8");

    // The marker is still set in env, so only the step from 49999 to 50000 can turn the result
    // back to release mode.
    env["VELMO_PACKAGE_DIR"] = Package("1.50000.0.0");
    VelmoProcess release(env);
    release.Send(R"({"id":1,"host":"info"})");
    EXPECT_EQ(release.Answer(1)["result"]["bundle"], "index.windows");
}

TEST_F(Velmo, TheFirstLaunchIsRecordedAndTheNextProcessRemovesTheFirstLaunchKey) {
    {
        // The inner scope ends the first process before the second one starts on the same data
        // folder.
        VelmoProcess first(env);
        auto get = [&](int id, const char* key) {
            return first.Call(id, "LocalAppSettingsModule", "getItem", {key})["result"];
        };
        EXPECT_EQ(get(1, "app-lifecycle/first-launch"), "true");
        EXPECT_EQ(get(2, "app-lifecycle/prev-exec-state"), "WindowsNotRunning");
        EXPECT_EQ(get(3, "app-lifecycle/entry-point"), "WindowsLaunch");
        first.CloseInput();
        EXPECT_EQ(first.Wait(), 0);
    }
    VelmoProcess second(env);
    // A missing key is answered with null and not with an error.
    EXPECT_EQ(second.Call(1, "LocalAppSettingsModule", "getItem", {"app-lifecycle/first-launch"})["result"], nullptr);
    EXPECT_EQ(second.Call(2, "LocalAppSettingsModule", "getItem", {"IsFirstRun"})["result"], "True");
}

TEST_F(Velmo, ASettingWrittenIsReadBackByANewProcessAlsoAfterTheWriterWasKilled) {
    {
        VelmoProcess writer(env);
        EXPECT_EQ(writer.Call(1, "LocalAppSettingsModule", "setItem", {"theme", "dark"})["result"], nullptr);
        // SIGKILL cannot be handled, so nothing can be saved on the way out. The value must have
        // reached the file by the time the call was answered.
        writer.Kill();
        EXPECT_EQ(writer.Wait(), -SIGKILL);
    }
    VelmoProcess reader(env);
    EXPECT_EQ(reader.Call(1, "LocalAppSettingsModule", "getItem", {"theme"})["result"], "dark");
}

TEST_F(Velmo, ADamagedSettingsFileIsMovedAsideAndSettingsWork) {
    const std::string garbage(3000, '#');
    // The 3000 bytes do not begin with the header of an SQLite database, so the file cannot be
    // opened as one.
    std::ofstream(data.Path() / "settings.db", std::ios::binary) << garbage;
    VelmoProcess v(env);
    EXPECT_EQ(v.Call(1, "LocalAppSettingsModule", "setItem", {"theme", "dark"})["result"], nullptr);
    EXPECT_EQ(v.Call(2, "LocalAppSettingsModule", "getItem", {"theme"})["result"], "dark");
    EXPECT_EQ(v.Call(3, "LocalAppSettingsModule", "getItem", {"app-lifecycle/entry-point"})["result"], "WindowsLaunch");
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(data.Path()))
        if (entry.path().filename().string().rfind("settings.db.damaged-", 0) == 0) aside.push_back(entry.path());
    // Exactly one file is expected: the damaged one is moved once, and the new database that
    // replaces it is not moved again.
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream kept(aside[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
    EXPECT_NE(v.Stderr().find("moved to " + aside[0].string()), std::string::npos) << v.Stderr();
}

TEST_F(Velmo, ASettingsFileLockedByAnotherProcessHoldsOnlyTheSettingsCalls) {
    {
        ::Velmo::Platform::WinRT::ApplicationData store(data.Path());
        // The value is stored before the lock is taken, and the scope destroys this store before
        // the other connection opens the file.
        store.LocalSettings().Values().Insert("theme", ::Velmo::Platform::WinRT::PropertyValue::CreateString("dark"));
    }
    // Locked before velmo starts, so that velmo cannot even open it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((data.Path() / "settings.db").c_str(), &other), SQLITE_OK);
    // The open write transaction keeps other connections from reading. In exclusive locking mode
    // SQLite holds its file locks even after the transaction ends, so the close below is needed as
    // well as the rollback.
    ASSERT_EQ(
        sqlite3_exec(
            other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE lock(x); INSERT INTO lock VALUES(1);",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    VelmoProcess v(env);
    v.Send(Json({{"id", 1}, {"module", "LocalAppSettingsModule"}, {"method", "getItem"}, {"args", {"theme"}}}).dump());
    v.Send(Json({{"id", 2}, {"module", "RNFileSystemModule"}, {"method", "exists"}, {"args", {"x"}}}).dump());
    // The settings request went out first, so receiving id 2 first shows that the waiting call
    // does not hold up the others. Without any line the text null is parsed, and the expectation
    // fails instead of the parser.
    auto first = Json::parse(v.ReadLine().value_or("null"));
    EXPECT_EQ(first["id"], 2) << "the settings call held the bridge: " << first.dump();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(v.Answer(1)["result"], "dark");
}

TEST_F(Velmo, CloseByUserEndsTheProcessWithStatus0AfterItsAnswer) {
    VelmoProcess v(env);
    EXPECT_EQ(v.Call(1, "LifecycleModule", "closeByUser")["result"], nullptr);
    // The input is still open, so the process ends because of the call and not because its input
    // closed.
    EXPECT_EQ(v.Wait(), 0);
}

TEST_F(Velmo, AnAcceptedLanguageRestartEndsWith75WithoutWaitingForItsOwnCall) {
    VelmoProcess v(env);
    EXPECT_EQ(v.Call(1, "LocalizationModule", "getCurrentLocale").contains("result"), true);
    // Sent without Call, which would wait for an answer that does not come.
    v.Send(R"({"id":2,"module":"LocalizationModule","method":"OverrideLocale","args":["fr-FR"]})");
    EXPECT_EQ(v.Wait(), 75) << "with its input still open";
    EXPECT_TRUE(v.RemainingLines().empty()) << "the restart's own call is not answered";
}

TEST_F(Velmo, RestartReloadsTheInstanceAndTheBridgeKeepsServing) {
    VelmoProcess v(env);
    // Unlike the language restart, this one stays in the same process: the file calls that follow
    // are served by the reloaded instance, and the final status is 0 and not 75.
    EXPECT_EQ(v.Call(1, "LifecycleModule", "restart")["result"], nullptr);
    EXPECT_EQ(v.Call(2, "RNFileSystemModule", "writeFile", {"after.txt", "ok"})["result"], nullptr);
    EXPECT_EQ(v.Call(3, "RNFileSystemModule", "readFile", {"after.txt"})["result"], "ok");
    v.CloseInput();
    EXPECT_EQ(v.Wait(), 0);
}

TEST_F(Velmo, FileNamesOutsideTheLocalFolderAreRefused) {
    VelmoProcess v(env);
    auto a = v.Call(1, "RNFileSystemModule", "readFile", {"/etc/passwd"});
    EXPECT_TRUE(a.contains("error"));
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix.
    EXPECT_EQ(
        a["error"].get<std::string>().rfind("QX.AppFramework.RNFileSystem.RNFileSystemModule ReadFile error: ", 0), 0u);
    EXPECT_TRUE(v.Call(2, "RNFileSystemModule", "writeFile", {"../escaped.txt", "x"}).contains("error"));
    // An error answer alone would not show that nothing was written, so the disk is checked too.
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "escaped.txt"));
}

TEST_F(Velmo, ProtocolAndSetupCommandLineActivationsShowTheMainPage) {
    for (auto args : {std::vector<std::string>{"--protocol", "qx-velmo:open"},
                      std::vector<std::string>{"--command-line", "oobe_completed"}}) {
        VelmoProcess v(env, args);
        // A module call without an error shows that the main page created the instance; without
        // one, the answer is the error expected further down.
        EXPECT_EQ(v.Call(1, "LocalAppSettingsModule", "setItem", {"k", "v"})["result"], nullptr) << args[0];
        v.CloseInput();
        EXPECT_EQ(v.Wait(), 0);
    }
    // Any other command line leaves the window without a page: no JavaScript instance is made.
    VelmoProcess other(env, {"--command-line", "something"});
    EXPECT_EQ(other.Call(1, "LocalAppSettingsModule", "getItem", {"k"})["error"],
              "The JavaScript instance is not loaded.");
    other.Send(R"({"id":2,"host":"info"})");
    // Host requests are answered without an instance, and the provider list is already filled.
    EXPECT_EQ(other.Answer(2)["result"]["providers"].size(), 47u);
}

TEST_F(Velmo, AStartUpFailureEndsWithStatus1AndAOneLineReason) {
    // /dev/null is not a folder, so nothing can be created below it, whatever rights the test runs
    // with.
    env["VELMO_DATA_DIR"] = "/dev/null/velmo";
    VelmoProcess v(env);
    EXPECT_EQ(v.Wait(), 1);
    auto err = v.Stderr();
    EXPECT_EQ(err.rfind("velmo: start-up failed: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(v.RemainingLines().empty());
}

TEST_F(Velmo, HelpAndBadArguments) {
    VelmoProcess help(env, {"--help"});
    // The output is read to its end before Wait, so a long help text cannot fill the pipe and
    // block the child.
    auto lines = help.RemainingLines();
    EXPECT_EQ(help.Wait(), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("usage: velmo", 0), 0u);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find(R"("simulate":{"audio")") != std::string::npos;
    }));
    VelmoProcess bad(env, {"--protocol"});
    EXPECT_EQ(bad.Wait(), 1);
    EXPECT_NE(bad.Stderr().find("--protocol needs a value"), std::string::npos);
}

TEST_F(Velmo, SimulateRequestsChangeTheAudioHardwareAndItsEventsArrive) {
    env["VELMO_MACHINE_PROFILE"] = VELMO_SAMPLE_PROFILE;
    VelmoProcess v(env);
    EXPECT_EQ(v.Call(1, "AudioControlModule", "Init")["result"], true);
    v.Send(R"({"id":2,"simulate":{"audio":"setPlatform","property":"MasterVolume","value":55.5}})");
    EXPECT_EQ(v.Answer(2).dump(), R"({"id":2,"result":true})");
    auto volume = v.WaitEvent("Render_Master_Volume_Changed");
    ASSERT_TRUE(volume) << v.Stderr();
    // The value 55.5 arrives as 55: the event carries a whole number, and the fraction is cut off
    // and not rounded up to 56.
    EXPECT_EQ((*volume)["args"], Json::array({55}));
    v.Send(R"({"id":3,"simulate":{"audio":"addDevice","side":"render","device":{"sEndpointId":"dock"}}})");
    EXPECT_EQ(v.Answer(3)["result"], true);
    ASSERT_TRUE(v.WaitEvent("Device_List_Changed"));
    auto list = v.Call(4, "AudioControlModule", "GetRenderList")["result"]["RenderDeviceList"];
    // The sample machine has two render devices, and the added dock makes three.
    EXPECT_EQ(list.size(), 3u);
    // An id that matches no device is reported by name, and the bridge keeps running.
    v.Send(R"({"id":5,"simulate":{"audio":"removeDevice","id":"nope"}})");
    EXPECT_EQ(v.Answer(5)["error"], "No audio device has the id \"nope\".");
    v.CloseInput();
    EXPECT_EQ(v.Wait(), 0);
}

TEST_F(Velmo, TheSoundEffectsEngineAndTheMasterVolumeOfTheSampleMachine) {
    env["VELMO_MACHINE_PROFILE"] = VELMO_SAMPLE_PROFILE;
    VelmoProcess v(env);
    EXPECT_EQ(v.Call(1, "AudioControlModule", "Init")["result"], true);
    EXPECT_EQ(v.Call(2, "AudioControlModule", "InitSR")["result"],
              (Json{{"IsPowerOn", false}, {"IsAPIInitialized", true}}));
    // The default speakers' next notification binds the engine to them, which the engine announces.
    v.Send(R"({"id":3,"simulate":{"audio":"setDevice","id":"{0.0.0.00000000}.{4b1f3a52-8d0e-4c7a-9e61-2f5b7c8d9a01}",)"
           R"("property":"IsPlugged","value":false}})");
    EXPECT_EQ(v.Answer(3)["result"], true);
    auto engine = v.WaitEvent("Capture_Equalizer_Changed");
    ASSERT_TRUE(engine) << v.Stderr();
    EXPECT_EQ((*engine)["args"][0]["contentType"], "Music");
    // The false is no sign of a failed call: the next one reads back 62.5.
    EXPECT_EQ(v.Call(4, "AudioModule", "setDeviceVolume", {62.5})["result"], false);
    EXPECT_EQ(v.Call(5, "AudioModule", "getDeviceVolume")["result"], 62.5);
    // The master volume is the default speakers' volume, which the audio control module lists.
    auto list = v.Call(6, "AudioControlModule", "GetRenderList")["result"]["RenderDeviceList"];
    // The size is asserted first because the lines below index the second entry, the default
    // speakers.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["volume"], 62.5);
    EXPECT_EQ(list[1]["mute"], false);
    v.CloseInput();
    EXPECT_EQ(v.Wait(), 0);
}

TEST_F(Velmo, LogThroughTheBridgeWritesTraceFileEvents) {
    auto trace = data.Path() / "trace.jsonl";
    env["VELMO_TRACE_FILE"] = trace.string();
    VelmoProcess v(env);
    // The four log calls take the ids 1 to 4, which leaves 9 free for the constants request.
    int id = 1;
    for (const char* level : {"debug", "info", "warn", "error"})
        EXPECT_FALSE(v.Call(id++, "LoggingTransportModule", "log", {level, level}).contains("error"));
    v.Send(R"({"id":9,"constants":"LoggingModule"})");
    EXPECT_EQ(v.Answer(9)["result"], Json({{"LoggingEventName", "handleLogging"}}));
    v.CloseInput();
    // The trace file is read only after the process has ended, when it can write no more to it.
    EXPECT_EQ(v.Wait(), 0);
    std::ifstream f(trace);
    std::vector<std::pair<int, int>> events;
    for (std::string l; std::getline(f, l);) {
        auto j = Json::parse(l);
        if (j["provider"] == "QX.AppFramework.Logging") events.emplace_back(j["id"].get<int>(), j["level"].get<int>());
    }
    // Sorting makes the comparison independent of the order in the file. The expected pairs run
    // from id 1 with level 5 to id 4 with level 2, and the equality also rules out a lost or
    // doubled event.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 5}, {2, 4}, {3, 3}, {4, 2}}));
}

TEST_F(Velmo, DiagnosticLinesReachTheTraceFileAndATraceFileThatCannotOpenIsOnlyReported) {
    auto trace = data.Path() / "trace.jsonl";
    env["VELMO_TRACE_FILE"] = trace.string();
    // The start-up failure is used here as a sure source of exactly one diagnostic line.
    env["VELMO_DATA_DIR"] = "/dev/null/velmo";
    VelmoProcess failing(env);
    EXPECT_EQ(failing.Wait(), 1);
    std::ifstream f(trace);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) {
        auto j = Json::parse(l);
        if (j["provider"] == "Velmo-Platform-DiagnosticConsole" && j["event"] == "Line")
            lines.push_back(j["payload"]["message"].get<std::string>());
    }
    ASSERT_EQ(lines.size(), 1u);
    // The trace event carries the text without its line end, while standard error has it, so one
    // is added for the comparison.
    EXPECT_EQ(lines[0] + "\n", failing.Stderr());

    env["VELMO_DATA_DIR"] = data.Str();
    // The parent folder does not exist, so the file cannot be created. Start-up must go on
    // regardless, and the comparison of the whole error output shows that nothing else was
    // reported.
    env["VELMO_TRACE_FILE"] = (data.Path() / "missing" / "trace.jsonl").string();
    VelmoProcess v(env);
    EXPECT_EQ(v.Call(1, "LocalAppSettingsModule", "setItem", {"k", "v"})["result"], nullptr);
    v.CloseInput();
    EXPECT_EQ(v.Wait(), 0);
    EXPECT_EQ(v.Stderr(), "velmo: cannot open trace file " + (data.Path() / "missing" / "trace.jsonl").string() + "\n");
}

TEST_F(Velmo, KeepsServingAfterGarbageAndStandardOutputCarriesOnlyBridgeLines) {
    VelmoProcess v(env);
    v.Send("not json");
    v.Send(R"({"id":9,"modules":true})");
    // The input closes before anything was read back, so both answers must still be written while
    // the process ends.
    v.CloseInput();
    auto lines = v.RemainingLines();
    EXPECT_EQ(v.Wait(), 0);
    // Two requests give two lines: the unreadable one gets an answer as well.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) EXPECT_TRUE(::Velmo::Platform::TryParseJson(l)) << l;
}

TEST_F(Velmo, ALineOver64MiBIsRefusedWithoutAnIdAndTheNextLineIsAnswered) {
    VelmoProcess v(env);
    // A pipe holds far less than 65 MiB, so the first Send blocks until the child has taken most
    // of the line. On its own thread it leaves this one free to read the refusal. The line is 1
    // MiB over the bound: 68157440 bytes against 67108864.
    std::thread feed([&] {
        v.Send(std::string((65u << 20), ' '));
        v.Send(R"({"id":1,"modules":true})");
    });
    auto refused = Json::parse(v.ReadLine().value_or("null"));
    feed.join();
    // The line was dropped before it could be parsed, so there is no id to give back.
    EXPECT_TRUE(refused["id"].is_null());
    EXPECT_EQ(refused["error"], "The request line is longer than 64 MiB; it was skipped.");
    EXPECT_TRUE(v.Answer(1).contains("result"));
}

TEST_F(Velmo, AReaderOfTheOutputThatGoesAwayEndsTheBridgeWithStatus0) {
    VelmoProcess v(env);
    v.CloseOutput();
    v.Send(R"({"id":1,"modules":true})");  // its answer meets a closed pipe
    // Status 0 also shows that the broken pipe did not kill the child: an end by SIGPIPE would
    // give -13 here. The input is still open, so the failed write alone ends the bridge.
    EXPECT_EQ(v.Wait(), 0);
}

// A wake-up past the quiet period asks the service to launch the application; the process ends only once
// that request was answered, so each of twenty fresh processes delivers its launch.
TEST_F(Velmo, EveryBackgroundWakeUpPastTheQuietPeriodDeliversItsLaunchBeforeItsProcessEnds) {
    namespace WinRT = ::Velmo::Platform::WinRT;
    namespace Rpc = ::Velmo::Platform::NativeRpc;
    Rpc::Testing::TempRpcFolder folder;  // before the service: its sockets go first
    Rpc::ServiceHost service;            // records every command
    service.AddEndpoint("QXSysInfoRpcEndpoint", R"({"Version":"1.21.0.0"})");
    service.On("SystemPropertiesService", 17, [](const std::string&, const Rpc::ProgressSink&) {
        return Rpc::ServiceReply{0, R"({"result":{"launched":true}})"};
    });
    service.Start();
    // The service outlives all the child processes, so this list grows over the runs: after run n
    // it must hold n messages. Other commands the service recorded are left out.
    auto launches = [&] {
        std::vector<std::string> sent;
        for (const auto& c : service.Commands())
            if (c.Module == "SystemPropertiesService" && c.Command == 17) sent.push_back(c.Message);
        return sent;
    };
    // The version is packed into 64 bits with 16 for each part: 10 in the top part, 22000 in the
    // third and zero in the other two, which gives 2814751208898560.
    const std::string build22000 = std::to_string((10ull << 48) | (22000ull << 16));
    for (std::size_t run = 1; run <= 20; ++run) {
        ::Velmo::Testing::TempDir fresh;
        // Each run starts from a new folder, so nothing an earlier process stored can change the
        // outcome. The stored time lies two hours back, which puts the wake-up past the quiet
        // period. The temporary store is gone before the child starts.
        WinRT::ApplicationData(fresh.Path())
            .LocalSettings()
            .Values()
            .Insert("AutoLaunchOffset",
                    WinRT::PropertyValue::CreateDateTime(::Velmo::Platform::DateTimeOffset::FromLocal(
                        std::chrono::system_clock::now() - std::chrono::hours(2))));
        Env wakeUp = env;
        wakeUp["VELMO_DATA_DIR"] = fresh.Str();
        wakeUp["VELMO_DEVICE_FAMILY_VERSION"] = build22000;
        VelmoProcess v(wakeUp, {"--app-service", "Qx.Kaviro.MachineEventHandler", "--caller", "Caller_1", "--message",
                                R"({"message":"{\"command\":\"SYSTEM_BOOTUP\"}"})"});
        // The reply comes before the process ends, so this line alone does not tell whether the
        // launch request was delivered.
        EXPECT_EQ(v.ReadLine(), R"({"Status":"Success","Message":{"response":"thanks"}})");
        EXPECT_EQ(v.Wait(), 0);
        // The count is checked right after the process ended, without waiting: a request still on
        // its way would be missing here. Stopping at the first mismatch keeps that run's error
        // output in the message.
        ASSERT_EQ(launches().size(), run) << "stderr: " << v.Stderr();
    }
    for (const auto& message : launches()) EXPECT_EQ(message, R"({"parameter":"oobe_completed"})");
}

// Work that does not end within the grace is named on standard error and the process goes on ending.
TEST(ProgramMain, PendingWorkIsAwaitedUpToTheGraceAndThenNamed) {
    ::Velmo::Testing::ManualClockScope clock;
    // The handle stays in scope and is not ended, so the work counts as running for the whole
    // test.
    auto stuck = ::Velmo::Platform::PendingWork::Begin("the launch request");
    ::testing::internal::CaptureStderr();
    // The wait blocks until the manual clock moves, and this thread has to move it, so the wait
    // runs on another one.
    auto ending = std::async(std::launch::async, [] { QX::Velmo::Program::AwaitPendingWork(); });
    while (clock->PendingCount() == 0) std::this_thread::yield();  // the grace's timer is set
    // Advancing by exactly the grace is enough to end the wait. Had the clock moved before the
    // timer was set, the wait would not end, hence the loop above.
    clock->Advance(QX::Velmo::Program::ExitGrace);
    ending.get();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "velmo: exiting with work still running after 30 s: the launch request\n");
}

// An accepted restart request ends the application with 75 once the bridge's answers are written.
TEST(ProgramMain, AnAcceptedRestartEndsWithStatus75) {
    ::Velmo::Platform::WinRT::Testing::PackageTestScope package;
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    // The stream takes over out[1], so the fclose at the end closes that descriptor and it is not
    // closed separately.
    std::FILE* output = fdopen(out[1], "w");
    // Main runs inside the test process, because the restart request below must reach the
    // application object of this same process.
    auto status = std::async(std::launch::async,
                             [&] { return QX::Velmo::Program::Main(QX::Velmo::CommandLine{}, in[0], output); });
    auto send = [&](const std::string& s) {
        ASSERT_EQ(write(in[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
    };
    send("{\"id\":1,\"host\":\"info\"}\n");
    std::string got;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') got += c;  // the bridge serves: the application runs
    EXPECT_EQ(Json::parse(got)["id"], 1);
    auto accepted = ::Velmo::Platform::WinRT::CoreApplication::RequestRestartAsync("x");
    // The input is open until Main has returned, so the status comes from the restart. The
    // descriptors are closed only afterwards, since Main uses them until then.
    EXPECT_EQ(status.get(), QX::Velmo::Program::ExitRestart);
    std::fclose(output);
    close(in[0]);
    close(in[1]);
    close(out[0]);
}

}  // namespace

TEST_F(Velmo, TheNavigationViewFollowsTheWindowWidth) {
    env["VELMO_WINDOW_WIDTH"] = "500";
    VelmoProcess v(env);
    // The items are passed as JSON text inside a string property, hence the escaped quotes.
    v.Send(
        R"({"id":1,"ui":"create","tag":2,"view":"RCTNavigationView","props":{"navViewItems":"[{\"testID\":\"home\",\"tag\":4}]"}})");
    EXPECT_FALSE(v.Answer(1).contains("error")) << v.Stderr();
    // Tag 1 is not created by this test: it is the parent that already exists, and the view joins
    // the window's tree through it.
    v.Send(R"({"id":2,"ui":"addChild","parent":1,"tag":2})");
    EXPECT_FALSE(v.Answer(2).contains("error"));
    v.Send(R"({"id":3,"ui":"tree","tag":2})");
    auto tree = v.Answer(3)["result"];
    EXPECT_EQ(tree["props"]["DisplayMode"], "Minimal");
    // No request selected anything; the first item is selected by itself.
    EXPECT_EQ(tree["menuItems"][0]["props"]["IsSelected"], true);
    v.Send(R"({"id":4,"ui":"window","width":1200})");
    // Only the width was sent, and the answer gives the whole bounds with a height of 800.
    EXPECT_EQ(v.Answer(4)["result"], (Json{{"x", 0.0}, {"y", 0.0}, {"width", 1200.0}, {"height", 800.0}}));
    v.Send(R"({"id":5,"ui":"tree","tag":2})");
    // The same view is read again without being created anew, so the change from Minimal at 500 to
    // Expanded at 1200 comes from the resize alone.
    EXPECT_EQ(v.Answer(5)["result"]["props"]["DisplayMode"], "Expanded");
    v.CloseInput();
    EXPECT_EQ(v.Wait(), 0);
}
