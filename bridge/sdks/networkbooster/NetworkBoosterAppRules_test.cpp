// The application rules: the rule walk of GetAppList with its three policies, priorities and blocks, and
// the client-side state the automatic policy uses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "bridge/HsaClientException.h"
#include "bridge/sdks/networkbooster/NetworkBoosterHelper.h"
#include "bridge/sdks/networkbooster/NetworkBoosterTestEngine.h"

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Testing {
namespace {

using Exceptions::HsaClientException;
using JsonObjects::AppList;
using JsonObjects::SetAppRequest;
using ::testing::ElementsAre;
using H = NetworkBoosterHelper;

// What GetAppList returns, as its only element, when a walk fails; an empty list means a walk that
// succeeded and found nothing.
const AppList DefaultEntry{};

// These two helpers spell the request text out by hand instead of calling Message, so the tests
// also pin member order and the lack of spaces. IdxMessage(11, 3) gives
// {"RuleIdx":11,"InValue":3}.
std::string RuleMessage(std::int64_t rule) { return "{\"RuleIdx\":" + std::to_string(rule) + "}"; }
std::string IdxMessage(std::int64_t rule, std::int32_t value) {
    return "{\"RuleIdx\":" + std::to_string(rule) + ",\"InValue\":" + std::to_string(value) + "}";
}

// The scripted engine answers the commands and records what was sent. TakeIds and TakeSent also
// empty that record, so each call covers only the commands since the previous one.
class AppRulesTest : public ::testing::Test {
protected:
    // One row with a chain of rules 11 -> 12 -> ... as given.
    void Chain(std::vector<ScriptedRule> rules) {
        std::int64_t handle = 11;
        engine.Rows({handle});
        for (std::size_t i = 0; i < rules.size(); ++i) {
            // Overwrites any successor given by the test. Three rules become 11 -> 12, 12 -> 13
            // and 13 -> 0, where 0 ends the chain; a looping chain therefore has to be scripted
            // without this helper.
            rules[i].next = i + 1 < rules.size() ? handle + 1 : 0;
            engine.Rule(handle++, rules[i]);
        }
    }

    ScriptedEngine engine;
};

// Command 0x12 restores the saved settings and belongs to the change into mode 2, not to the walk:
// the second call in mode 2 leaves it out. Mode 7 has no policy here but is still stored.
TEST_F(AppRulesTest, EnteringModeTwoRestoresTheSavedSettingsOnce) {
    EXPECT_TRUE(H::GetAppList(0).get().empty());
    EXPECT_THAT(engine.TakeIds(), ElementsAre(0x13u, 0x14u, 0x15u, 0x20u)) << "mode 0 right after start-up";
    EXPECT_TRUE(H::GetAppList(2).get().empty());
    EXPECT_THAT(engine.TakeIds(), ElementsAre(0x12u, 0x13u, 0x14u, 0x15u, 0x20u));
    EXPECT_TRUE(H::GetAppList(2).get().empty());
    EXPECT_THAT(engine.TakeIds(), ElementsAre(0x13u, 0x14u, 0x15u, 0x20u));
    EXPECT_EQ(H::Mode(), 2);
    H::GetAppList(7).get();
    EXPECT_EQ(H::Mode(), 7);
    EXPECT_EQ(engine.TakeIds().front(), 0x13u) << "only mode 2 restores";
}

TEST_F(AppRulesTest, TheWalkPlacesShownFirstProcessRulesAndListsThoseWithAPath) {
    // The limit is the sum of the two counts and applies to placed rules, not visited ones. Rules
    // 11, 14 and 15 use it up, so 16 is never read although 15 names it as successor.
    engine.Counts(2, 1);  // limit 3
    Chain({
        {.path = "C:\\Program Files\\Browser\\browser.exe", .send = 1000, .recv = -1000, .priority = 5, .blocked = 1},
        {.first = false},    // not a first process: out of the list, not counted
        {.shown = false},    // not shown: likewise
        {.path = "System"},  // placed and counted, but no entry (no backslash)
        {.path = "D:\\Games\\game.exe", .send = std::numeric_limits<std::int32_t>::max()},
        {.path = "C:\\never\\reached.exe"},  // the limit is reached
    });
    auto apps = H::GetAppList.Run(2);
    ASSERT_EQ(apps.size(), 2u);
    // Rates are converted as x 8 / 1024 and cut toward zero: 1000 gives 7.8, stored as 7, and
    // -1000 gives -7, not -8.
    EXPECT_EQ(apps[0], (AppList{"browser.exe", "C:\\Program Files\\Browser\\browser.exe", 7, -7, 5, 1, 11}));
    EXPECT_EQ(apps[1].AppName, "game.exe");
    // 2147483647 x 8 is 17179869176, which does not fit 32 bits; divided by 1024 and cut it is
    // 16777215.
    EXPECT_EQ(apps[1].AppUP, 16777215) << "x 8 / 1024 in 64 bits";
    EXPECT_EQ(apps[1].AppOrder, 15);

    auto sent = engine.TakeSent();
    auto has = [&](Sent s) { return std::find(sent.begin(), sent.end(), s) != sent.end(); };
    // Fixed positions work here because entering mode 2 sends 0x12 to 0x15 first, as entries 0 to
    // 3. The 3 is the limit computed from the counts.
    EXPECT_EQ(sent[4], (Sent{0x20, R"({"IValue":3})"}));
    EXPECT_EQ(sent[5], (Sent{0x16, R"({"RuleIdx":7000,"InValue":0})"}));
    EXPECT_EQ(sent[6], (Sent{0x17, R"({"RuleIdx":9000})"}));
    // Positions count placed rules only: 11, 14 and 15 get 0, 1 and 2, while the skipped rules 12
    // and 13 are sent -1 and use up no position.
    EXPECT_TRUE(has({0x21, IdxMessage(11, 0)}));
    EXPECT_TRUE(has({0x22, IdxMessage(12, -1)}));
    EXPECT_TRUE(has({0x22, IdxMessage(13, -1)}));
    EXPECT_TRUE(has({0x21, IdxMessage(14, 1)}));
    EXPECT_TRUE(has({0x21, IdxMessage(15, 2)}));
    EXPECT_FALSE(has({0x18, RuleMessage(16)})) << "nothing is read past the limit";
    for (std::uint32_t id : {0x36u, 0x37u, 0x38u}) EXPECT_FALSE(has({id, RuleMessage(11)})) << "mode 2 changes nothing";
    // Both flags are asked for every rule visited, in this order.
    auto firstOf12 = std::find(sent.begin(), sent.end(), Sent{0x18, RuleMessage(12)});
    // Rule 12 already fails the first flag, so finding 0x19 right behind 0x18 shows that the
    // second question is not skipped. The assertion keeps the next line from reading past the end.
    ASSERT_NE(firstOf12, sent.end());
    EXPECT_EQ(*(firstOf12 + 1), (Sent{0x19, RuleMessage(12)}));
}

// The counts allow 2000 placed rules, so it is the row cap that ends this walk. Each of the 32
// rows is asked for its first rule even though none yields an entry.
TEST_F(AppRulesTest, NoMoreThanThirtyTwoRowsAreRead) {
    engine.Counts(1000, 1000);
    EXPECT_TRUE(H::GetAppList(2).get().empty());
    auto ids = engine.TakeIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x16u), 32);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x17u), 32);
}

// The scripted priorities 1 and 5 both give way to 3, and the block on the first rule is lifted.
// The second rule has an empty path, so it is changed in the engine but does not appear in the
// list.
TEST_F(AppRulesTest, ModeZeroMakesEveryPlacedRuleMediumAndUnblocked) {
    engine.Counts(2, 0);
    Chain({{.path = "C:\\a\\one.exe", .priority = 1, .blocked = 1}, {.path = "", .priority = 5}});
    auto apps = H::GetAppList(0).get();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].AppPri, 3);
    EXPECT_EQ(apps[0].AppBlk, 0);
    auto sent = engine.TakeSent();
    auto at = std::find(sent.begin(), sent.end(), Sent{0x24, RuleMessage(11)});
    ASSERT_NE(at, sent.end());
    // The changes come before the four reads 0x25 to 0x28, with priority set first and the block
    // lifted second; mode 1 sends those two in the opposite order.
    EXPECT_THAT(std::vector<Sent>(at + 1, at + 7),
                ElementsAre(Sent{0x36, IdxMessage(11, 3)}, Sent{0x38, RuleMessage(11)}, Sent{0x25, RuleMessage(11)},
                            Sent{0x26, RuleMessage(11)}, Sent{0x27, RuleMessage(11)}, Sent{0x28, RuleMessage(11)}));
    EXPECT_NE(std::find(sent.begin(), sent.end(), Sent{0x36, IdxMessage(12, 3)}), sent.end()) << "also without a path";
}

// Names are compared regardless of case: "game.exe" raises GAME.EXE and "STREAM.EXE" raises
// Stream.exe to 1. A listed name without a rule has no effect, and idle.exe, matching neither
// source, drops to 5.
TEST_F(AppRulesTest, ModeOneRaisesTheForegroundAndTheAlwaysHighListAndLowersTheRest) {
    engine.Counts(4, 0);
    Chain({{.path = "C:\\Games\\GAME.EXE"},
           {.path = "C:\\Tools\\Stream.exe"},
           {.path = "C:\\Other\\idle.exe"},
           {.path = ""}});
    H::SetTopProcess("game.exe").get();
    EXPECT_TRUE(H::SetAutoHighPriorityProcesses(std::vector<std::string>{"STREAM.EXE", "absent.exe"}));
    auto apps = H::GetAppList(1).get();
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0].AppPri, 1);
    EXPECT_EQ(apps[1].AppPri, 1);
    EXPECT_EQ(apps[2].AppPri, 5);

    auto sent = engine.TakeSent();
    // Gives the n commands that follow the first occurrence of s, or nothing when s was never
    // sent, so a missing command shows up as a failed comparison instead of a read past the end.
    auto after = [&](Sent s, std::size_t n) {
        auto at = std::find(sent.begin(), sent.end(), s);
        return at == sent.end() ? std::vector<Sent>{}
                                : std::vector<Sent>(at + 1, at + 1 + static_cast<std::ptrdiff_t>(n));
    };
    // The rate and state reads carry the priority request just sent.
    EXPECT_THAT(
        after({0x24, RuleMessage(11)}, 6),
        ElementsAre(Sent{0x38, RuleMessage(11)}, Sent{0x36, IdxMessage(11, 1)}, Sent{0x25, IdxMessage(11, 1)},
                    Sent{0x26, IdxMessage(11, 1)}, Sent{0x27, IdxMessage(11, 1)}, Sent{0x28, IdxMessage(11, 1)}));
    // The lowered rule takes the same steps as the raised one: unblock, set the priority, then
    // read. Only the value sent differs, 5 instead of 1.
    EXPECT_THAT(after({0x24, RuleMessage(13)}, 3),
                ElementsAre(Sent{0x38, RuleMessage(13)}, Sent{0x36, IdxMessage(13, 5)}, Sent{0x25, IdxMessage(13, 5)}));
    // A rule with an empty path is unblocked and nothing more.
    EXPECT_THAT(after({0x24, RuleMessage(14)}, 2),
                ElementsAre(Sent{0x38, RuleMessage(14)}, Sent{0x23, RuleMessage(14)}));
}

TEST_F(AppRulesTest, AnEmptyNameInTheAlwaysHighListMatchesEveryPath) {
    engine.Counts(2, 0);
    Chain({{.path = "C:\\a\\x.exe"}, {.path = "C:\\b\\y.exe"}});
    H::SetAutoHighPriorityProcesses(std::vector<std::string>{""});
    for (const auto& app : H::GetAppList(1).get()) EXPECT_EQ(app.AppPri, 1) << *app.AppPath;
}

// A null path fails the whole walk, unlike an empty one, which merely yields no entry. Callers get
// the default entry rather than an exception, so they have to recognise it by its content.
TEST_F(AppRulesTest, AFailureGivesOneDefaultEntryAndKeepsTheNewMode) {
    engine.Counts(1, 0);
    Chain({{.path = std::nullopt}});  // the path reply holds null
    EXPECT_THAT(H::GetAppList(1).get(), ElementsAre(DefaultEntry));
    EXPECT_EQ(H::Mode(), 1);

    engine.Fail(C::SDK_GetRuleTable, 0x20000003);
    EXPECT_THAT(H::GetAppList(0).get(), ElementsAre(DefaultEntry));
    EXPECT_EQ(H::Mode(), 0);

    // The mode must not be 2 already, or the restore would not be sent and could not fail. A
    // restore failure leaves the mode at 0, whereas the table failure above came after the new
    // mode was stored.
    engine.Fail(C::SDK_DllResetDBSetting2Last, 0x20000001);
    EXPECT_THAT(H::GetAppList(2).get(), ElementsAre(DefaultEntry));
    EXPECT_EQ(H::Mode(), 0) << "the restore failed before the mode changed";
}

// 2147483647 + 1 does not fit the 32-bit limit. The walk gives up after reading the counts, before
// 0x20 would send the limit on; with a second count of 0 the sum still fits and the rule is
// listed.
TEST_F(AppRulesTest, CountsThatOverflowAThirtyTwoBitSumEndTheWalkCleanly) {
    engine.Counts(std::numeric_limits<std::int32_t>::max(), 1);
    EXPECT_THAT(H::GetAppList(2).get(), ElementsAre(DefaultEntry));
    EXPECT_THAT(engine.TakeIds(), ElementsAre(0x12u, 0x13u, 0x14u, 0x15u));

    engine.Counts(std::numeric_limits<std::int32_t>::max(), 0);  // the largest count is still walked
    Chain({{.path = "C:\\a\\x.exe"}});
    EXPECT_EQ(H::GetAppList(2).get().size(), 1u);
}

TEST_F(AppRulesTest, ARuleChainThatLoopsEndsWithTheDefaultEntryAndSaysWhy) {
    ::Velmo::Platform::Etw::TraceSession session;
    // The session has to listen before the walk runs, since the warning checked below is written
    // during it.
    session.EnableProvider("Qx-Bridge-ApplicationHelper");
    engine.Counts(5, 5);
    // 11 -> 12 -> 13 -> 11 ...: none is placed, so the limit alone would never end the walk.
    engine.Rows({11});
    engine.Rule(11, {.first = false, .next = 12});
    engine.Rule(12, {.shown = false, .next = 13});
    engine.Rule(13, {.first = false, .next = 11});
    EXPECT_THAT(H::GetAppList(2).get(), ElementsAre(DefaultEntry));
    auto ids = engine.TakeIds();
    // The revisit is noticed on arriving at 11 again, after 11, 12 and 13 have each been asked for
    // a successor, so no fourth request goes out.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x23u), 3) << "each rule's successor is asked for once";
    EXPECT_THAT(Qx::Bridge::Testing::LinesOf(session, "Qx-Bridge-ApplicationHelper"),
                ::testing::Contains(Qx::Bridge::Testing::LogLine{
                    "Warn",
                    "NetworkBoosterHelper.GetAppList - The rule chain leads back to rule 11, which this walk "
                    "has visited already; the walk stops."}));

    // A row whose chain runs into a rule of an earlier row stops the same way.
    engine.Rows({21, 22});
    // The visited rules are remembered across rows, not per row: the chain 22 -> 21 has no loop of
    // its own but reaches a rule that the first row already covered.
    engine.Rule(21, {.first = false});
    engine.Rule(22, {.first = false, .next = 21});
    EXPECT_THAT(H::GetAppList(2).get(), ElementsAre(DefaultEntry));
    // A rule that is its own successor too.
    engine.Rows({31});
    // This rule is shown and has a path, so it would count toward the limit of 10. The revisit
    // still ends the walk at once, and the entry already found is given up for the default one.
    engine.Rule(31, {.path = "C:\\a\\x.exe", .next = 31});
    EXPECT_THAT(H::GetAppList(2).get(), ElementsAre(DefaultEntry));
}

// Saving is a second command that follows only when the priority was set. Its message is a fixed
// text, not a JSON record, and a failure is reported as false instead of being thrown.
TEST_F(AppRulesTest, SetAppPrioritySetsAndSavesAndFailsToFalse) {
    engine.Result(C::SDK_SaveRules, true);
    EXPECT_TRUE(H::SetAppPriority(SetAppRequest{42, 1}).get());
    EXPECT_THAT(engine.TakeSent(), ElementsAre(Sent{0x36, IdxMessage(42, 1)}, Sent{0x41, "RTK_SetPriority_SaveRule"}));
    engine.Fail(C::SDK_SetRulePriority, 0x20000005);
    EXPECT_FALSE(H::SetAppPriority(SetAppRequest{43, 5}).get());
    EXPECT_THAT(engine.TakeIds(), ElementsAre(0x36u)) << "nothing saved after a failure";
}

// Only the value 1 blocks; 0 and 2 both unblock, and the text sent with the save differs
// accordingly. Unlike SetAppPriority, a failing command reaches the caller as an exception when
// the future is read.
TEST_F(AppRulesTest, SetAppBlockBlocksOnlyForOneAndFailsWithTheCommandsError) {
    engine.Result(C::SDK_SaveRules, true);
    EXPECT_TRUE(H::SetAppBlock(SetAppRequest{42, 1}).get());
    EXPECT_TRUE(H::SetAppBlock(SetAppRequest{42, 2}).get());
    EXPECT_TRUE(H::SetAppBlock(SetAppRequest{42, 0}).get());
    EXPECT_THAT(engine.TakeSent(), ElementsAre(Sent{0x37, RuleMessage(42)}, Sent{0x41, "RTK_SetBlock_SaveRule"},
                                               Sent{0x38, RuleMessage(42)}, Sent{0x41, "RTK_SetNonBlock_SaveRule"},
                                               Sent{0x38, RuleMessage(42)}, Sent{0x41, "RTK_SetNonBlock_SaveRule"}));
    engine.Fail(C::SDK_SetRuleBlocked, 0x20000005);
    try {
        H::SetAppBlock(SetAppRequest{99, 1}).get();
        // Reached only when get() returns normally, which would otherwise let the test pass
        // without checking the error.
        ADD_FAILURE();
    } catch (const HsaClientException& e) {
        EXPECT_EQ(e.HResult(), 0x20000005);
        // The text is the one NetworkBoosterServiceErrors holds for
        // FunctionRequestInvalidAppindex, not something the scripted failure supplied.
        EXPECT_EQ(e.Message(), "invalid input appindex");
    }
}

// The foreground name and the always-high list live in the client and are only consulted by a
// later walk. A new list replaces the old one whole, and an absent list returns false but still
// clears it.
TEST_F(AppRulesTest, TheClientSideStateIsKeptWhole) {
    EXPECT_TRUE(H::SetTopProcess("game.exe").get());
    EXPECT_EQ(H::CurrentForeground(), "game.exe");
    EXPECT_TRUE(H::SetAutoHighPriorityProcesses(std::vector<std::string>{"a.exe", "b.exe"}));
    EXPECT_THAT(H::AutoHighPriorityProcesses(), ElementsAre("a.exe", "b.exe"));
    EXPECT_FALSE(H::SetAutoHighPriorityProcesses(std::nullopt));
    EXPECT_TRUE(H::AutoHighPriorityProcesses().empty()) << "an absent list empties it";
    EXPECT_TRUE(engine.TakeSent().empty()) << "no command for either";
}

TEST_F(AppRulesTest, ConcurrentCallersSeeWholeValues) {
    engine.Counts(2, 0);
    Chain({{.path = "C:\\Games\\alpha.exe"}, {.path = "C:\\Games\\beta.exe"}});
    // The writer keeps swapping the two names: on even turns alpha is the foreground and beta is
    // listed, on odd turns the reverse. Between its two calls both settings can hold the same
    // name.
    const std::string names[] = {"alpha.exe", "beta.exe"};
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            H::SetTopProcess(names[i % 2]).get();
            H::SetAutoHighPriorityProcesses(std::vector<std::string>{names[(i + 1) % 2]});
        }
    });
    std::vector<std::future<std::vector<AppList>>> walks;
    // All 16 walks are started before the first is awaited, so they can overlap each other as well
    // as the writer.
    for (int i = 0; i < 16; ++i) walks.push_back(H::GetAppList(1));
    for (auto& w : walks) {
        auto apps = w.get();
        ASSERT_EQ(apps.size(), 2u);
        // Either priority is right, because a walk may run while both settings name the same
        // program and the other one is lowered to 5. Anything else would mean that a rule escaped
        // the policy.
        for (const auto& app : apps) EXPECT_TRUE(app.AppPri == 1 || app.AppPri == 5) << app.AppPri;
    }
    stop = true;
    writer.join();
    EXPECT_TRUE(H::CurrentForeground() == "alpha.exe" || H::CurrentForeground() == "beta.exe");
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Testing
