/*
 * Checks the console's output from both sides: the bytes that reach standard error and the lines
 * handed to an attached trace writer. The first test detaches the writer before it ends, so the
 * second runs on standard error alone.
 */
#include "platform/core/DiagnosticConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Velmo::Platform;

std::mutex traced_mutex;
std::vector<std::string> traced;
void Record(std::string_view line) {
    std::lock_guard lock(traced_mutex);
    traced.emplace_back(line);
}

TEST(DiagnosticConsole, OneCallIsOneLineOnStandardErrorAndInTheTrace) {
    traced.clear();
    DiagnosticConsole::AttachTrace(&Record);
    ::testing::internal::CaptureStderr();
    DiagnosticConsole::WriteLine("Error in X first\nsecond\r\nthird");
    DiagnosticConsole::WriteLine("");
    DiagnosticConsole::AttachTrace(nullptr);
    DiagnosticConsole::WriteLine("not traced");
    // The "\r\n" gives two spaces, since each break character is replaced on its own.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error in X first second  third\n\nnot traced\n");
    EXPECT_THAT(traced, ::testing::ElementsAre("Error in X first second  third", ""));
}

TEST(DiagnosticConsole, LinesOfSeveralThreadsNeverMix) {
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            std::string line = "thread " + std::to_string(t) + " " + std::string(300, static_cast<char>('a' + t));
            for (int i = 0; i < 100; ++i) DiagnosticConsole::WriteLine(line);
        });
    for (auto& t : threads) t.join();
    std::istringstream out(::testing::internal::GetCapturedStderr());
    int lines = 0;
    for (std::string line; std::getline(out, line); ++lines) {
        // 309 = "thread " (7) + one digit + a space + 300 letters.
        ASSERT_EQ(line.size(), 309u) << line;
        // From offset 9 on a line holds one repeated letter; another one there would come from a
        // different thread's line.
        EXPECT_EQ(line.find_first_not_of(line.back(), 9), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 800);
}

}  // namespace
