// "NetworkBoosterService" on the application-helper endpoint: a simulated traffic-shaping engine that keeps
// its rules, counters, adapters and multi-adapter binding as a real one would, starting from the profile:
//   "NetworkBoosterService": {
//     "initial": 0,                      Initial's answer (or {"$status": N}); Initial starts the engine
//     "processes": 3,                    the process count (default: the running rules)
//     "rules": [ { "path": "C:\\Games\\game.exe", "priority": 3, "blocked": false,
//                  "send": 12000, "recv": 480000,           rates in bytes per second
//                  "running": true, "shown": true,          the rule's first-process and shown flags
//                  "row": 0,                                its row of the 32-row table (default 0)
//                  "next": 1 } ],                           the rule that follows (default: the next rule
//                                                           of its row; null ends the chain); a profile
//                                                           may set it to show a faulty chain
//     "adapters": [ { "type": "Ethernet", "name": "...", "ip": "...", "mac": "...", "speed": 2500,
//                     "state": "Connected", "recv": 1000, "send": 200,
//                     "engineIndex": 0 } ],               the engine's own index (default: the position)
//     "multiForce": { "supportWord": "0x10000000", "enabled": false,
//                     "bindings": { "high": 0, "medium": 0, "low": 1 } }   engine adapter index per class
//   }
// Until Initial (and after UnInitial) every other command answers 0x20000003 ("Realtek SDK init failed").
// Priorities and blocks change the live rules; SaveRules keeps them, and entering the restore command
// brings the last saved ones back. A blocked rule moves no bytes; the traffic counters add up the live
// rates of the unblocked rules in 64 bits.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/RpcClient.h"
#include "bridge/sdks/networkbooster/NetworkBoosterCommands.h"
#include "tools/ServiceSimulator.h"

namespace Velmo::Tools {
namespace {

using Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Enums::NetworkBoosterCommands;
using Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Enums::NetworkBoosterServiceErrors;
using C = NetworkBoosterCommands;
using NativeRpc::ServiceReply;

constexpr const char* Module = "NetworkBoosterService";
constexpr std::int32_t Rows = 32;
// The binding of a priority class for which the profile names no adapter.
constexpr std::int32_t NoAdapter = 255;
// Handles look like the engine's own: 64-bit values well beyond 32 bits.
constexpr std::int64_t TableHandle = 0x00007FF6B0000000LL;
// A rule's handle encodes its index: rule 0 is 0x7FF6A0000000 and rule 2 is 0x80 above it. Row
// handles are counted from TableHandle instead, so the two kinds stay apart and a row handle is
// not mistaken for a rule.
constexpr std::int64_t FirstRuleHandle = 0x00007FF6A0000000LL;
constexpr std::int64_t RuleHandleStep = 0x40;

// One rule with its live values and the last saved copy of its priority and block. Rules refer to
// each other by index, and clients hold handles computed from the index, so a rule must keep its
// place in the vector once the engine is built.
struct Rule {
    std::string path;
    std::int32_t priority = 3;
    std::int32_t blocked = 0;
    std::int32_t send = 0;
    std::int32_t recv = 0;
    bool running = true;
    bool shown = true;
    std::int32_t row = 0;
    // Empty ends the chain. A profile may point it backwards or at the rule itself; the engine
    // only ever takes one step per request, so a loop is met by the client that walks the chain,
    // not here.
    std::optional<std::size_t> next;  // index of the following rule
    std::int32_t position = -1;       // in the shaping list
    std::int32_t savedPriority = 3;
    std::int32_t savedBlocked = 0;
};

// An adapter is known by two numbers: its position in the list and engineIndex, which the profile
// may set differently. The rate commands take the position, while the info command and the
// bindings use engineIndex.
struct Adapter {
    Json info;  // AdaType, AdaName, AdaIP, AdaMAC, AdaSpeed, AdaState
    std::int32_t recv = 0;
    std::int32_t send = 0;
    std::int32_t engineIndex = 0;
};

std::invalid_argument ProfileError(const std::string& what) {
    return std::invalid_argument("the profile's \"NetworkBoosterService\" " + what);
}

template <class T>
T Integer(const Json& object, const char* key, T fallback) {
    // Absent and null both mean the fallback, and a boolean counts as 0 or 1. Anything else must
    // read as an integer that fits T, so a bad profile stops the installation instead of being cut
    // down to size.
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    if (it->is_boolean()) return static_cast<T>(it->get<bool>());
    if (auto v = ::Velmo::Platform::ReadInteger<T>(*it)) return *v;
    throw ProfileError(std::string("has a \"") + key + "\" that is not a fitting integer");
}

bool Flag(const Json& object, const char* key, bool fallback) {
    // Profiles may write a flag as true or as a number; every nonzero integer counts as true.
    return Integer<std::int32_t>(object, key, fallback) != 0;
}

std::string Text(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) throw ProfileError(std::string("has a \"") + key + "\" that is not a text");
    return it->get<std::string>();
}

std::uint32_t Word(const Json& value) {
    if (auto n = ::Velmo::Platform::ReadInteger<std::uint32_t>(value)) return *n;
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        try {
            std::size_t used = 0;
            // Base 0 lets the prefix decide: "0x10000000" reads as 268435456 and "010" as octal 8.
            // The used check rejects trailing characters such as "12abc", and the limit check
            // matters where unsigned long has 64 bits. What stoul throws is swallowed so that
            // every bad value ends in the same profile error below.
            unsigned long v = std::stoul(s, &used, 0);
            if (used == s.size() && v <= std::numeric_limits<std::uint32_t>::max())
                return static_cast<std::uint32_t>(v);
        } catch (const std::exception&) {}
    }
    throw ProfileError("has a \"supportWord\" that is not a 32-bit word");
}

// The engine's whole state, built and checked once from the profile and then changed only through
// Answer, which holds the mutex for the full length of a command. The private helpers rely on that
// lock and take none themselves; std::mutex is not recursive, so calling Answer from one of them
// would deadlock.
class Engine {
public:
    explicit Engine(const Json& data) {
        if (!data.is_object()) throw ProfileError("is not an object");
        initial_ = data.value("initial", Json(0));
        // Checked now, although Initial is answered later, so that a bad value fails with the
        // profile and not at the first request.
        if (!ProfileStatus(initial_) && !::Velmo::Platform::ReadInteger<std::int32_t>(initial_))
            throw ProfileError("has an \"initial\" that is neither a number nor a status");

        const Json rules = data.value("rules", Json::array());
        if (!rules.is_array()) throw ProfileError("has \"rules\" that are not an array");
        for (const auto& r : rules) {
            if (!r.is_object()) throw ProfileError("has a rule that is not an object");
            Rule rule;
            rule.path = Text(r, "path");
            // Live and saved values start out equal, so a restore before any save brings back the
            // profile's own values.
            rule.priority = rule.savedPriority = Integer<std::int32_t>(r, "priority", 3);
            rule.blocked = rule.savedBlocked = Flag(r, "blocked", false) ? 1 : 0;
            rule.send = Integer<std::int32_t>(r, "send", 0);
            rule.recv = Integer<std::int32_t>(r, "recv", 0);
            rule.running = Flag(r, "running", true);
            rule.shown = Flag(r, "shown", true);
            rule.row = Integer<std::int32_t>(r, "row", 0);
            if (rule.row < 0 || rule.row >= Rows) throw ProfileError("has a rule whose \"row\" is not 0 to 31");
            if (auto n = r.find("next"); n != r.end() && !n->is_null()) {
                auto index = ::Velmo::Platform::ReadInteger<std::size_t>(*n);
                // Checked against the profile's array, not against rules_, which is still growing:
                // a rule may name one that comes after it. Only the range is checked, not whether
                // the target shares the row.
                if (!index || *index >= rules.size()) throw ProfileError("has a rule whose \"next\" names no rule");
                rule.next = *index;
            }
            rules_.push_back(std::move(rule));
        }
        // The default chain of each row: its rules in profile order.
        std::vector<std::optional<std::size_t>> last(Rows);
        // Links each rule to the next one of its row. With rows 0, 1, 0 the chains start at rules
        // 0 and 1, and rule 0 gets next = 2. The test for "next" goes back to the profile because
        // an explicit null and an absent member both left the field empty, and only the absent one
        // may be filled in.
        for (std::size_t i = 0; i < rules_.size(); ++i) {
            // try_emplace keeps the entry already there, so the first rule of a row in profile
            // order stays its head.
            rowFirst_.try_emplace(rules_[i].row, i);
            if (auto previous = last[static_cast<std::size_t>(rules_[i].row)];
                previous && !rules.at(*previous).contains("next"))
                rules_[*previous].next = i;
            last[static_cast<std::size_t>(rules_[i].row)] = i;
        }
        // Only the default: a "processes" value in the profile wins, even if it disagrees with the
        // rules.
        std::int64_t running = 0;
        for (const auto& r : rules_) running += r.running ? 1 : 0;
        processes_ = Integer<std::int32_t>(data, "processes", static_cast<std::int32_t>(running));

        const Json adapters = data.value("adapters", Json::array());
        if (!adapters.is_array()) throw ProfileError("has \"adapters\" that are not an array");
        for (std::size_t i = 0; i < adapters.size(); ++i) {
            const Json& a = adapters[i];
            if (!a.is_object()) throw ProfileError("has an adapter that is not an object");
            Adapter adapter;
            // Built once under the member names of the reply, so the info command can send it
            // unchanged. The speed stays as JSON, which lets a fraction such as 2.5 through.
            adapter.info = Json{{"AdaType", Text(a, "type")},
                                {"AdaName", Text(a, "name")},
                                {"AdaIP", Text(a, "ip")},
                                {"AdaMAC", Text(a, "mac")},
                                {"AdaSpeed", a.value("speed", Json(0))},
                                {"AdaState", Text(a, "state")}};
            if (!adapter.info["AdaSpeed"].is_number())
                throw ProfileError("has an adapter whose \"speed\" is not a number");
            adapter.recv = Integer<std::int32_t>(a, "recv", 0);
            adapter.send = Integer<std::int32_t>(a, "send", 0);
            adapter.engineIndex = Integer<std::int32_t>(a, "engineIndex", static_cast<std::int32_t>(i));
            adapters_.push_back(std::move(adapter));
        }

        const Json multiForce = data.value("multiForce", Json::object());
        if (!multiForce.is_object()) throw ProfileError("has a \"multiForce\" that is not an object");
        supportWord_ = Word(multiForce.value("supportWord", Json(0)));
        multiForceOn_ = Flag(multiForce, "enabled", false);
        const Json bindings = multiForce.value("bindings", Json::object());
        if (!bindings.is_object()) throw ProfileError("has multi-adapter \"bindings\" that are not an object");
        // These three keys are also the list of valid priority classes: ClassOf accepts just what
        // is in this map, so all of them are entered even when the profile binds nothing. The
        // adapters named here are not compared with the adapter list, unlike those set by a
        // command later.
        bindings_[1] = Integer<std::int32_t>(bindings, "high", NoAdapter);
        bindings_[3] = Integer<std::int32_t>(bindings, "medium", NoAdapter);
        bindings_[5] = Integer<std::int32_t>(bindings, "low", NoAdapter);
    }

    ServiceReply Answer(C command, const std::string& message) {
        std::lock_guard lock(mutex_);
        // Handled ahead of the running_ check, since it is what opens the gate. A status is
        // answered without touching running_, so it does not stop an engine that already runs; any
        // plain number, zero or not, starts it.
        if (command == C::Initial) {
            if (auto status = ProfileStatus(initial_)) return {*status, std::nullopt};
            running_ = true;
            return ResultReply(initial_);
        }
        if (command == C::UnInitial) {
            // Only closes the gate. Rules, bindings and saved values stay, so a later Initial
            // carries on with them as they were.
            running_ = false;
            return ResultReply(0);
        }
        if (!running_) return {NetworkBoosterServiceErrors::FunctionInitialRTKSDKFail, std::nullopt};
        // Text that does not parse becomes a null value, not an error: commands without arguments
        // still work, and those that need one fail in Field.
        auto request = ::Velmo::Platform::TryParseJson(message);
        try {
            return Command(command, request ? *request : Json());
        } catch (const BadInput&) {
            return {NetworkBoosterServiceErrors::FunctionRequestInputFail, std::nullopt};
        } catch (const UnknownRule&) {
            return {NetworkBoosterServiceErrors::FunctionRequestInvalidAppindex, std::nullopt};
        }
    }

private:
    // Thrown by the helpers and turned into error replies in Answer, so that a command can be
    // written as if its arguments were good. The lock is released as Answer returns.
    struct BadInput {};
    struct UnknownRule {};

    template <class T>
    static T Field(const Json& request, const char* key) {
        // Unlike Integer for the profile, a request gets no defaults: a missing member, a null or
        // a value that does not fit is bad input.
        if (!request.is_object()) throw BadInput{};
        auto it = request.find(key);
        if (it == request.end()) throw BadInput{};
        // Strict both ways: a flag must be a JSON boolean, so 1 is refused where true is expected.
        if constexpr (std::is_same_v<T, bool>) {
            if (!it->is_boolean()) throw BadInput{};
            return it->get<bool>();
        } else {
            auto v = ::Velmo::Platform::ReadInteger<T>(*it);
            if (!v) throw BadInput{};
            return *v;
        }
    }

    static std::int64_t HandleOf(std::size_t index) {
        return FirstRuleHandle + static_cast<std::int64_t>(index) * RuleHandleStep;
    }
    // The added one keeps row 0 from sharing the table's own handle: row 0 lies 0x10 above it and
    // row 31 lies 0x200 above it.
    static std::int64_t RowHandle(std::int32_t row) { return TableHandle + 0x10 * (row + 1); }

    Rule& RuleAt(const Json& request) {
        auto handle = Field<std::int64_t>(request, "RuleIdx");
        std::int64_t offset = handle - FirstRuleHandle;
        // Accepts only handles that HandleOf could have made for an existing rule. An offset of
        // 0x80 is rule 2, 0x50 falls between two rules, and with three rules 0xC0 is past the end.
        // The 0 that ends a chain lies below the first handle and is refused too.
        if (handle < FirstRuleHandle || offset % RuleHandleStep != 0 ||
            offset / RuleHandleStep >= static_cast<std::int64_t>(rules_.size()))
            throw UnknownRule{};
        return rules_[static_cast<std::size_t>(offset / RuleHandleStep)];
    }

    std::int32_t ClassOf(std::int32_t priorityClass) const {
        // Narrower than the priorities a rule may have: 0 is valid for a rule but has no binding.
        if (!bindings_.count(priorityClass)) throw BadInput{};
        return priorityClass;
    }

    // The binding table: the engine index of the adapter at each position.
    Json BindingTable() const {
        // With two adapters whose engine indexes are 4 and 7 the table is [4, 7], which lets a
        // client turn a position into the index the info command wants.
        Json table = Json::array();
        for (const auto& a : adapters_) table.push_back(a.engineIndex);
        return table;
    }

    const Adapter& AdapterAt(std::int32_t position) const {
        // Expects a position, not an engine index. The sign is tested first because a negative
        // number would turn into a huge one in the cast.
        if (position < 0 || static_cast<std::size_t>(position) >= adapters_.size()) throw BadInput{};
        return adapters_[static_cast<std::size_t>(position)];
    }

    ServiceReply Command(C command, const Json& request) {
        switch (command) {
            case C::SDK_IsCrossFireEnabled:
                return ResultReply(multiForceOn_);
            case C::SDK_DllResetDBSetting2Last:
                // Restores priority and block alone; list positions, the multi-adapter switch and
                // the bindings keep their present values.
                for (auto& r : rules_) {
                    r.priority = r.savedPriority;
                    r.blocked = r.savedBlocked;
                }
                return ResultReply(true);
            case C::SDK_GetRuleTable:
                return ResultReply(TableHandle);
            case C::SDK_GetRuleCount:
                return ResultReply(static_cast<std::int64_t>(rules_.size()));
            case C::SDK_GetProcessCount:
                return ResultReply(processes_);
            case C::SDK_GetTableRow: {
                // Here "RuleIdx" carries the handle of the table, not that of a rule, and
                // "InValue" picks the row.
                if (Field<std::int64_t>(request, "RuleIdx") != TableHandle) throw BadInput{};
                auto row = Field<std::int32_t>(request, "InValue");
                if (row < 0 || row >= Rows) throw BadInput{};
                return ResultReply(RowHandle(row));
            }
            case C::SDK_FirstRule: {
                std::int64_t offset = Field<std::int64_t>(request, "RuleIdx") - TableHandle;
                // The reverse of RowHandle: an offset of 0x20 is row 1, and 0, the table itself,
                // is refused. A valid row without rules is no error but answers 0, the same end
                // mark that the next-rule command uses.
                if (offset % 0x10 != 0 || offset / 0x10 < 1 || offset / 0x10 > Rows) throw BadInput{};
                auto first = rowFirst_.find(static_cast<std::int32_t>(offset / 0x10 - 1));
                return ResultReply(first == rowFirst_.end() ? 0 : HandleOf(first->second));
            }
            case C::SDK_FirstProcess:
                return ResultReply(RuleAt(request).running);
            case C::SDK_IsShown:
                return ResultReply(RuleAt(request).shown);
            case C::SDK_ChkMemSize: {
                // The value may come under either name; "T_Value" wins when both are present.
                const char* key = request.is_object() && request.contains("T_Value") ? "T_Value" : "IValue";
                return ResultReply(Field<std::int32_t>(request, key) >= 0);
            }
            case C::SDK_SetShapingRuleList: {
                Rule& rule = RuleAt(request);
                rule.position = Field<std::int32_t>(request, "InValue");
                return ResultReply(true);
            }
            case C::SDK_SetRulePosition: {
                Rule& rule = RuleAt(request);
                rule.position = Field<std::int32_t>(request, "InValue");
                return ResultReply(true);
            }
            case C::SDK_NextRule: {
                const Rule& rule = RuleAt(request);
                return ResultReply(rule.next ? HandleOf(*rule.next) : 0);
            }
            case C::SDK_RuleAppName:
                return ResultReply(RuleAt(request).path);
            case C::SDK_RuleSendActual: {
                const Rule& rule = RuleAt(request);
                return ResultReply(rule.blocked ? 0 : rule.send);
            }
            case C::SDK_RuleRecvActual: {
                const Rule& rule = RuleAt(request);
                return ResultReply(rule.blocked ? 0 : rule.recv);
            }
            case C::SDK_RulePriority:
                return ResultReply(RuleAt(request).priority);
            case C::SDK_RuleBlocked:
                return ResultReply(RuleAt(request).blocked);
            case C::SDK_GetTrafficUsage: {
                std::int64_t up = 0;
                std::int64_t down = 0;
                // Sums in 64 bits because the rates are 32-bit: two rules at 2000000000 already
                // exceed that range. Blocked rules are left out, in line with the 0 their own rate
                // commands report, but the running flag plays no part.
                for (const auto& r : rules_)
                    if (!r.blocked) {
                        up += r.send;
                        down += r.recv;
                    }
                return ResultReply(Json{{"Total_UP", up}, {"Total_DW", down}, {"Total_Bandwidth", up + down}});
            }
            case C::SDK_GetNetAdapterCount:
                return ResultReply(static_cast<std::int64_t>(adapters_.size()));
            case C::SDK_DllMapping2EnableAdapter:
                return ResultReply(BindingTable());
            case C::SDK_DllGetSpeciNedAdapInfo: {
                auto engineIndex = Field<std::int32_t>(request, "IValue");
                // Searches by engine index, so the order of the list does not matter; if two
                // adapters share an index, the first one answers.
                for (const auto& a : adapters_)
                    if (a.engineIndex == engineIndex) return ResultReply(a.info);
                throw BadInput{};
            }
            case C::SDK_DllGetAdapterActualRecv:
                // Takes the position in the list, although the request member has the same name as
                // in the info command above.
                return ResultReply(AdapterAt(Field<std::int32_t>(request, "IValue")).recv);
            case C::SDK_DllGetAdapterActualSend:
                return ResultReply(AdapterAt(Field<std::int32_t>(request, "IValue")).send);
            case C::SDK_IsCrossFireSupported:
                return ResultReply(supportWord_);
            case C::SDK_DllGetCRPrioprityBindAdapter:
                return ResultReply(bindings_.at(ClassOf(Field<std::int32_t>(request, "IValue"))));
            case C::SDK_SetRulePriority: {
                Rule& rule = RuleAt(request);
                auto priority = Field<std::int32_t>(request, "InValue");
                // Tested before the assignment, so a refused priority leaves the rule as it was.
                if (priority != 0 && priority != 1 && priority != 3 && priority != 5) throw BadInput{};
                rule.priority = priority;
                return ResultReply(true);
            }
            case C::SDK_SetRuleBlocked:
                RuleAt(request).blocked = 1;
                return ResultReply(true);
            case C::SDK_SetRuleNonBlocked:
                RuleAt(request).blocked = 0;
                return ResultReply(true);
            case C::SDK_EnableCrossFire:
                // The reply is the new state, not a success mark: switching off answers false.
                multiForceOn_ = Field<bool>(request, "BValue");
                return ResultReply(multiForceOn_);
            case C::SDK_DllSetCRPriorityBindAdapter: {
                auto priorityClass = ClassOf(Field<std::int32_t>(request, "PriorityIdx"));
                auto engineIndex = Field<std::int32_t>(request, "AdapterIdx");
                // The index must belong to a listed adapter, so a class cannot be set back to
                // NoAdapter unless some adapter carries 255 as its index. Class and adapter are
                // both checked before the binding changes.
                bool known = false;
                for (const auto& a : adapters_) known = known || a.engineIndex == engineIndex;
                if (!known) throw BadInput{};
                bindings_[priorityClass] = engineIndex;
                return ResultReply(true);
            }
            case C::SDK_SaveRules:
                // The copy lives in the rules themselves, so it lasts as long as the engine and
                // replaces the one before it.
                for (auto& r : rules_) {
                    r.savedPriority = r.priority;
                    r.savedBlocked = r.blocked;
                }
                return ResultReply(true);
            // Reached by ids that are registered in Install but have no case above.
            default:
                return {NetworkBoosterServiceErrors::FunctionNotFoundError, std::nullopt};
        }
    }

    std::mutex mutex_;
    Json initial_;
    bool running_ = false;
    std::vector<Rule> rules_;
    std::map<std::int32_t, std::size_t> rowFirst_;
    std::int32_t processes_ = 0;
    std::vector<Adapter> adapters_;
    std::uint32_t supportWord_ = 0;
    bool multiForceOn_ = false;
    std::map<std::int32_t, std::int32_t> bindings_;  // priority class -> engine adapter index
};

void Install(const ServiceContext& context) {
    // Built before anything is registered, so a faulty profile throws and leaves no handler
    // behind.
    auto engine = std::make_shared<Engine>(context.Data);
    std::vector<std::uint32_t> ids;
    // Ten ids from each base, 0x10 to 0x19 and so on, then four single ones. A new command outside
    // these ranges needs its id added here as well as a case in Command, or it never reaches the
    // engine.
    for (std::uint32_t base : {0x10u, 0x20u, 0x30u})
        for (std::uint32_t i = 0; i < 10; ++i) ids.push_back(base + i);
    for (std::uint32_t id : {0x40u, 0x41u, 0x42u, 0x99u}) ids.push_back(id);
    // Every handler holds the same engine, which keeps it alive as long as one of them exists and
    // lets a change made by one command show in the next.
    for (std::uint32_t id : ids)
        context.Host.On(Module, id, [engine, id](const std::string& message, const NativeRpc::ProgressSink&) {
            return engine->Answer(static_cast<C>(id), message);
        });
}

}  // namespace

VELMO_SIMULATED_SERVICE("NetworkBoosterService", Qx::Bridge::Client::RpcClient::AppHelperEndpoint, &Install);

}  // namespace Velmo::Tools
