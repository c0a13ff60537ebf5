// The programs as a user runs them: velmo-services with the sample profile, velmo-rpc and velmo-dorn
// against it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <fstream>

#include "platform/json/Json.h"
#include "testing/TestSupport.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawn hands the children the
// test's current environment, including the variables the fixture sets.
extern char** environ;

namespace {

using Velmo::Platform::ParseJson;

// A child process with its standard output on a pipe.
class Child {
public:
    // Starts argv[0] as a path, without a PATH search. Standard input and error are inherited, so
    // what a child writes to its error stream does not show up in ReadLine or ReadAll.
    explicit Child(std::vector<std::string> argv) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> args;
        // The pointers lead into argv's strings, which this by-value parameter keeps alive until
        // the spawn has returned.
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its copy of the write end, or reading would not reach the end of
        // output after the child exits.
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    // Kills and reaps a child that was not waited for, so a test that fails early leaves no
    // process behind.
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (out_) fclose(out_);
    }
    // The next line of output; nothing at its end.
    std::optional<std::string> ReadLine() {
        char* line = nullptr;
        size_t cap = 0;
        ssize_t n = getline(&line, &cap, out_);
        std::optional<std::string> s;
        // Drops the line's newline if it has one: "ab\n" gives n = 3 and a string of 2 characters.
        // A last line without a newline is kept whole.
        if (n >= 0) s = std::string(line, static_cast<std::size_t>(n) - (n > 0 && line[n - 1] == '\n' ? 1 : 0));
        free(line);
        return s;
    }
    // Blocks until the output is closed, which normally means that the child has ended. Call it
    // before Wait: a child that fills the pipe would otherwise block on writing while the parent
    // waits for its exit.
    std::vector<std::string> ReadAll() {
        std::vector<std::string> lines;
        while (auto l = ReadLine()) lines.push_back(*l);
        return lines;
    }
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        // Marks the child as reaped, so the destructor does not signal a process id that may have
        // been reused. Signal must therefore come before Wait, as kill with -1 addresses every
        // process the caller may signal.
        pid_ = -1;
        // Death by a signal gives -1, which keeps it apart from an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Signal(int sig) { kill(pid_, sig); }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

class VelmoServicesTest : public ::testing::Test {
protected:
    // The manifest supplies the package identity without which velmo-rpc makes no client. It is
    // written before a test starts its first child.
    VelmoServicesTest() {
        std::ofstream(package.Path() / "AppxManifest.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<Package xmlns="http://schemas.microsoft.com/appx/manifest/foundation/windows10">
  <Identity Name="Velmo.ToolsTest" Publisher="CN=Velmo Tests" Version="1.0.0.0" ProcessorArchitecture="x64" />
</Package>
)";
    }
    // The folders stand before the variables because members are built in this order and the
    // variables take their paths.
    Velmo::Testing::TempDir rpc;
    Velmo::Testing::TempDir package;
    Velmo::Testing::EnvVar rpcDir{"VELMO_RPC_DIR", (rpc.Path() / "rpc").string()};
    Velmo::Testing::EnvVar packageDir{"VELMO_PACKAGE_DIR", package.Str()};
};

TEST_F(VelmoServicesTest, VelmoRpcReadsTheSampleProfilesHomeInformationFigures) {
    Child services({VELMO_SERVICES_BINARY, VELMO_SAMPLE_PROFILE});
    std::vector<std::string> banner;
    // Waiting for the ready line keeps the clients from connecting too early. The loop also ends
    // at the end of output, so a simulator that dies at start does not hang the test.
    for (auto line = services.ReadLine(); line && *line != "velmo-services: ready"; line = services.ReadLine())
        banner.push_back(*line);
    EXPECT_THAT(banner, ::testing::Contains("velmo-services: listening on " + (rpc.Path() / "rpc").string() +
                                            "/QXAppHelperRpcEndpoint"));

    // Maps a command id to the JSON text of its result; the values are strings so that 37.5 or
    // true can be put into the expected line as they stand.
    auto profile =
        ParseJson(R"({"16":"23","17":"48","18":"61","19":"37.5","20":"true","21":"12","22":"40","23":"47"})");
    for (const auto& [command, value] : profile.items()) {
        Child rpcCli({VELMO_RPC_BINARY, "QXAppHelperRpcEndpoint", "HomeInfoService", command, ""});
        auto lines = rpcCli.ReadAll();
        EXPECT_EQ(rpcCli.Wait(), 0) << command;
        EXPECT_THAT(lines, ::testing::ElementsAre("{\"status\":0,\"text\":null,\"reply\":\"{\\\"result\\\":" +
                                                  value.get<std::string>() + "}\"}"));
    }
    // An id that the service does not handle: 536870913 is 0x20000001, and the failed status turns
    // into exit code 1.
    Child unsupported({VELMO_RPC_BINARY, "QXAppHelperRpcEndpoint", "HomeInfoService", "0x99", ""});
    EXPECT_THAT(unsupported.ReadAll(), ::testing::ElementsAre(R"({"status":536870913,"text":null,"reply":null})"));
    EXPECT_EQ(unsupported.Wait(), 1);

    services.Signal(SIGTERM);
    // Code 0 shows that the program handled SIGTERM and exited normally; being killed by the
    // signal would give -1.
    EXPECT_EQ(services.Wait(), 0);
}

TEST_F(VelmoServicesTest, VelmoDornRunsBiosOperationsAgainstTheSampleProfile) {
    // Set before the children start, since they take their environment at spawn; the date expected
    // below is in month/day/year order.
    Velmo::Testing::EnvVar culture{"LC_ALL", "en_US.UTF-8"};
    Child services({VELMO_SERVICES_BINARY, VELMO_SAMPLE_PROFILE});
    for (auto line = services.ReadLine(); line && *line != "velmo-services: ready"; line = services.ReadLine()) {}
    Child read({VELMO_DORN_BINARY, "Diagnostics.GetWarranty"});
    EXPECT_THAT(read.ReadAll(), ::testing::ElementsAre(R"({"result":true,"value":"11/18/2027"})"));
    EXPECT_EQ(read.Wait(), 0);
    // A refused operation still prints its result line, and the exit code tells it from a success.
    Child write({VELMO_DORN_BINARY, "PowerControl.SetBatterySwitchThreshold", "300"});
    EXPECT_THAT(write.ReadAll(), ::testing::ElementsAre(R"({"result":false,"value":null})"));
    EXPECT_EQ(write.Wait(), 1);
    services.Signal(SIGTERM);
    EXPECT_EQ(services.Wait(), 0);
}

TEST_F(VelmoServicesTest, ABadProfileStopsTheSimulatorWithItsReason) {
    std::ofstream(rpc.Path() / "bad.json") << R"({"services": {"NoSuchService": {}}})";
    Child services({VELMO_SERVICES_BINARY, (rpc.Path() / "bad.json").string()});
    // Empty output means that the ready line was not printed either, so a caller waiting for it
    // meets the end of output instead.
    EXPECT_TRUE(services.ReadAll().empty());
    EXPECT_EQ(services.Wait(), 1);
}

TEST_F(VelmoServicesTest, VelmoRpcWithoutPackageIdentityMakesNoClient) {
    // Points at a folder that holds no AppxManifest.xml, in place of the fixture's package folder.
    // The failure comes before a connection is tried, so unlike a failed status it prints no
    // closing line on standard output.
    Velmo::Testing::EnvVar nowhere{"VELMO_PACKAGE_DIR", rpc.Str()};
    Child rpcCli({VELMO_RPC_BINARY, "QXAppHelperRpcEndpoint", "HomeInfoService", "16", ""});
    EXPECT_TRUE(rpcCli.ReadAll().empty());
    EXPECT_EQ(rpcCli.Wait(), 1);
}

}  // namespace
