/*
 * Answers WMI and BIOS commands from a JSON profile that the constructor checks in full and copies
 * into members. Install puts one handler per command on a host; a handler calls Handle, which
 * parses the message and passes it to the method for that command. Reads and writes of classes and
 * settings share namespaces_ under dataMutex_, while event registrations share listeners_ under
 * listenMutex_. A registration keeps its calling thread inside Listen until Unregister,
 * StopListening or the end of the host releases it, and RaiseBiosEvent feeds the registrations
 * from other threads meanwhile. The service must be owned by a shared_ptr before Install is
 * called.
 */
#include "tools/services/WmiService.h"

#include <chrono>
#include <map>

#include "bridge/RpcClient.h"
#include "bridge/sdks/wmi/WMIEnums.h"
#include "tools/services/WqlFilter.h"

namespace Velmo::Tools::Services {

namespace {

using Errors = Qx::Bridge::Client::SDKs::WMISDK::Enums::WMIServiceErrors;
using Commands = Qx::Bridge::Client::SDKs::WMISDK::Enums::WMIServiceCommands;
using Results = Qx::Bridge::Client::SDKs::WMISDK::Enums::BiosWmiEventNotificationResult;

// How often a registration looks whether its host still runs (the host does not say when it stops).
constexpr auto kHostCheck = std::chrono::milliseconds(50);

// These two travel as the "result" of a reply that succeeded, not as an error status, so a caller
// has to look at the result to see a refused write.
constexpr std::int32_t kSettingNotFound = 1;
constexpr std::int32_t kSettingValueRefused = 2;
// The return code when neither the "biosCommands" table nor the simulated BIOS has an answer.
constexpr std::int32_t kUnknownBiosCommand = 1;

// The listed sizes are the whole set: 128 passes, 2048 is refused although it lies between two
// valid ones.
bool IsReturnDataSize(std::int32_t size) {
    return size == 0 || size == 4 || size == 128 || size == 1024 || size == 4096;
}

// The pointer leads into the instance itself, so it holds only while the instance lives and keeps
// its members; null means no member has that name.
const Json* PropertyOf(const Json& instance, std::string_view name) {
    for (const auto& [n, v] : instance.items())
        if (SameName(n, name)) return &v;
    return nullptr;
}

// A BIOS setting's value: its "CurrentSetting", or its "CurrentValue" when it has no "CurrentSetting".
template <class J>
J* SettingValueOf(J& instance) {
    // The member names form the outer loop so that "CurrentSetting" wins even when "CurrentValue"
    // stands earlier in the instance.
    for (const char* member : {"CurrentSetting", "CurrentValue"})
        for (auto& [n, v] : instance.items())
            if (SameName(n, member)) return &v;
    return nullptr;
}

// Both members must be strings because the callers take them with get_ref<const std::string&>,
// which throws on another type. The constructor, SetBiosSetting and SetBiosDefaults all use this
// one test, so they agree on what a setting is.
bool IsBiosSetting(const Json& instance) {
    const Json* name = PropertyOf(instance, "Name");
    const Json* current = SettingValueOf(instance);
    return name && name->is_string() && current && current->is_string();
}

// Strings get quotes, with a backslash before each quote and backslash inside: a"b becomes "a\"b".
// Arrays recurse, so ["x", 1] becomes {"x", 1}. Booleans and null are handled ahead of dump(),
// which would write them in lower case; numbers are left to dump().
std::string MofValue(const Json& value) {
    if (value.is_string()) {
        std::string out = "\"";
        for (char c : value.get_ref<const std::string&>()) {
            if (c == '"' || c == '\\') out.push_back('\\');
            out.push_back(c);
        }
        return out + "\"";
    }
    if (value.is_boolean()) return value.get<bool>() ? "TRUE" : "FALSE";
    if (value.is_null()) return "NULL";
    if (value.is_array()) {
        std::string out = "{";
        for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + MofValue(value[i]);
        return out + "}";
    }
    return value.dump();
}

// The leading line break, the tabs and the closing "};" are part of the text callers receive, and
// the tests compare it character by character.
std::string ObjectText(std::string_view className, const Json& instance) {
    std::string text = "\ninstance of " + std::string(className) + "\n{\n";
    for (const auto& [name, value] : instance.items()) text += "\t" + name + " = " + MofValue(value) + ";\n";
    return text + "};\n";
}

// Finds a service by the address of its host. The pointers are weak, so an entry does not keep its
// service alive; the handlers do that.
struct HostRegistry {
    std::mutex mutex;
    std::map<const NativeRpc::ServiceHost*, std::weak_ptr<WmiService>> services;
};
HostRegistry& Hosts() {
    // Allocated once and never deleted, so the registry still exists for code that runs while
    // static objects are being destroyed.
    static HostRegistry* registry = new HostRegistry;
    return *registry;
}

}  // namespace

struct WmiService::Namespace {
    // Holds either a status or instances: when the profile gives the class a status, the instance
    // list stays empty.
    struct Class {
        std::string name;
        // When set, reads of the class answer it before they look at a property or an instance.
        std::optional<std::int32_t> status;
        std::vector<Json> instances;
    };
    std::string name;
    std::vector<Class> classes;

    // Returns a pointer into classes, or null when no name matches.
    const Class* Find(std::string_view n) const {
        for (const auto& c : classes)
            if (SameName(c.name, n)) return &c;
        return nullptr;
    }
};

// Shared between listeners_ and the Listen call that waits on it. Other threads set stopped under
// listenMutex_, and Listen reads it under the same mutex.
struct WmiService::Listener {
    std::int32_t filter;
    NativeRpc::ProgressSink progress;
    bool stopped = false;
    // Filter 0 lets every event through; filter 24 lets through 24 and refuses 20.
    bool Passes(std::int32_t eventId) const { return filter == 0 || filter == eventId; }
};

// Turns down a malformed profile here, so that the command methods can use at(), get() and the
// Base64 result without checking again. A section the profile leaves out counts as empty.
WmiService::WmiService(const Json& data) {
    if (!data.is_object()) BadProfile(Module, "is not an object");
    const Json namespaces = data.value("namespaces", Json::object());
    if (!namespaces.is_object()) BadProfile(Module, "\"namespaces\" is not an object of namespaces");
    for (const auto& [nsName, classes] : namespaces.items()) {
        if (!classes.is_object()) BadProfile(Module, "namespace " + nsName + " is not an object of classes");
        Namespace ns{nsName, {}};
        for (const auto& [className, instances] : classes.items()) {
            // The status is looked for before the array check, since a class given as a status is
            // an object and would otherwise be refused as "not an array".
            Namespace::Class c{className, ProfileStatus(instances), {}};
            if (!c.status) {
                if (!instances.is_array()) BadProfile(Module, "class " + className + " is not an array of instances");
                for (const Json& instance : instances) {
                    if (!instance.is_object())
                        BadProfile(Module, "class " + className + " has an instance that is not an object");
                    // The status found here is not kept; GetProperty takes it again from the
                    // stored value when the property is read.
                    for (const auto& [p, value] : instance.items()) ProfileStatus(value);
                    // Copies the starting value, so later writes to the instance leave the default
                    // untouched. It is stored as "Value" whichever of the two members the instance
                    // uses.
                    if (SameName(nsName, BiosNamespace) && IsBiosSetting(instance))
                        defaults_.push_back(
                            Json{{"Name", *PropertyOf(instance, "Name")}, {"Value", *SettingValueOf(instance)}});
                    c.instances.push_back(instance);
                }
            }
            ns.classes.push_back(std::move(c));
        }
        namespaces_.push_back(std::move(ns));
    }
    for (const Json& entry : data.value("biosCommands", Json::array())) {
        // An entry needs either a status as its return code, or an integer code with data that
        // decodes. ExecuteBiosCommand relies on this when it dereferences the decoded data; for a
        // status it returns before reaching the data.
        bool ok = entry.is_object() && entry.contains("command") && entry.contains("commandType") &&
                  (ProfileStatus(entry.value("returnCode", Json())).has_value() ||
                   (entry.value("returnCode", Json()).is_number_integer() &&
                    ::Velmo::Platform::Base64Decode(entry.value("returnData", std::string()))));
        if (!ok) BadProfile(Module, "has a BIOS command without a return code and Base64 return data");
        biosCommands_.push_back(entry);
    }
    for (const Json& event : data.value("biosEvents", Json::array())) {
        if (!event.is_object() || !event.contains("eventId") || !event.at("eventId").is_number_integer())
            BadProfile(Module, "has a BIOS event without an \"eventId\"");
        // Reduced to the two members of an event text, with null for absent data, so Listen can
        // dump the entry as it is.
        biosEvents_.push_back(Json{{"eventId", event.at("eventId")}, {"eventData", event.value("eventData", Json())}});
    }
    if (const Json* bios = ::Velmo::Platform::FindMember(data, "bios")) bios_ = std::make_unique<SimulatedBios>(*bios);
}

WmiService::~WmiService() { StopListening(); }

// Checks the request members in a fixed order, and the first bad one decides the status. The
// answer then comes from the table, else from the simulated BIOS, else it is the code for an
// unknown command.
ServiceReply WmiService::ExecuteBiosCommand(const Json& request) {
    auto command = IntMember(request, "command");
    if (!command) return StatusReply(Errors::CommandNullError);
    auto commandType = IntMember(request, "commandType");
    if (!commandType) return StatusReply(Errors::CommandTypeNullError);
    auto inputSize = IntMember(request, "inputDataSize");
    if (!inputSize) return StatusReply(Errors::InputDataSizeNullError);
    const Json input = request.value("inputData", Json());
    // Null input is accepted with size 0 only.
    if (*inputSize != 0 && input.is_null()) return StatusReply(Errors::InputDataNullError);
    std::string inputBytes;
    if (!input.is_null()) {
        auto bytes =
            input.is_string() ? ::Velmo::Platform::Base64Decode(input.get_ref<const std::string&>()) : std::nullopt;
        // The declared size must equal the decoded size, not the length of the Base64 text: "AAA="
        // decodes to 2 bytes, so it passes with 2 and fails with 3.
        if (!bytes || bytes->size() != static_cast<std::size_t>(*inputSize))
            return StatusReply(Errors::InputDataInvalidError);
        inputBytes = std::move(*bytes);
    }
    auto returnSize = IntMember(request, "returnDataSize");
    if (!returnSize) return StatusReply(Errors::ReturnDataSizeNullError);
    if (!IsReturnDataSize(*returnSize)) return StatusReply(Errors::ReturnDataSizeInvalidError);

    std::int32_t code = kUnknownBiosCommand;
    std::string data;
    bool answered = false;
    for (const Json& entry : biosCommands_) {
        // The first entry matching both numbers wins; later duplicates are not reached.
        if (entry.at("command") != *command || entry.at("commandType") != *commandType) continue;
        // A status fails the whole command, so no return code or data is sent with it.
        if (auto status = ProfileStatus(entry.at("returnCode"))) return StatusReply(*status);
        code = entry.at("returnCode").get<std::int32_t>();
        data = *::Velmo::Platform::Base64Decode(entry.value("returnData", std::string()));
        answered = true;
        break;
    }
    // Asked only when the table has no entry, so a table entry overrides the simulated BIOS for
    // that command.
    if (!answered && bios_) {
        if (auto answer = bios_->Execute(*command, *commandType, inputBytes)) {
            if (answer->status) return StatusReply(*answer->status);
            code = answer->returnCode;
            data = std::move(answer->returnData);
        }
    }
    // Four bytes asked for at 128 gain 124 zeros, and at 0 become empty. An unknown command also
    // gets a block of the size asked for, all zeros.
    data.resize(static_cast<std::size_t>(*returnSize), '\0');
    return ResultReply(Json{{"returnCode", code}, {"returnData", ::Velmo::Platform::Base64Encode(data)}});
}

// Serves both the single and the multiple read; they share every check and differ in whether the
// first match ends the search.
ServiceReply WmiService::GetProperty(const Json& request, bool all) const {
    auto property = TextMember(request, "property");
    if (!property) return StatusReply(Errors::GetWmiPropertyNullError);
    auto className = TextMember(request, "wmiClass");
    if (!className) return StatusReply(Errors::GetWmiClassNullError);
    auto nsName = TextMember(request, "wmiNamespace");
    if (!nsName) return StatusReply(Errors::GetWmiNamespaceNullError);
    // Parsed before any lookup, so a bad filter is reported even if the namespace or class does
    // not exist either.
    std::optional<WqlFilter> filter;
    if (auto text = TextMember(request, "filter")) {
        filter = WqlFilter::Parse(*text);
        if (!filter) return StatusReply(Errors::GetWmiFilterInvalidError);
    }
    // Held until the reply is built, because ns, c and value point into data that SetBiosSetting
    // can change.
    std::lock_guard lock(dataMutex_);
    const Namespace* ns = nullptr;
    for (const auto& n : namespaces_)
        if (SameName(n.name, *nsName)) ns = &n;
    if (!ns) return StatusReply(Errors::GetWmiNamespaceInvalidError);
    const Namespace::Class* c = ns->Find(*className);
    if (!c) return StatusReply(Errors::GetWmiClassInvalidError);
    if (c->status) return StatusReply(*c->status);
    // Set before the filter is applied, to tell a property no instance has (an error) from a
    // filter that matched nothing (null, or an empty array for all). A class without instances
    // therefore answers the property error.
    bool known = false;
    Json values = Json::array();
    for (const Json& instance : c->instances) {
        const Json* value = PropertyOf(instance, *property);
        known = known || value;
        if (!value || (filter && !filter->Matches(instance))) continue;
        // One matching value with a status fails the whole read, even after other values were
        // collected.
        if (auto status = ProfileStatus(*value)) return StatusReply(*status);
        if (!all) return ResultReply(*value);
        values.push_back(*value);
    }
    if (!known) return StatusReply(Errors::GetWmiPropertyInvalidError);
    return ResultReply(all ? values : Json());
}

// Searches every class of the BIOS namespace and settles on the first instance with the name,
// whether it accepts the value or refuses it.
ServiceReply WmiService::SetBiosSetting(const Json& request) {
    auto name = TextMember(request, "name");
    if (!name) return StatusReply(Errors::SetBiosSettingNameNullError);
    auto value = TextMember(request, "value");
    if (!value) return StatusReply(Errors::SetBiosSettingValueNullError);
    std::lock_guard lock(dataMutex_);
    for (auto& ns : namespaces_) {
        if (!SameName(ns.name, BiosNamespace)) continue;
        for (auto& c : ns.classes)
            for (Json& instance : c.instances) {
                if (!IsBiosSetting(instance) ||
                    !SameName(PropertyOf(instance, "Name")->get_ref<const std::string&>(), *name))
                    continue;
                // Without a "PossibleValues" array any text is accepted. The comparison ignores
                // case but the text is stored as sent, so "enable" is kept as "enable" where the
                // list says "Enable".
                if (const Json* possible = PropertyOf(instance, "PossibleValues"); possible && possible->is_array()) {
                    bool allowed = false;
                    for (const Json& p : *possible)
                        allowed = allowed || (p.is_string() && SameName(p.get_ref<const std::string&>(), *value));
                    if (!allowed) return ResultReply(kSettingValueRefused);
                }
                *SettingValueOf(instance) = *value;
                return ResultReply(0);
            }
    }
    return ResultReply(kSettingNotFound);
}

ServiceReply WmiService::SetBiosDefaults() {
    std::lock_guard lock(dataMutex_);
    for (auto& ns : namespaces_) {
        if (!SameName(ns.name, BiosNamespace)) continue;
        for (auto& c : ns.classes)
            for (Json& instance : c.instances) {
                if (!IsBiosSetting(instance)) continue;
                const auto& name = PropertyOf(instance, "Name")->get_ref<const std::string&>();
                // An exact comparison is enough: both names come from the same profile instance,
                // and writes change the setting's value, not its "Name".
                for (const Json& d : defaults_)
                    if (d.at("Name") == name) *SettingValueOf(instance) = d.at("Value");
            }
    }
    return ResultReply(0);
}

ServiceReply WmiService::GetClassObjectText(const Json& request, const NativeRpc::ProgressSink& progress) const {
    auto className = TextMember(request, "wmiClass");
    if (!className) return StatusReply(Errors::GetWmiClassNullError);
    auto nsName = TextMember(request, "wmiNamespace");
    if (!nsName) return StatusReply(Errors::GetWmiNamespaceNullError);
    std::optional<WqlFilter> filter;
    if (auto text = TextMember(request, "filter")) {
        filter = WqlFilter::Parse(*text);
        if (!filter) return StatusReply(Errors::GetWmiFilterInvalidError);
    }
    // Texts are collected under the lock and sent after it is released, so they show one state of
    // the data and a slow receiver does not hold up other commands.
    std::vector<std::string> texts;
    {
        std::lock_guard lock(dataMutex_);
        const Namespace* ns = nullptr;
        for (const auto& n : namespaces_)
            if (SameName(n.name, *nsName)) ns = &n;
        if (!ns) return StatusReply(Errors::GetWmiNamespaceInvalidError);
        const Namespace::Class* c = ns->Find(*className);
        if (!c) return StatusReply(Errors::GetWmiClassInvalidError);
        if (c->status) return StatusReply(*c->status);
        for (const Json& instance : c->instances)
            if (!filter || filter->Matches(instance)) texts.push_back(ObjectText(c->name, instance));
    }
    for (const auto& text : texts) progress(text);
    // The result is the number of texts sent; a filter that matches nothing gives 0, not an error.
    return ResultReply(texts.size());
}

// Blocks its thread for as long as the registration lasts. The result is the same whether a
// request or the host's end stopped it.
ServiceReply WmiService::Listen(const Json& request, const NativeRpc::ProgressSink& progress,
                                const NativeRpc::ServiceHost* host) {
    auto filter = IntMember(request, "filterEvent");
    if (!filter) return StatusReply(Errors::FailedToParseJsonError);
    if (*filter < 0 || *filter > 0xFFFF) return StatusReply(Errors::BiosWmiFilterEventInvalidError);
    auto listener = std::make_shared<Listener>(Listener{*filter, progress});
    // Sent before the listener joins the list, so whoever returns from WaitForListeners on account
    // of it knows that the profile's events have gone out first.
    for (const Json& event : biosEvents_)
        if (listener->Passes(event.at("eventId").get<std::int32_t>())) progress(event.dump());
    std::unique_lock lock(listenMutex_);
    listeners_.push_back(listener);
    listenChanged_.notify_all();
    // The condition variable is also notified for other listeners, so each wake-up has to check
    // this listener's own flag.
    while (!listener->stopped) {
        // Without a host there is nothing to poll, and the wait ends only through the stopped
        // flag. With one, each 50 ms that pass without a stop lead to a look at whether it still
        // runs.
        if (!host) {
            listenChanged_.wait(lock);
        } else if (!listenChanged_.wait_for(lock, kHostCheck, [&] { return listener->stopped; }) && !host->Running()) {
            break;
        }
    }
    // The waiting call takes its own listener off the list; those who stop it just set the flag.
    listeners_.remove(listener);
    listenChanged_.notify_all();
    return ResultReply(Results::EventListeningStopped);
}

ServiceReply WmiService::Unregister(const Json& request) {
    auto filter = IntMember(request, "filterEvent");
    if (!filter) return StatusReply(Errors::FailedToParseJsonError);
    if (*filter < 0 || *filter > 0xFFFF) return StatusReply(Errors::BiosWmiFilterEventInvalidError);
    std::lock_guard lock(listenMutex_);
    // Listeners already stopped but not yet gone from the list are left out of live, so a second
    // request right after the first answers "not registered".
    std::size_t live = 0, stopped = 0;
    for (auto& l : listeners_) {
        if (l->stopped) continue;
        ++live;
        // Compares filters, not events: a request for 24 leaves a listener with filter 0 running,
        // although that one receives event 24 too. With listeners 24 and 0, a request for 7 gives
        // live 2 and stopped 0.
        if (*filter == 0 || l->filter == *filter) {
            l->stopped = true;
            ++stopped;
        }
    }
    listenChanged_.notify_all();
    if (live == 0) return ResultReply(Results::BiosEventNotificationNotRegistered);
    if (*filter == 0) return ResultReply(Results::RequestedStopEventListening);
    return ResultReply(stopped ? Results::SpecifiedEventIdWasRemoved : Results::SpecifiedEventIdIsNotRegistered);
}

ServiceReply WmiService::Handle(std::uint32_t command, const std::string& message,
                                const NativeRpc::ProgressSink& progress, const NativeRpc::ServiceHost* host) {
    // Parsing comes first, so an unreadable message answers the parse error even when the command
    // is unknown as well.
    auto request = ParseRequest(message);
    if (!request) return StatusReply(Errors::FailedToParseJsonError);
    switch (static_cast<Commands>(command)) {
        case Commands::ExecuteBiosWmiCommand:
            return ExecuteBiosCommand(*request);
        case Commands::RegisterBiosWmiEventNotification:
            return Listen(*request, progress, host);
        case Commands::UnregisterBiosWmiEventNotification:
            return Unregister(*request);
        case Commands::GetWmiPropertyValue:
            return GetProperty(*request, false);
        case Commands::GetWmiPropertyMultiValues:
            return GetProperty(*request, true);
        case Commands::SetBiosSetting:
            return SetBiosSetting(*request);
        case Commands::SetBiosSystemDefaults:
            return SetBiosDefaults();
        case Commands::GetWmiClassObjectText:
            return GetClassObjectText(*request, progress);
    }
    return StatusReply(Errors::FunctionNotFoundError);
}

void WmiService::Install(NativeRpc::ServiceHost& host) {
    for (Commands command : {Commands::ExecuteBiosWmiCommand, Commands::RegisterBiosWmiEventNotification,
                             Commands::UnregisterBiosWmiEventNotification, Commands::GetWmiPropertyValue,
                             Commands::GetWmiPropertyMultiValues, Commands::SetBiosSetting,
                             Commands::SetBiosSystemDefaults, Commands::GetWmiClassObjectText}) {
        auto id = static_cast<std::uint32_t>(command);
        // shared_from_this throws if no shared_ptr owns the service. The host is passed along as a
        // plain pointer so that Listen can ask whether it still runs.
        host.On(std::string(Module), id,
                [self = shared_from_this(), id, host = &host](const std::string& message,
                                                              const NativeRpc::ProgressSink& progress) {
                    return self->Handle(id, message, progress, host);
                });
    }
    std::lock_guard lock(Hosts().mutex);
    // A second service installed on the same host replaces the first in the registry.
    Hosts().services[&host] = weak_from_this();
}

std::shared_ptr<WmiService> WmiService::Of(const NativeRpc::ServiceHost& host) {
    std::lock_guard lock(Hosts().mutex);
    auto it = Hosts().services.find(&host);
    // lock() gives null when the service has been destroyed, the same answer as for a host that
    // was never registered.
    return it == Hosts().services.end() ? nullptr : it->second.lock();
}

std::size_t WmiService::RaiseBiosEvent(std::int32_t eventId, const Json& eventData) {
    std::string text = Json{{"eventId", eventId}, {"eventData", eventData}}.dump();
    // The sinks are copied so that they run without listenMutex_; a sink that calls back into the
    // service would otherwise deadlock.
    std::vector<NativeRpc::ProgressSink> sinks;
    {
        std::lock_guard lock(listenMutex_);
        for (const auto& l : listeners_)
            if (!l->stopped && l->Passes(eventId)) sinks.push_back(l->progress);
    }
    for (const auto& sink : sinks) sink(text);
    return sinks.size();
}

void WmiService::WaitForListeners(std::size_t count) const {
    std::unique_lock lock(listenMutex_);
    // Waits without a time limit; Listen's notification after joining the list wakes it. A count
    // of 0 returns at once.
    listenChanged_.wait(lock, [&] { return listeners_.size() >= count; });
}

std::size_t WmiService::Listeners() const {
    std::lock_guard lock(listenMutex_);
    // Includes listeners that were stopped but whose Listen call has not yet returned.
    return listeners_.size();
}

// Sets the flags and returns without waiting for the Listen calls to leave.
void WmiService::StopListening() {
    std::lock_guard lock(listenMutex_);
    for (auto& l : listeners_) l->stopped = true;
    listenChanged_.notify_all();
}

namespace {
// The shared_ptr made here is temporary; the copies inside the handlers keep the service alive
// afterwards.
void InstallWmi(const ServiceContext& context) { std::make_shared<WmiService>(context.Data)->Install(context.Host); }
}  // namespace

VELMO_SIMULATED_SERVICE("WMIService", Qx::Bridge::Client::RpcClient::SysInfoEndpoint, &InstallWmi);

}  // namespace Velmo::Tools::Services
