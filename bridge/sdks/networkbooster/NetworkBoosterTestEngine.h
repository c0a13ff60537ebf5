/*
 * Registers a handler for each id in AllCommands, and every handler passes its id and message to
 * Answer, which picks the reply. A status set with Fail comes before a value set with Result, and
 * that comes before the scripted table. The setters and Answer share the script under one mutex,
 * so a test may change it while the service runs. What was sent is read back from the host's own
 * command log, from a position that TakeSent moves on.
 */
#pragma once
// Test fixture of this folder: a scripted traffic-shaping engine behind a ServiceHost, whose rule table
// the test lays out exactly (loops and missing paths included), and the record of what it was sent.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/sdks/networkbooster/NetworkBoosterHelper.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Testing {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::NativeRpc::ProgressSink;
using ::Velmo::Platform::NativeRpc::ServiceReply;
using C = NetworkBoosterCommands;

// An inline variable is initialised once in the whole test binary, however many test files include
// this header, so this registration happens once. GoogleTest owns the environment afterwards.
inline const auto* const kIdentity =
    ::testing::AddGlobalTestEnvironment(new Qx::Bridge::Testing::PackageIdentityEnvironment);

// One rule as the engine reports it, stored under its handle. A default rule answers every query
// and ends its chain, because next is 0.
struct ScriptedRule {
    std::optional<std::string> path = std::string("C:\\Apps\\app.exe");  // absent: the reply holds null
    bool first = true;
    bool shown = true;
    std::int32_t send = 0;
    std::int32_t recv = 0;
    std::int32_t priority = 3;
    // Reported as a number. The block and non-block commands store 1 and 0, but a test may script
    // another value.
    std::int32_t blocked = 0;
    // Handle of the following rule. It is not checked: an earlier handle makes a loop, and a
    // handle without a rule makes the next query fail.
    std::int64_t next = 0;
};

// One sent command: its id and message.
struct Sent {
    std::uint32_t command;
    std::string message;
    friend bool operator==(const Sent&, const Sent&) = default;
};
// GoogleTest finds this by argument-dependent lookup when it prints a mismatch. std::hex stays set
// on a stream, so std::dec puts it back before the message.
inline void PrintTo(const Sent& s, std::ostream* os) {
    *os << "0x" << std::hex << s.command << std::dec << " " << s.message;
}

class ScriptedEngine {
public:
    static constexpr std::int64_t TableHandle = 7000;
    static constexpr std::int64_t RowHandleBase = 9000;  // row r has handle 9000 + r

    ScriptedEngine() {
        // The handlers capture this, so the engine has to stay at one address; its mutex member
        // already rules out copying and moving.
        for (std::uint32_t id : AllCommands())
            services_->On("NetworkBoosterService", id,
                          [this, id](const std::string& message, const ProgressSink&) { return Answer(id, message); });
        services_->Start();
        // Reset here and again in the destructor, so that state the helper keeps between calls
        // does not pass from one test to the next.
        NetworkBoosterHelper::ResetStateForTesting();
    }
    // The body runs before any member is destroyed, so the host is still up during this reset.
    ~ScriptedEngine() { NetworkBoosterHelper::ResetStateForTesting(); }

    // Lays out the table: rows[r] is the first rule of row r (0 for none).
    void Rows(std::vector<std::int64_t> firstRules) {
        std::lock_guard lock(mutex_);
        // Replaces the whole layout. After Rows({100, 0}), row handle 9000 answers 100 and 9001
        // answers 0.
        rows_ = std::move(firstRules);
    }
    void Rule(std::int64_t handle, ScriptedRule rule) {
        std::lock_guard lock(mutex_);
        rules_[handle] = std::move(rule);
    }
    // Independent of Rows and Rule, so the reported counts can disagree with the table on purpose.
    void Counts(std::int32_t rules, std::int32_t processes) {
        std::lock_guard lock(mutex_);
        ruleCount_ = rules;
        processCount_ = processes;
    }
    // The "result" of a command, in place of the scripted one.
    void Result(C command, Json value) {
        std::lock_guard lock(mutex_);
        results_[static_cast<std::uint32_t>(command)] = std::move(value);
    }
    // A status (and no reply) for a command.
    void Fail(C command, std::int32_t status) {
        std::lock_guard lock(mutex_);
        // Stays in force for the engine's life. A status of 0 also takes this path and gives a
        // reply without text.
        statuses_[static_cast<std::uint32_t>(command)] = status;
    }

    // What was sent since the last call of this (or since the start).
    std::vector<Sent> TakeSent() {
        auto all = services_->Commands();
        std::vector<Sent> out;
        // With 3 commands taken earlier and 5 in the log, this copies entries 3 and 4. taken_ is
        // not under the mutex, so call this from one thread.
        for (std::size_t i = taken_; i < all.size(); ++i) out.push_back({all[i].Command, all[i].Message});
        taken_ = all.size();
        return out;
    }
    // Moves the same position as TakeSent, so the messages of these commands can't be fetched
    // afterwards.
    std::vector<std::uint32_t> TakeIds() {
        std::vector<std::uint32_t> ids;
        for (const auto& s : TakeSent()) ids.push_back(s.command);
        return ids;
    }

    Qx::Bridge::Testing::HostedServices& Services() { return services_; }

private:
    // Three blocks of ten, such as 0x10 to 0x19, and four single ids. A command outside this list
    // does not reach Answer.
    static std::vector<std::uint32_t> AllCommands() {
        std::vector<std::uint32_t> ids;
        for (std::uint32_t base : {0x10u, 0x20u, 0x30u})
            for (std::uint32_t i = 0; i < 10; ++i) ids.push_back(base + i);
        for (std::uint32_t id : {0x40u, 0x41u, 0x42u, 0x99u}) ids.push_back(id);
        return ids;
    }

    static ServiceReply Value(const Json& v) { return {0, Json{{"result", v}}.dump()}; }

    ServiceReply Answer(std::uint32_t id, const std::string& message) {
        std::lock_guard lock(mutex_);
        // Both overrides return before the switch, so an overridden set command leaves its rule
        // unchanged.
        if (auto s = statuses_.find(id); s != statuses_.end()) return {s->second, std::nullopt};
        if (auto r = results_.find(id); r != results_.end()) return Value(r->second);
        Json request = ::Velmo::Platform::TryParseJson(message).value_or(Json());
        // A missing "RuleIdx" looks up handle 0. The pointer leads into rules_ and is used only
        // while the lock is held.
        auto ruleOf = [&]() -> ScriptedRule* {
            auto it = rules_.find(request.value("RuleIdx", std::int64_t{0}));
            return it == rules_.end() ? nullptr : &it->second;
        };
        switch (static_cast<C>(id)) {
            case C::SDK_GetRuleTable:
                return Value(TableHandle);
            case C::SDK_GetRuleCount:
                return Value(ruleCount_);
            case C::SDK_GetProcessCount:
                return Value(processCount_);
            case C::SDK_GetTableRow:
                // The row is not checked against rows_: row 4 gets handle 9004 even in a table of
                // two rows, and SDK_FirstRule then answers 0 for it.
                return Value(RowHandleBase + request.value("InValue", 0));
            case C::SDK_FirstRule: {
                // A row handle arrives in "RuleIdx" too. 9001 gives index 1, while the table
                // handle 7000 gives -2000, which is out of range and answers 0.
                auto r = request.value("RuleIdx", std::int64_t{0}) - RowHandleBase;
                return Value(r >= 0 && r < static_cast<std::int64_t>(rows_.size()) ? rows_[static_cast<std::size_t>(r)]
                                                                                   : 0);
            }
            case C::SDK_FirstProcess:
            case C::SDK_IsShown:
            case C::SDK_RuleAppName:
            case C::SDK_RuleSendActual:
            case C::SDK_RuleRecvActual:
            case C::SDK_RulePriority:
            case C::SDK_RuleBlocked:
            case C::SDK_NextRule: {
                ScriptedRule* rule = ruleOf();
                // An unknown handle gives an error status, not an empty value, so a broken chain
                // shows up as a failed command.
                if (!rule) return {NetworkBoosterServiceErrors::FunctionRequestInvalidAppindex, std::nullopt};
                switch (static_cast<C>(id)) {
                    case C::SDK_FirstProcess:
                        return Value(rule->first);
                    case C::SDK_IsShown:
                        return Value(rule->shown);
                    case C::SDK_RuleAppName:
                        return Value(rule->path ? Json(*rule->path) : Json());
                    case C::SDK_RuleSendActual:
                        return Value(rule->send);
                    case C::SDK_RuleRecvActual:
                        return Value(rule->recv);
                    case C::SDK_RulePriority:
                        return Value(rule->priority);
                    case C::SDK_RuleBlocked:
                        return Value(rule->blocked);
                    default:
                        // Only SDK_NextRule is left of the outer cases.
                        return Value(rule->next);
                }
            }
            case C::SDK_SetRulePriority:
                // The change shows in later SDK_RulePriority replies. An unknown handle changes
                // nothing and is still answered with true.
                if (ScriptedRule* rule = ruleOf()) rule->priority = request.value("InValue", 0);
                return Value(true);
            case C::SDK_SetRuleBlocked:
            case C::SDK_SetRuleNonBlocked:
                if (ScriptedRule* rule = ruleOf())
                    rule->blocked = id == static_cast<std::uint32_t>(C::SDK_SetRuleBlocked);
                return Value(true);
            case C::Initial:
            case C::UnInitial:
                return Value(0);
            default:
                return Value(true);
        }
    }

    // Guards the rows, rules, counts, results and statuses below, which the test writes and Answer
    // reads.
    std::mutex mutex_;
    std::vector<std::int64_t> rows_;
    std::map<std::int64_t, ScriptedRule> rules_;
    std::int32_t ruleCount_ = 0;
    std::int32_t processCount_ = 0;
    std::map<std::uint32_t, Json> results_;
    std::map<std::uint32_t, std::int32_t> statuses_;
    std::size_t taken_ = 0;
    // Last, so the host stops before the script it answers from goes away.
    Qx::Bridge::Testing::HostedServices services_{{"QXAppHelperRpcEndpoint"}};
};

}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Testing
