/*
 * Answers system-properties requests on a simulated RPC host from one State object, shared by the
 * request handlers and the handles that tests hold. Install copies the profile data into it, binds
 * the handlers and files it under the host, where Of finds it again. Registration requests go into
 * one list per kind of event; when a test makes a power or corvel event occur, the matching
 * entries become wake-ups, which DeliverWakeUp can pass to the running package. The profile data
 * does not change after Install and is read without the lock, while the lists, launches, criteria
 * and stub flag are guarded by the mutex once handlers run.
 */
#include "tools/services/SimulatedSystemProperties.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "bridge/RpcClient.h"
#include "bridge/sdks/systemproperties/SystemPropertiesEnums.h"
#include "platform/winrt/Package.h"
#include "tools/ServiceSimulator.h"
#include "tools/services/ServiceSupport.h"

namespace Velmo::Tools {

using Platform::NativeRpc::ServiceReply;
using Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums::SystemPropertiesServiceCommands;
using Qx::Bridge::Client::SDKs::SystemPropertiesSDK::Enums::SystemPropertiesServiceErrors;
using Registration = SimulatedSystemProperties::Registration;

struct SimulatedSystemProperties::State {
    // Read by handlers without the mutex, so it must stay unchanged once they are installed.
    Json data;
    mutable std::mutex mutex;
    // Signalled after each addition to launches; WaitForLaunchRequests sleeps on it.
    mutable std::condition_variable launched;
    std::vector<Registration> power;
    std::vector<Registration> corvel;
    std::vector<Registration> appPackage;
    // Only ever grows, so its size counts all launch requests since Install.
    std::vector<LaunchRequest> launches;
    std::set<std::string> skipCriteria;
    bool stubExecuted = false;
};

namespace {

constexpr const char* kModule = "SystemPropertiesService";

// A failure carries a status and no body.
const ServiceReply kBadJson{SystemPropertiesServiceErrors::FailedToParseJsonError, std::nullopt};
const ServiceReply kDone{0, R"({"result":{}})"};

// Gives nullopt for text that does not parse and also for valid JSON that is not an object, such
// as [] or 5, so callers may look up members without a further check.
std::optional<Json> RequestObject(const std::string& message) {
    auto json = Platform::TryParseJson(message);
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

std::optional<std::uint32_t> UInt(const Json& request, const char* name) {
    auto it = request.find(name);
    if (it == request.end()) return std::nullopt;
    return Platform::ReadInteger<std::uint32_t>(*it);
}

// A member of another type counts as absent: {"parameter": 5} gives nullopt, just as {} does.
std::optional<std::string> OptionalText(const Json& request, const char* name) {
    auto it = request.find(name);
    if (it == request.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A registration's target: its parameters without the delivery delay.
Json Target(const Json& parameters) {
    // Works on a copy, since the stored registration must keep its delay. The check for an object
    // is needed because erasing by key throws on other JSON types.
    Json t = parameters;
    if (t.is_object()) t.erase("delayDeliverySec");
    return t;
}

// Two requests that differ only in "delayDeliverySec", say "5" and "60", have the same target; a
// different payload makes a different one. The package family name is read for catalogue
// registrations only, so for the other kinds both sides are empty and compare equal.
bool SameTarget(const Registration& a, const Registration& b) {
    return a.Event == b.Event && a.Action == b.Action && a.PackageFamilyName == b.PackageFamilyName &&
           Target(a.Parameters) == Target(b.Parameters);
}

// A question answered from the profile: {"result": {member: value}}.
ServiceReply Answer(const Json& value, const char* member) {
    // Checked first, so that a profile value of the form {"$status": N} becomes the reply's status
    // and is not sent as data.
    if (auto status = ProfileStatus(value)) return {*status, std::nullopt};
    Json result = Json::object();
    result[member] = value;
    return ResultReply(result);
}

// The fallback stands in only for a missing key; a null written in the profile is returned as
// null.
Json ProfileValue(const Json& data, const char* key, Json fallback) {
    auto it = data.find(key);
    return it == data.end() ? fallback : *it;
}

// Returns the array as JSON text, so the reply holds a string that the receiver has to parse a
// second time; an empty list gives "[]". The member names are passed in because each kind of event
// has its own.
Json RegistrationsText(const std::vector<Registration>& list, const char* eventName, const char* actionName) {
    Json array = Json::array();
    for (const auto& r : list) {
        Json entry = Json::object();
        entry[eventName] = r.Event;
        entry[actionName] = r.Action;
        entry["commandParams"] = r.Parameters;
        array.push_back(std::move(entry));
    }
    return array.dump();
}

// Builds wake-ups without sending them and leaves the list as it is, so the same event can occur
// repeatedly. The caller must hold the state's mutex, as the list is passed by reference.
std::vector<SimulatedSystemProperties::WakeUp> WakeUpsFor(const std::vector<Registration>& list, std::uint32_t event) {
    std::vector<SimulatedSystemProperties::WakeUp> out;
    for (const auto& r : list) {
        // Other actions are kept in the list and reported as subscriptions but produce no wake-up.
        if (r.Event != event || r.Action != 2 || !r.Parameters.is_object()) continue;
        SimulatedSystemProperties::WakeUp w;
        w.PackageFamilyName = r.Parameters.value("packageFamilyName", "");
        w.AppServiceName = r.Parameters.value("appServiceName", "");
        std::string delay = r.Parameters.value("delayDeliverySec", "0");
        try {
            // The delay is sent as text: "90" becomes 90 seconds. Text that does not start with a
            // number, or a number too large for long long, makes stoll throw and counts as no
            // delay.
            w.Delay = std::chrono::seconds(std::stoll(delay));
        } catch (const std::exception&) {
            w.Delay = std::chrono::seconds(0);
        }
        Json payload = r.Parameters.value("payload", Json());
        w.Message = Json::object();
        // The payload is nested as text: {"a":1} becomes {"message": "{\"a\":1}"}. A registration
        // without a payload sends the text "null".
        w.Message["message"] = payload.dump();
        out.push_back(std::move(w));
    }
    return out;
}

using StatePtr = std::shared_ptr<SimulatedSystemProperties::State>;

// A registration request of one kind: its event and action member names.
struct Kind {
    const char* event;
    const char* action;
    const char* parameters;
    // Pointer to the State member that holds this kind's registrations, so Register and Unregister
    // serve every kind with the same code.
    std::vector<Registration> SimulatedSystemProperties::State::*list;
};
// The kinds are told apart by address, so these constants must be passed by reference; a copy of
// kAppPackage would no longer be recognised as the catalogue kind.
constexpr Kind kPower{"powerEventType", "eventAction", "commandParams", &SimulatedSystemProperties::State::power};
constexpr Kind kCorvel{"corvelEventType", "corvelEventAction", "commandParams",
                       &SimulatedSystemProperties::State::corvel};
constexpr Kind kAppPackage{"catalogEvent", "catalogAction", "catalogActionParams",
                           &SimulatedSystemProperties::State::appPackage};

// Event, action and parameters are all required; if one is missing the result is nullopt, which
// callers answer with kBadJson. The parameters may be any JSON value.
std::optional<Registration> ReadRegistration(const Kind& kind, const std::string& message) {
    auto request = RequestObject(message);
    if (!request) return std::nullopt;
    auto event = UInt(*request, kind.event);
    auto action = UInt(*request, kind.action);
    const Json* parameters = ::Velmo::Platform::FindMember(*request, kind.parameters);
    if (!event || !action || !parameters) return std::nullopt;
    // Copies the parameters, because the pointer from FindMember refers into the local request.
    Registration r{*event, *action, *parameters, std::nullopt};
    if (&kind == &kAppPackage) r.PackageFamilyName = OptionalText(*request, "packageFamilyName");
    return r;
}

// A registration replaces one of the same target; a repeated package-catalogue request is refused.
ServiceReply Register(const Kind& kind, SimulatedSystemProperties::State& state, const std::string& message) {
    // Parsing happens before the lock is taken, so a malformed request never touches the shared
    // state.
    auto r = ReadRegistration(kind, message);
    if (!r) return kBadJson;
    std::lock_guard lock(state.mutex);
    auto& list = state.*kind.list;
    auto same = std::find_if(list.begin(), list.end(), [&](const Registration& e) { return SameTarget(e, *r); });
    if (same != list.end()) {
        // Returns before the list is changed, so the first registration stays as it was, delay
        // included.
        if (&kind == &kAppPackage) return {SystemPropertiesServiceErrors::DuplicateAppPackageEventError, std::nullopt};
        *same = std::move(*r);
    } else {
        list.push_back(std::move(*r));
    }
    return kDone;
}

// Removes the registrations of the same target; removing what is not there is no error.
ServiceReply Unregister(const Kind& kind, SimulatedSystemProperties::State& state, const std::string& message) {
    // The request must name the same event, action and parameters as the registration did; only
    // the delay may differ.
    auto r = ReadRegistration(kind, message);
    if (!r) return kBadJson;
    std::lock_guard lock(state.mutex);
    std::erase_if(state.*kind.list, [&](const Registration& e) { return SameTarget(e, *r); });
    return kDone;
}

// Records the request and then answers from the profile. The request is recorded even when the
// profile makes the answer a failure status, so tests can count attempts that fail.
ServiceReply Launch(SimulatedSystemProperties::State& state, std::uint32_t command, const std::string& message) {
    auto request = RequestObject(message);
    if (!request) return kBadJson;
    std::optional<std::string> parameter;
    // For the other launch commands a "parameter" member is ignored and recorded as absent.
    if (command == static_cast<std::uint32_t>(SystemPropertiesServiceCommands::LaunchVelmoUwpWithParameter))
        parameter = OptionalText(*request, "parameter");
    {
        // The block ends the lock before the notification, so a woken waiter does not run straight
        // into a mutex still held here.
        std::lock_guard lock(state.mutex);
        state.launches.push_back({command, parameter});
    }
    // Wakes every waiter, since each may be waiting for a different count.
    state.launched.notify_all();
    if (command == static_cast<std::uint32_t>(SystemPropertiesServiceCommands::LaunchVelmoUwpIfNeeded))
        return Answer(ProfileValue(state.data, "startingPoint", 1), "startingPoint");
    return Answer(ProfileValue(state.data, "launched", true), "launched");
}

void InstallHandlers(const StatePtr& state, Platform::NativeRpc::ServiceHost& host) {
    using C = SystemPropertiesServiceCommands;
    // This helper refers to host and state by reference and must not outlive the call. The handler
    // it stores copies the shared pointer instead, so State lives as long as any handler does.
    auto on = [&host, &state](
                  C command,
                  std::function<ServiceReply(SimulatedSystemProperties::State&, const std::string&)> handle) {
        host.On(kModule, static_cast<std::uint32_t>(command),
                [state, handle](const std::string& message, const Platform::NativeRpc::ProgressSink&) {
                    return handle(*state, message);
                });
    };
    // Binds a question whose answer is a single profile value. Key and member are kept as bare
    // pointers, so they must be string literals or otherwise outlive the handler.
    auto profile = [&on](C command, const char* key, Json fallback, const char* member) {
        on(command, [key, fallback, member](SimulatedSystemProperties::State& s, const std::string& message) {
            // The content of the request is not used, but it must still be a JSON object.
            if (!RequestObject(message)) return kBadJson;
            return Answer(ProfileValue(s.data, key, fallback), member);
        });
    };
    profile(C::GetSMode, "sMode", 0, "sMode");
    profile(C::GetRegistrationState, "registrationState", 0, "registrationState");
    profile(C::GetHasBeenInSMode, "hasBeenInSMode", false, "hasBeenInSMode");
    // Nothing is copied; the reply only reports what the profile says.
    profile(C::CopyRegistrationSubset, "copied", true, "copied");
    profile(C::GetSleepState, "sleepState", 0, "sleepState");
    on(C::SkipAutoLaunchForCriteria, [](SimulatedSystemProperties::State& s, const std::string& message) {
        auto request = RequestObject(message);
        auto key = request ? OptionalText(*request, "keyName") : std::nullopt;
        if (!key) return kBadJson;
        std::lock_guard lock(s.mutex);
        // Adding a key that is already in the set changes nothing and is still answered with true.
        s.skipCriteria.insert(*key);
        return Answer(true, "setOperationOkay");
    });
    on(C::GetSkipAutoLaunchForCriteria, [](SimulatedSystemProperties::State& s, const std::string& message) {
        auto request = RequestObject(message);
        auto key = request ? OptionalText(*request, "keyName") : std::nullopt;
        if (!key) return kBadJson;
        std::lock_guard lock(s.mutex);
        // A key that was never set is answered with false, not with an error.
        return Answer(s.skipCriteria.count(*key) > 0, "skip");
    });
    on(C::IsUwpInstalled, [](SimulatedSystemProperties::State& s, const std::string& message) {
        auto request = RequestObject(message);
        if (!request) return kBadJson;
        Json installed = ProfileValue(s.data, "installedPackages", Json::array());
        // Tested here because Answer below sees only the boolean and could not notice a status in
        // the list's place.
        if (auto status = ProfileStatus(installed)) return ServiceReply{*status, std::nullopt};
        auto name = OptionalText(*request, "packageFamilyName");
        // A request without a package name is answered "not installed" instead of being refused.
        // Names are compared exactly, including case.
        bool found = name && installed.is_array() &&
                     std::find(installed.begin(), installed.end(), Json(*name)) != installed.end();
        return Answer(found, "installed");
    });
    // Each handler captures its own command, which Launch needs for the record and for choosing
    // the answer.
    for (C launch : {C::LaunchVelmoUwpIfNeeded, C::LaunchVelmoUwp, C::LaunchVelmoUwpWithParameter})
        on(launch, [launch](SimulatedSystemProperties::State& s, const std::string& message) {
            return Launch(s, static_cast<std::uint32_t>(launch), message);
        });
    on(C::GetMcAfeeStubExecutedState, [](SimulatedSystemProperties::State& s, const std::string& message) {
        if (!RequestObject(message)) return kBadJson;
        std::lock_guard lock(s.mutex);
        return Answer(s.stubExecuted, "launched");
    });
    on(C::SetMcAfeeStubExecutedState, [](SimulatedSystemProperties::State& s, const std::string& message) {
        auto request = RequestObject(message);
        const Json* launched = request ? ::Velmo::Platform::FindMember(*request, "launched") : nullptr;
        // Only a JSON boolean is accepted; 0 or 1 is refused.
        if (!launched || !launched->is_boolean()) return kBadJson;
        std::lock_guard lock(s.mutex);
        s.stubExecuted = launched->get<bool>();
        // The member is itself called "result", so the reply reads {"result": {"result": 0}}.
        return Answer(0, "result");
    });
    on(C::RegisterPowerEvent,
       [](SimulatedSystemProperties::State& s, const std::string& m) { return Register(kPower, s, m); });
    on(C::UnregisterPowerEvent,
       [](SimulatedSystemProperties::State& s, const std::string& m) { return Unregister(kPower, s, m); });
    on(C::RegisterCorvelEvent,
       [](SimulatedSystemProperties::State& s, const std::string& m) { return Register(kCorvel, s, m); });
    on(C::UnregisterCorvelEvent,
       [](SimulatedSystemProperties::State& s, const std::string& m) { return Unregister(kCorvel, s, m); });
    on(C::RegisterAppPackageEvent,
       [](SimulatedSystemProperties::State& s, const std::string& m) { return Register(kAppPackage, s, m); });
    on(C::GetSubscriptions, [](SimulatedSystemProperties::State& s, const std::string& message) {
        if (!RequestObject(message)) return kBadJson;
        // One lock covers both lists, so the reply is a snapshot of a single moment.
        // Package-catalogue registrations are not part of it.
        std::lock_guard lock(s.mutex);
        Json result = Json::object();
        result["corvel_events"] = RegistrationsText(s.corvel, "corvelEventType", "corvelEventAction");
        result["power_events"] = RegistrationsText(s.power, "powerEventType", "eventAction");
        return ResultReply(result);
    });
}

void InstallFromProfile(const ServiceContext& context) {
    // Stricter than Install, which takes anything but an object as an empty profile: a wrong
    // section in a profile should stop the setup.
    if (!context.Data.is_object())
        throw std::invalid_argument("the profile's \"SystemPropertiesService\" is not an object");
    SimulatedSystemProperties::Install(context.Host, context.Data);
}

}  // namespace

std::shared_ptr<SimulatedSystemProperties> SimulatedSystemProperties::Install(Platform::NativeRpc::ServiceHost& host,
                                                                              const Json& data) {
    auto state = std::make_shared<State>();
    state->data = data.is_object() ? data : Json::object();
    // The profile gives only the starting value. The set command later changes this flag and not
    // the data.
    if (auto it = state->data.find("mcAfeeStubExecuted"); it != state->data.end() && it->is_boolean())
        state->stubExecuted = it->get<bool>();
    // The state is filled before the handlers are bound, because a request may arrive as soon as
    // they are.
    InstallHandlers(state, host);
    Services::InstalledOn<State>::Put(host, state);
    return std::make_shared<SimulatedSystemProperties>(state);
}

std::shared_ptr<SimulatedSystemProperties> SimulatedSystemProperties::Of(const Platform::NativeRpc::ServiceHost& host) {
    // Each call makes a new handle, but all handles for a host share one State, so what one sees
    // the others see.
    auto state = Services::InstalledOn<State>::Find(host);
    return state ? std::make_shared<SimulatedSystemProperties>(state) : nullptr;
}

std::vector<Registration> SimulatedSystemProperties::PowerRegistrations() const {
    // The list is copied under the lock, so the caller's vector is unaffected by later requests.
    // The other getters do the same.
    std::lock_guard lock(state_->mutex);
    return state_->power;
}
std::vector<Registration> SimulatedSystemProperties::CorvelRegistrations() const {
    std::lock_guard lock(state_->mutex);
    return state_->corvel;
}
std::vector<Registration> SimulatedSystemProperties::AppPackageRegistrations() const {
    std::lock_guard lock(state_->mutex);
    return state_->appPackage;
}
std::vector<SimulatedSystemProperties::LaunchRequest> SimulatedSystemProperties::LaunchRequests() const {
    std::lock_guard lock(state_->mutex);
    return state_->launches;
}
std::vector<SimulatedSystemProperties::LaunchRequest> SimulatedSystemProperties::WaitForLaunchRequests(
    std::size_t count) const {
    std::unique_lock lock(state_->mutex);
    // The condition is tested before sleeping and after each wake, so requests that arrived
    // earlier count and a spurious wake does no harm. The count is a total since Install: with one
    // launch already recorded, waiting for 2 returns after the next. There is no time limit.
    state_->launched.wait(lock, [&] { return state_->launches.size() >= count; });
    return state_->launches;
}

SimulatedSystemProperties::WakeUp SimulatedSystemProperties::SetupCompleted(std::string packageFamilyName) {
    WakeUp w;
    w.PackageFamilyName = std::move(packageFamilyName);
    w.AppServiceName = "Qx.Kaviro.MachineEventHandler";
    w.Message = Json::object();
    // JSON text inside a string, the same shape that WakeUpsFor gives a registered payload, so the
    // application can read both alike.
    w.Message["message"] = R"({"command":"oobe_completed"})";
    return w;
}

// Only computes the wake-ups; the caller delivers those it wants with DeliverWakeUp.
std::vector<SimulatedSystemProperties::WakeUp> SimulatedSystemProperties::PowerEventOccurred(
    std::uint32_t powerEvent) const {
    std::lock_guard lock(state_->mutex);
    return WakeUpsFor(state_->power, powerEvent);
}
std::vector<SimulatedSystemProperties::WakeUp> SimulatedSystemProperties::CorvelEventOccurred(
    std::uint32_t corvelEvent) const {
    std::lock_guard lock(state_->mutex);
    return WakeUpsFor(state_->corvel, corvelEvent);
}

// Does not wait for the wake-up's Delay; a caller that cares about it has to let the time pass
// first.
WakeUpDelivery DeliverWakeUp(const SimulatedSystemProperties::WakeUp& wakeUp,
                             const Platform::WinRT::BackgroundActivationHandler& activate) {
    using namespace Platform::WinRT;
    std::string running;
    try {
        // Without package identity this throws and the name stays empty, so a wake-up addressed to
        // a named package is refused below.
        running = Package::Current().Id().FamilyName();
    } catch (const NoPackageIdentityError&) {}
    if (wakeUp.PackageFamilyName != running) throw std::invalid_argument("the wake-up is addressed to another package");
    ValueSet message = ValueSet::FromJson(wakeUp.Message);
    auto activation = AppServiceActivation::Create(wakeUp.AppServiceName, "");
    // The activation runs before the message is sent, giving the application the chance to attach
    // its request handler first. An empty activate is skipped.
    activation.TaskInstance->Run([&](const std::shared_ptr<IBackgroundTaskInstance>& task) {
        if (activate) activate(task);
    });
    // Keeps the task instance and the caller's end of the connection alive after this function
    // returns, while the response may still be pending.
    WakeUpDelivery delivery{activation.TaskInstance, activation.CallerConnection, {}};
    delivery.Response = activation.CallerConnection->SendMessageAsync(std::move(message));
    return delivery;
}

// The name must match kModule, under which the handlers are bound, and the endpoint is the one
// clients of this module call.
VELMO_SIMULATED_SERVICE("SystemPropertiesService", Qx::Bridge::Client::RpcClient::SysInfoEndpoint, &InstallFromProfile);

}  // namespace Velmo::Tools
