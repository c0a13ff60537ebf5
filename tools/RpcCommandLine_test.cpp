/*
 * Checks the command's printed lines and exit codes by calling RunRpcCommand in-process against a
 * simulated service host. The fixture adds an EchoService by hand beside the HomeInfoService of
 * its profile, and each test that needs a listener starts the simulator itself. The parsing and
 * status-text helpers are also tested directly, without a host.
 */
#include "tools/RpcCommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "bridge/testing/BridgeTestSupport.h"
#include "tools/ServiceSimulator.h"

namespace {

using namespace Velmo::Tools;
using Velmo::Platform::Json;
using Velmo::Platform::ParseJson;
using Velmo::Platform::NativeRpc::ProgressSink;
using Velmo::Platform::NativeRpc::ServiceReply;
using Velmo::Platform::NativeRpc::Testing::TempRpcFolder;

struct Run {
    int exit;
    std::vector<std::string> lines;
    std::string err;
};

// Splits the output at newlines; the newline that ends the last line adds no empty element, so the
// tests can compare the exact list of lines.
Run RpcCli(std::vector<std::string> args) {
    std::ostringstream out, err;
    Run r;
    r.exit = RunRpcCommand(args, out, err);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
    r.err = err.str();
    return r;
}

class RpcCommandLineTest : public ::testing::Test {
protected:
    // Command 7 sends two progress texts and echoes its message, 8 succeeds without a reply, and 9
    // fails while still handing back a text. The quotes and the non-ASCII letter in the progress
    // texts exercise the escaping of the output.
    RpcCommandLineTest() {
        simulator.Host().On("EchoService", 7, [](const std::string& message, const ProgressSink& progress) {
            progress("first \"quoted\"");
            progress("\u00e9");
            return ServiceReply{0, message};
        });
        simulator.Host().On("EchoService", 8, [](const std::string&, const ProgressSink&) {
            return ServiceReply{0, std::nullopt};
        });
        simulator.Host().On("EchoService", 9, [](const std::string&, const ProgressSink&) {
            return ServiceReply{static_cast<std::int32_t>(0x20000002u), "{\"dropped\":1}"};
        });
    }
    // Declared before the simulator, so it is built first and destroyed after the host has gone.
    TempRpcFolder folder;
    // HomeInfoService brings QXAppHelperRpcEndpoint with it, which is the endpoint the EchoService
    // commands are sent to as well.
    ServiceSimulator simulator{ParseJson(R"({"services": {"HomeInfoService": {"cpuUsage": 23}}})")};
};

TEST_F(RpcCommandLineTest, PrintsProgressThenTheClosingLine) {
    simulator.Start();
    auto r = RpcCli({"QXAppHelperRpcEndpoint", "EchoService", "0x7", "not json {"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_THAT(r.lines, ::testing::ElementsAre(R"({"progress":"first \"quoted\""})", "{\"progress\":\"\u00e9\"}",
                                                R"({"status":0,"text":null,"reply":"not json {"})"));
    EXPECT_EQ(simulator.Host().Commands().at(0).Message, "not json {") << "the message is sent verbatim";

    // The figure 23 travels as the reply text {"result":23}, which the closing line then holds as
    // an escaped string.
    r = RpcCli({"QXAppHelperRpcEndpoint", "HomeInfoService", "16", ""});
    EXPECT_EQ(r.exit, 0);
    EXPECT_THAT(r.lines, ::testing::ElementsAre(R"({"status":0,"text":null,"reply":"{\"result\":23}"})"));

    r = RpcCli({"QXAppHelperRpcEndpoint", "EchoService", "8", "{}"});
    EXPECT_THAT(r.lines, ::testing::ElementsAre(R"({"status":0,"text":null,"reply":null})"));
}

TEST_F(RpcCommandLineTest, FailedStatusesExitNonZeroWithTheirTableText) {
    simulator.Start();
    auto r = RpcCli({"QXAppHelperRpcEndpoint", "EchoService", "9", "{}"});
    EXPECT_EQ(r.exit, RpcExitFailedStatus);
    // 536870914 is 0x20000002. The text that handler 9 returned beside this status must not show
    // up as the reply.
    EXPECT_THAT(r.lines, ::testing::ElementsAre(R"({"status":536870914,"text":null,"reply":null})"));
    r = RpcCli({"QXAppHelperRpcEndpoint", "NoSuchService", "1", "{}"});
    EXPECT_THAT(r.lines,
                ::testing::ElementsAre(
                    R"({"status":1610612741,"text":"The specified service module name is invalid","reply":null})"));
    r = RpcCli({"QXAppHelperRpcEndpoint", "", "1", "{}"});  // the client refuses it
    EXPECT_EQ(r.exit, RpcExitFailedStatus);
    // -1610612735 is 0xA0000001 read as a signed 32-bit number. The status comes from the client's
    // own check, and its text from the client table.
    EXPECT_THAT(r.lines, ::testing::ElementsAre(R"({"status":-1610612735,"text":"RpcClient.ExecuteCommand - )"
                                                R"(serviceProvider or message was null","reply":null})"));
}

TEST_F(RpcCommandLineTest, AFailedOpenPrintsItsStatusAndSendsNothing) {
    // The simulator has not been started yet, so opening fails; neither table has a text for 1722.
    auto r = RpcCli({"QXAppHelperRpcEndpoint", "EchoService", "7", "{}"});  // nobody listens
    EXPECT_EQ(r.exit, RpcExitFailedStatus);
    EXPECT_THAT(r.lines, ::testing::ElementsAre(R"({"status":1722,"text":null,"reply":null})"));

    // Set before Start so that the first open already meets it. 1610612738 is 0x60000002, whose
    // table entry has no text, hence the null. The empty command list below shows that a failed
    // open stops the run before anything is sent.
    simulator.Host().SetOpenStatus(Velmo::Platform::NativeRpc::ServiceHost::NotReadyStatus);
    simulator.Start();
    r = RpcCli({"QXAppHelperRpcEndpoint", "EchoService", "7", "{}"});
    EXPECT_THAT(r.lines, ::testing::ElementsAre(R"({"status":1610612738,"text":null,"reply":null})"));
    EXPECT_TRUE(simulator.Host().Commands().empty());
}

TEST(RpcCommandLine, UsageErrors) {
    // In turn: too few arguments, a signed id, a prefix without digits, an id one above the 32-bit
    // maximum, and an empty endpoint. These are refused before a client is made, so no simulator
    // is needed.
    for (std::vector<std::string> args : {std::vector<std::string>{"a", "b", "c"},
                                          {"QXAppHelperRpcEndpoint", "M", "-1", "{}"},
                                          {"QXAppHelperRpcEndpoint", "M", "0x", "{}"},
                                          {"QXAppHelperRpcEndpoint", "M", "4294967296", "{}"},
                                          {"", "M", "1", "{}"}}) {
        auto r = RpcCli(args);
        EXPECT_EQ(r.exit, RpcExitUsage);
        EXPECT_TRUE(r.lines.empty());
        EXPECT_THAT(r.err, ::testing::HasSubstr("usage: velmo-rpc"));
    }
}

TEST(RpcCommandLine, CommandIdsAndStatusTexts) {
    EXPECT_EQ(ParseCommandId("16"), 16u);
    EXPECT_EQ(ParseCommandId("0x10"), 16u);
    // The largest id that fits, with an upper-case prefix and digits of mixed case.
    EXPECT_EQ(ParseCommandId("0XfFfFfFfF"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseCommandId("1e2"), std::nullopt);
    EXPECT_EQ(ParseCommandId(" 1"), std::nullopt);
    EXPECT_EQ(StatusText(static_cast<std::int32_t>(0xA0000002u)),
              Json("RpcClient.ExecuteCommand - Tried to send message when connection was closed"));
    EXPECT_EQ(StatusText(0x60000003), Json("An error occured when trying to start the client session"));
    // This status has a table entry without a text, while the three below have no entry; both
    // cases must give null.
    EXPECT_TRUE(StatusText(0x60000002).is_null());
    EXPECT_TRUE(StatusText(0x20000002).is_null());
    EXPECT_TRUE(StatusText(1722).is_null());
    EXPECT_TRUE(StatusText(0).is_null());
}

}  // namespace
