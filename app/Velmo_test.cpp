// Runs the velmo executable as the JavaScript side would: JSON lines in, JSON lines out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/json/Json.h"
#include "testing/TestSupport.h"

using ::Velmo::Platform::Json;

namespace {
std::string VelmoPath() { return std::string(VELMO_BINARY); }

std::vector<Json> RunVelmo(const std::string& input, const std::string& env = "") {
    ::Velmo::Testing::TempDir dir;
    auto in = dir.Path() / "in.jsonl";
    std::ofstream(in) << input;
    std::string cmd = env + " " + VelmoPath() + " < " + in.string() + " 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    std::vector<Json> out;
    char buf[65536];
    while (std::fgets(buf, sizeof buf, p)) out.push_back(Json::parse(buf));
    EXPECT_EQ(pclose(p), 0);
    return out;
}
}  // namespace

TEST(Velmo, LogThroughTheBridgeWritesTraceFileEvents) {
    ::Velmo::Testing::TempDir dir;
    auto trace = dir.Path() / "trace.jsonl";
    auto out = RunVelmo(
        R"({"id":1,"module":"LoggingTransportModule","method":"log","args":["debug","d"]})" "\n"
        R"({"id":2,"module":"LoggingTransportModule","method":"log","args":["info","i"]})" "\n"
        R"({"id":3,"module":"LoggingTransportModule","method":"log","args":["warn","w"]})" "\n"
        R"({"id":4,"module":"LoggingTransportModule","method":"log","args":["error","e"]})" "\n"
        R"({"id":5,"constants":"LoggingModule"})" "\n",
        "VELMO_TRACE_FILE=" + trace.string());
    ASSERT_EQ(out.size(), 5u);
    for (const auto& line : out) EXPECT_FALSE(line.contains("error")) << line;
    Json constants;
    for (const auto& line : out)
        if (line["id"] == 5) constants = line["result"];
    EXPECT_EQ(constants, Json({{"LoggingEventName", "handleLogging"}}));
    std::ifstream f(trace);
    std::vector<std::pair<int, int>> events;
    for (std::string l; std::getline(f, l);) {
        auto j = Json::parse(l);
        if (j["provider"] == "QX.AppFramework.Logging") events.emplace_back(j["id"].get<int>(), j["level"].get<int>());
    }
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 5}, {2, 4}, {3, 3}, {4, 2}}));
}

TEST(Velmo, KeepsServingAfterGarbage) {
    auto out = RunVelmo("not json\n{\"id\":9,\"modules\":true}\n");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0]["id"].is_null());
    EXPECT_EQ(out[1]["id"], 9);
}
