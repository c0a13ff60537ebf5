/*
 * Builds the composed operations of the network booster out of single engine commands. Each body
 * sends its commands through Run one after another and folds the replies into one result. Three
 * values are shared between threads: the last mode, the foreground name and the always-high list.
 * The two setters write the name and the list, and WalkRules reads them in mode 1, so they must be
 * called before a walk that should honour them. Bandwidth, adapter, application-list and priority
 * operations turn a failure into a default result, while the multi-adapter and block operations
 * let the error out.
 */
#include "bridge/sdks/networkbooster/NetworkBoosterHelper.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include "bridge/ClientErrors.h"
#include "bridge/JsonUtils.h"
#include "bridge/RpcClientUtil.h"
#include "bridge/sdks/networkbooster/OrdinalIgnoreCase.h"
#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK {

namespace {

using namespace JsonObjects;
using C = NetworkBoosterCommands;
using Sdk = NetworkBoosterHelper::Sdk;
using ::Velmo::Platform::Json;

// The state of the SDK, shared by every thread: whole values only.
struct State {
    // The mode of the last walk, compared with the new one to detect entry into mode 2. It starts
    // at 0, so a first walk with mode 2 counts as an entry.
    std::atomic<std::int32_t> mode{0};
    std::mutex foregroundMutex;
    std::string currentForeground;
    std::mutex AutoHighPriorityProcessesLock;  // guards every read and replacement of the list
    std::vector<std::string> AutoHighPriorityProcesses;
};

// The language makes the first call's initialization of a local static thread-safe, so no lock is
// needed here.
State& TheState() {
    static auto* state = new State;  // never destroyed: operations may still run during exit
    return *state;
}

template <class T>
T Run(C command, std::string_view message) {
    return Sdk::Run<T>(static_cast<std::uint32_t>(command), message);
}

// The constraint keeps string literals out of this overload. Without it a literal would match
// Request exactly and win over the conversion to string_view, then fail to compile for want of
// ToJson.
template <class T, class Request>
requires requires(const Request& r) { r.ToJson(); }
T Run(C command, const Request& request) { return Sdk::Run<T>(static_cast<std::uint32_t>(command), Message(request)); }

// The binding table: one entry per adapter position, the engine's index of that adapter or 255.
class BindingTable {
public:
    // Reads the reply of 0x31 as the runner would read an array of 32-bit integers.
    static BindingTable Read() {
        auto array = Run<Utils::JsonArray>(C::SDK_DllMapping2EnableAdapter, NetworkBoosterService.DefaultMessage);
        BindingTable table;
        // A null reply is not an error yet: the table stays absent, and the first At call on it
        // throws.
        if (array.Value.is_null()) return table;
        try {
            std::vector<std::int32_t> entries;
            // Entries are converted one by one into a local vector, so the table only ever holds a
            // fully converted reply.
            for (const auto& e : array.Value)
                entries.push_back(Utils::ConvertResultValue(e, Utils::ResultKind::Int32).get<std::int32_t>());
            table.entries_ = std::move(entries);
        } catch (...) {
            // A bad element is reported as the client's own deserialization error, with the
            // conversion error as its cause, so callers see one kind of failure for a malformed
            // reply.
            Sdk::utilHelper()
                .GenerateException(Utils::RpcClientUtil::MethodName, Error::ClientErrors::ResultDeserializeErrorMessage,
                                   std::current_exception())
                .Throw();
        }
        return table;
    }

    // The entry at a position; a position outside the table (negative ones included), or no table at
    // all, is an index error.
    std::int32_t At(std::int64_t position) const {
        // The presence of the table is tested first because the size read dereferences it. An
        // entry of 255 is a valid result here; callers decide what a position without an adapter
        // means.
        if (!entries_ || position < 0 || static_cast<std::uint64_t>(position) >= entries_->size())
            throw std::out_of_range("Index was outside the bounds of the array.");
        return (*entries_)[static_cast<std::size_t>(position)];
    }

private:
    std::optional<std::vector<std::int32_t>> entries_;  // absent: the reply held no table
};

// Rounded to 2 decimal places, a tie to the even last digit.
double Round2(double value) { return std::nearbyint(value * 100.0) / 100.0; }

// Bytes to megabits, 1024-based.
double Megabits(double bytes) { return Round2(bytes * 8 / Constants::DefaultUnit / Constants::DefaultUnit); }

// An engine rate as 1024-based kilobits: × 8 ÷ 1024, truncated toward zero, in 64 bits.
std::int32_t Kilobits(std::int32_t rate) {
    // The product needs 64 bits, since a rate above 268435455 times 8 no longer fits 32. The
    // quotient fits again. A rate of 1000 gives 8000 / 1024 = 7.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(rate) * 8 / Constants::DefaultUnit);
}

// A rule chain that leads back to a rule already visited in this walk.
class RuleChainLoop : public std::runtime_error {
public:
    explicit RuleChainLoop(std::int64_t rule)
        : std::runtime_error("The rule chain leads back to rule " + ::Velmo::Platform::Text::Int(rule) +
                             ", which this walk has visited already; the walk stops.") {}
};

}  // namespace

// ---- engine, counters, adapters, multi-adapter binding ----

bool NetworkBoosterHelper::ChkReallocateMemBody() { return Run<bool>(C::SDK_ChkMemSize, TestIntValue{50}); }

NetworkBoosterHelper::TotalBandwidth NetworkBoosterHelper::GetBandwidthUsageBody() {
    try {
        auto reply = Run<Utils::JsonObject>(C::SDK_GetTrafficUsage, NetworkBoosterService.DefaultMessage);
        TotalBandwidth usage = TotalBandwidth::FromJson(reply.Value);
        // 131072 bytes become 131072 × 8 / 1024 / 1024 = 1 megabit.
        usage.Total_UP = Megabits(usage.Total_UP);
        usage.Total_DW = Megabits(usage.Total_DW);
        // The reply's own total is overwritten. Summing the rounded parts keeps the three figures
        // consistent with each other, and the second rounding removes the binary residue of the
        // addition.
        usage.Total_Bandwidth = Round2(usage.Total_UP + usage.Total_DW);
        return usage;
    } catch (...) {
        return {};
    }
}

std::vector<std::optional<NetworkBoosterHelper::AdapterInfo>> NetworkBoosterHelper::GetAdapterInfoBody() {
    try {
        auto count = Run<std::int32_t>(C::SDK_GetNetAdapterCount, NetworkBoosterService.DefaultMessage);
        auto bindings = BindingTable::Read();
        std::vector<std::optional<AdapterInfo>> adapters;
        for (std::int32_t i = 0; i < count; ++i) {
            // Two numberings meet in this loop: the description is asked for by the engine's index
            // from the binding table, the two rates by the position i itself. With a table of 3,
            // 7, position 1 asks for adapter 7 but for the rates of 1.
            auto entry = AdapterInfo::FromJson(
                Run<Utils::JsonObject>(C::SDK_DllGetSpeciNedAdapInfo, RequestIntValue{bindings.At(i)}).Value);
            auto receive = Run<std::int32_t>(C::SDK_DllGetAdapterActualRecv, RequestIntValue{i});
            auto send = Run<std::int32_t>(C::SDK_DllGetAdapterActualSend, RequestIntValue{i});
            // Checked after the rate reads, so all three commands go out even for a position
            // without an adapter. The throw ends in the catch below.
            if (!entry) throw std::runtime_error("The service reported no adapter at this position.");
            // One operand is widened before the addition, because two 32-bit rates can add up to
            // more than 32 bits hold.
            entry->AdaSpeed = static_cast<double>(static_cast<std::int64_t>(receive) + send);
            adapters.push_back(std::move(entry));
        }
        return adapters;
    } catch (...) {
        // Entries collected before the failure are dropped, so one absent entry means failure and
        // an empty list means a count of zero.
        return {std::nullopt};
    }
}

NetworkBoosterHelper::MultiForceInfo NetworkBoosterHelper::GetMultiForceInfoBody() {
    MultiForceInfo info;
    auto word = Run<std::uint32_t>(C::SDK_IsCrossFireSupported, NetworkBoosterService.DefaultMessage);
    // Only bit 28 decides on support; when it is clear, the low four bits give the reason.
    // 0xE000000C has higher bits set but not bit 28, so its nibble 12 gives DF_WIFI_NOTLINK. The
    // positions then keep their initial values and no further command is sent.
    if (((word >> Constants::ShiftNum) & 1u) == 0) {
        switch (word & static_cast<std::uint32_t>(Constants::ANDNum)) {
            case 4:
                info.IsSupport = Constants::DF_NIC_ERROR;
                break;
            case 8:
                info.IsSupport = Constants::DF_WIFI_ERROR;
                break;
            case 12:
                info.IsSupport = Constants::DF_WIFI_NOTLINK;
                break;
            case 10:
                info.IsSupport = Constants::DF_NIC_NOTLINK;
                break;
            default:
                info.IsSupport = Constants::DF_NOT_SUPPORTED;
                break;
        }
        return info;
    }
    info.IsSupport = Constants::DF_SUPPORTED;
    auto bindings = BindingTable::Read();
    auto count = Run<std::int32_t>(C::SDK_GetNetAdapterCount, NetworkBoosterService.DefaultMessage);
    const std::pair<std::int32_t, std::int32_t MultiForceInfo::*> classes[] = {
        {Constants::HighPri, &MultiForceInfo::DF_High},
        {Constants::MediumPri, &MultiForceInfo::DF_Medium},
        {Constants::LowPri, &MultiForceInfo::DF_Low},
    };
    // The engine answers with its own adapter index, which is translated back to a position by
    // searching the binding table. With a table of 255, 0, 1 and the answer 1, the position is 2.
    // An index found nowhere leaves 255, and a table shorter than the count raises an index error.
    for (const auto& [priorityClass, field] : classes) {
        auto engineIndex = Run<std::int32_t>(C::SDK_DllGetCRPrioprityBindAdapter, RequestIntValue{priorityClass});
        std::int32_t position = Constants::UNDEFINED_VALUE;
        for (std::int32_t c = 0; c < count; ++c)
            if (bindings.At(c) == engineIndex) position = c;  // the last match wins
        info.*field = position;
    }
    return info;
}

bool NetworkBoosterHelper::SetMultiForceBody(SetMultiForceRequest request) {
    auto bindings = BindingTable::Read();
    const std::pair<std::int32_t, std::int32_t> pairs[] = {
        {request.AdaIndex_High, Constants::HighPri},
        {request.AdaIndex_Medium, Constants::MediumPri},
        {request.AdaIndex_Low, Constants::LowPri},
    };
    // Positions are looked up as the loop goes, so an index error on a later class comes after the
    // earlier classes were bound. The enable command is then not sent.
    for (const auto& [position, priorityClass] : pairs) {
        std::int32_t engineIndex = bindings.At(position);
        // A position whose entry is 255 sends no bind command for its class. Positions 0, 1, 2 on
        // a table of 4, 255, 6 bind class 1 to 4 and class 5 to 6 only.
        if (engineIndex != Constants::UNDEFINED_VALUE)
            Run<bool>(C::SDK_DllSetCRPriorityBindAdapter, MappingRequest{priorityClass, engineIndex});
    }
    // Sent last, after the bindings, and its reply is the result of the whole operation. The
    // values of the bind replies are not looked at.
    return Run<bool>(C::SDK_EnableCrossFire, RequestBoolValue{request.ONnOFF != 0});
}

// ---- application rules ----

std::vector<NetworkBoosterHelper::AppList> NetworkBoosterHelper::GetAppListBody(std::int32_t mode) {
    try {
        // Commands that a walk sent before it failed are not undone here; just the collected list
        // is lost.
        return WalkRules(mode);
    } catch (const RuleChainLoop& loop) {
        Sdk::utilHelper().LogMessage("NetworkBoosterHelper", "GetAppList", loop.what());
    } catch (...) {}
    return {AppList{}};
}

std::vector<NetworkBoosterHelper::AppList> NetworkBoosterHelper::WalkRules(std::int32_t mode) {
    auto& state = TheState();
    // Copied once, so the whole walk compares with the same name even if SetTopProcess runs
    // meanwhile.
    const std::string foreground = CurrentForeground();
    // The comparison must come before the store below. Repeated walks in mode 2 then restore only
    // once, and a restore that throws leaves the old mode in place, so the next call tries again.
    if (mode != state.mode.load() && mode == 2)
        Run<bool>(C::SDK_DllResetDBSetting2Last, "RTK_GetAppList_DllResetDBSetting2Last()");
    state.mode.store(mode);
    std::int64_t placed = Constants::DefaultZero;

    const auto table = Run<std::int64_t>(C::SDK_GetRuleTable, "RTK_GetAppList_GetRuleTable()");
    // The sum is made in 64 bits and then checked, because the messages carry it and the positions
    // below it as 32-bit values.
    const std::int64_t limit = static_cast<std::int64_t>(Run<std::int32_t>(C::SDK_GetRuleCount, "RTK_GetAppList")) +
                               Run<std::int32_t>(C::SDK_GetProcessCount, "RTK_GetAppList");
    if (limit > std::numeric_limits<std::int32_t>::max() || limit < std::numeric_limits<std::int32_t>::min())
        throw std::out_of_range("The engine's rule and process counts add up beyond a 32-bit count.");
    Run<bool>(C::SDK_ChkMemSize, RequestIntValue{static_cast<std::int32_t>(limit)});

    std::vector<AppList> apps;
    // Shared by all rows, so a rule reached from two rows also stops the walk. The limit alone
    // would not end a loop of rules that are not shown, since those never raise placed.
    std::unordered_set<std::int64_t> visited;
    // A limit of zero or less asks for no row at all.
    for (std::int32_t row = 0; row < Constants::DefaultSize && placed < limit; ++row) {
        auto rowHandle = Run<std::int64_t>(C::SDK_GetTableRow, SetIdxRequest{table, row});
        auto rule = Run<std::int64_t>(C::SDK_FirstRule, RequestRule{rowHandle});
        // Each row is the head of a linked chain, and a rule of 0 marks its end.
        while (rule != 0 && placed < limit) {
            if (!visited.insert(rule).second) throw RuleChainLoop(rule);
            const std::string ruleMessage = Message(RequestRule{rule});
            // Both questions are asked before either answer is tested, so each rule visited gets
            // both commands.
            bool first = Run<bool>(C::SDK_FirstProcess, ruleMessage);
            bool shown = Run<bool>(C::SDK_IsShown, ruleMessage);
            if (first && shown) {
                // placed < limit, which fits 32 bits
                Run<bool>(C::SDK_SetShapingRuleList, SetIdxRequest{rule, static_cast<std::int32_t>(placed)});
                auto path = Run<std::optional<std::string>>(C::SDK_RuleAppName, ruleMessage);
                if (!path) throw std::runtime_error("The engine reported no path for a rule.");

                std::string lastMessage = ruleMessage;  // what the rate and state reads carry
                if (mode == 0) {
                    Run<bool>(C::SDK_SetRulePriority, SetIdxRequest{rule, Constants::MediumPri});
                    Run<bool>(C::SDK_SetRuleNonBlocked, RequestRule{rule});
                } else if (mode == 1) {
                    Run<bool>(C::SDK_SetRuleNonBlocked, RequestRule{rule});
                    std::optional<std::int32_t> priority;
                    // The foreground name is tried before the list. The check for an empty name is
                    // needed because an empty text is contained in every path, which would make
                    // each rule high.
                    if (!foreground.empty() && ContainsOrdinalIgnoreCase(*path, foreground)) {
                        priority = Constants::HighPri;
                    } else if (!path->empty()) {
                        bool matched = false;
                        {
                            // The lock covers the comparison only and is released before the next
                            // command, so a setter never waits for the engine. The list is read
                            // anew for each rule, so a replacement during a walk applies to the
                            // rules that follow.
                            std::lock_guard lock(state.AutoHighPriorityProcessesLock);
                            for (const auto& name : state.AutoHighPriorityProcesses)
                                matched = matched || ContainsOrdinalIgnoreCase(*path, name);
                        }
                        priority = matched ? Constants::HighPri : Constants::LowPri;
                    }
                    // No value means the path is empty, and the rule keeps the priority it has.
                    if (priority) {
                        // From here the four reads below carry the rule together with its
                        // priority. In the other modes, and without a priority, they carry the
                        // plain rule message.
                        lastMessage = Message(SetIdxRequest{rule, *priority});
                        Run<bool>(C::SDK_SetRulePriority, lastMessage);
                    }
                }

                // The name is what follows the last backslash: C:\Games\game.exe gives game.exe. A
                // path without a backslash is not listed, yet it still takes a position.
                if (auto slash = path->rfind('\\'); slash != std::string::npos) {
                    AppList app;
                    app.AppName = path->substr(slash + 1);
                    app.AppPath = *path;
                    app.AppUP = Kilobits(Run<std::int32_t>(C::SDK_RuleSendActual, lastMessage));
                    app.AppDW = Kilobits(Run<std::int32_t>(C::SDK_RuleRecvActual, lastMessage));
                    app.AppPri = Run<std::int32_t>(C::SDK_RulePriority, lastMessage);
                    app.AppBlk = Run<std::int32_t>(C::SDK_RuleBlocked, lastMessage);
                    // The rule's handle, the value that the priority and block operations expect
                    // as AppIndex.
                    app.AppOrder = rule;
                    apps.push_back(std::move(app));
                }
                ++placed;
            } else {
                Run<bool>(C::SDK_SetRulePosition, SetIdxRequest{rule, Constants::DefaultPos});
            }
            // Hidden rules are stepped over in the same way, so one of them does not cut off the
            // rest of the chain.
            rule = Run<std::int64_t>(C::SDK_NextRule, ruleMessage);
        }
    }
    return apps;
}

bool NetworkBoosterHelper::SetAppPriorityBody(SetAppRequest request) {
    try {
        // AppValue is passed on as given, without a range check. If this command fails, the save
        // is skipped.
        Run<bool>(C::SDK_SetRulePriority, SetIdxRequest{request.AppIndex, request.AppValue});
        return Run<bool>(C::SDK_SaveRules, "RTK_SetPriority_SaveRule");
    } catch (...) {
        return false;
    }
}

// Without a catch here, unlike the priority operation, the caller can tell a failed command from a
// save that answered false.
bool NetworkBoosterHelper::SetAppBlockBody(SetAppRequest request) {
    const RequestRule rule{request.AppIndex};
    if (request.AppValue == 1) {
        Run<bool>(C::SDK_SetRuleBlocked, rule);
        return Run<bool>(C::SDK_SaveRules, "RTK_SetBlock_SaveRule");
    }
    Run<bool>(C::SDK_SetRuleNonBlocked, rule);
    return Run<bool>(C::SDK_SaveRules, "RTK_SetNonBlock_SaveRule");
}

std::future<bool> NetworkBoosterHelper::SetTopProcess(std::string foreground) {
    auto& state = TheState();
    {
        std::lock_guard lock(state.foregroundMutex);
        state.currentForeground = std::move(foreground);
    }
    // The future is ready on return, so no pool thread is used and get does not block.
    std::promise<bool> done;
    done.set_value(true);
    return done.get_future();
}

bool NetworkBoosterHelper::SetAutoHighPriorityProcesses(const std::optional<std::vector<std::string>>& processes) {
    auto& state = TheState();
    try {
        std::lock_guard lock(state.AutoHighPriorityProcessesLock);
        // Cleared before the test for absence, so an absent list also removes the old names. The
        // false result covers both that case and a copy that throws.
        state.AutoHighPriorityProcesses.clear();
        if (!processes) return false;
        state.AutoHighPriorityProcesses = *processes;
        return true;
    } catch (...) {
        return false;
    }
}

// ---- state ----

std::int32_t NetworkBoosterHelper::Mode() { return TheState().mode.load(); }

// Returns a copy made under the lock, so the caller can keep using it while another thread
// replaces the name.
std::string NetworkBoosterHelper::CurrentForeground() {
    auto& state = TheState();
    std::lock_guard lock(state.foregroundMutex);
    return state.currentForeground;
}

std::vector<std::string> NetworkBoosterHelper::AutoHighPriorityProcesses() {
    auto& state = TheState();
    std::lock_guard lock(state.AutoHighPriorityProcessesLock);
    return state.AutoHighPriorityProcesses;
}

// The three values are reset one after another, not as one step, so a concurrent reader can see
// some of them old and others new.
void NetworkBoosterHelper::ResetStateForTesting() {
    auto& state = TheState();
    state.mode.store(0);
    {
        std::lock_guard lock(state.foregroundMutex);
        state.currentForeground.clear();
    }
    std::lock_guard lock(state.AutoHighPriorityProcessesLock);
    state.AutoHighPriorityProcesses.clear();
}

}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK
