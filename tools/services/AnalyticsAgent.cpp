/*
 * Answers the text messages of a simulated analytics agent and remembers what it was sent, so that
 * tests can inspect it. Install builds a State from profile data and hands it to a host handler,
 * which passes each message to Answer. Answer splits the text, applies scripted replies and the
 * connection check, then runs Register, Collect or SetConsent or returns stored JSON. An
 * application has to connect before it registers classes, and register a class before a batch can
 * use it. The handler and the agent objects share one State, and its mutex is held for the whole
 * of an answer.
 */
#include "tools/services/AnalyticsAgent.h"

#include <array>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "bridge/RpcClient.h"
#include "platform/core/Clock.h"
#include "platform/etw/EventProvider.h"
#include "tools/ServiceSimulator.h"
#include "tools/services/ServiceSupport.h"

namespace Velmo::Tools {

namespace {

// Serves both as the module name the handler is registered under and as the name BadProfile is
// given for faulty data.
constexpr const char* kModule = "TA";
constexpr std::size_t kMaxRecords = 10000;  // a long-running simulator keeps only the latest

// The provider is allocated once and never deleted, so its destructor cannot run at process exit
// while a handler may still be tracing.
const Platform::Etw::EventProvider& Trace() {
    static auto* provider = new Platform::Etw::EventProvider(SimulatedAnalyticsAgent::TraceProvider,
                                                             "2b7c5e0d-9a41-4f6e-8c3b-71d2e5a9f046");
    return *provider;
}

// Used when the profile has no "consent". Its "managed" is false, so SET_CONSENT works by default,
// and its "privacy_documents" also become the default answer to GET_PRIVACY_DOCUMENTS.
Json DefaultConsent() {
    return Platform::ParseJson(R"({"device_serial_number":"5CG0000000","timestamp":"20240105T093000Z",
        "country_code":"US","process_data":true,"managed":false,"tenant":"","consent_source":"Kaviro",
        "privacy_documents":{"privacyurl":"https://www.example.com/privacy",
            "warrantyurl":"https://www.example.com/warranty","telemetryurl":"https://www.example.com/telemetry"},
        "processing_permissions":{"marketing":"Unknown","product_enhancement":"Unknown","support":"Unknown"}})");
}

// The type of one registered field.
struct Field {
    bool nullable = false;
    std::string type;  // "integer", ..., or "varchar"
    // Set only for varchar, where it is the longest text allowed; it stays 0 for the named types
    // and Fits does not read it for them.
    std::size_t length = 0;
};
using DataClass = std::map<std::string, Field>;  // by field id

// One answer to the caller. Protocol errors are ordinary text with status 0; a scripted status
// carries no text at all.
struct Reply {
    std::int32_t status = 0;
    std::optional<std::string> text;
};

// The closing quote with no opening one is part of the reply format, and the tests compare it
// literally.
Reply Error(std::string_view name) { return {0, fmt::format("ErrorCode : {}\"", name)}; }

// A member that is text; null otherwise (read without ever adding a member).
const std::string* Text(const Json& object, const char* name) {
    const Json* member = Platform::FindMember(object, name);
    return member && member->is_string() ? &member->get_ref<const std::string&>() : nullptr;
}

// N of the first "varchar(N)" in a type, if there is one.
std::optional<std::size_t> VarcharLength(std::string_view type) {
    constexpr std::string_view open = "varchar(";
    for (auto at = type.find(open); at != std::string_view::npos; at = type.find(open, at + 1)) {
        std::string_view rest = type.substr(at + open.size());
        auto end = rest.find_first_not_of("0123456789");
        // Skips a match with no digits, with no character after the digits, or with something
        // other than ")" there. At most nine digits pass, so the largest value is 999999999 and
        // stoul cannot overflow. "varchar(3)" gives end = 1 and the result 3.
        if (end == 0 || end == std::string_view::npos || rest[end] != ')' || end > 9) continue;
        return std::stoul(std::string(rest.substr(0, end)));
    }
    return std::nullopt;
}

// Reads one entry of a registration's "fields". The four members must all be text, so "nullable"
// is the word "true" or "false" and not a JSON boolean. The loop over the names is what makes the
// later dereferences of Text valid.
std::optional<Field> FieldOf(const Json& field) {
    if (!field.is_object()) return std::nullopt;
    for (const char* member : {"id", "name", "nullable", "type"})
        if (!Text(field, member)) return std::nullopt;
    const std::string& nullable = *Text(field, "nullable");
    if (nullable != "true" && nullable != "false") return std::nullopt;
    Field f;
    f.nullable = nullable == "true";
    const std::string& type = *Text(field, "type");
    // Fits needs a branch for each name here except "datetime", which is its fallthrough; a name
    // added only here would be checked as a date.
    static const std::set<std::string> kNamed{"integer", "long", "double", "datetime", "uint32", "uint64"};
    if (kNamed.count(type)) {
        f.type = type;
    } else if (auto n = VarcharLength(type)) {
        f.type = "varchar";
        f.length = *n;
    } else {
        return std::nullopt;
    }
    return f;
}

// A registration's id and fields; nothing when it is not one.
std::optional<std::pair<std::string, DataClass>> RegistrationOf(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    for (const char* member : {"name", "id", "version"})
        if (!Text(json, member)) return std::nullopt;
    // The loop above has shown that "id" is text, so the pointer is not null. The name and version
    // only have to be text.
    const std::string& id = *Text(json, "id");
    const Json* list = Platform::FindMember(json, "fields");
    if (id.empty() || !list || !list->is_array()) return std::nullopt;
    DataClass fields;
    for (const auto& field : *list) {
        auto f = FieldOf(field);
        if (!f) return std::nullopt;
        const std::string& fieldId = *Text(field, "id");
        // "V" and "DT" are refused as field ids because Collect skips them in records and would
        // never check them against a field. A failed emplace means that the id occurs twice. One
        // bad field refuses the whole registration.
        if (fieldId.empty() || fieldId == "V" || fieldId == "DT" || !fields.emplace(fieldId, *f).second)
            return std::nullopt;
    }
    return std::pair{id, std::move(fields)};
}

bool Digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// yyyyMMddTHHmmss with a real date and time.
bool IsDateTime(const Json& value) {
    if (!value.is_string()) return false;
    const std::string& t = value.get_ref<const std::string&>();
    // Fifteen characters: eight digits, "T" at index 8, six digits. Checking this first means that
    // stoi below sees only digits and cannot throw.
    if (t.size() != 15 || t[8] != 'T' || !Digits(std::string_view(t).substr(0, 8)) ||
        !Digits(std::string_view(t).substr(9)))
        return false;
    std::chrono::year_month_day date{std::chrono::year(std::stoi(t.substr(0, 4))),
                                     std::chrono::month(static_cast<unsigned>(std::stoi(t.substr(4, 2)))),
                                     std::chrono::day(static_cast<unsigned>(std::stoi(t.substr(6, 2))))};
    // ok() refuses dates that the calendar lacks: "20241305T093001" has month 13 and fails, as
    // would February 30. Seconds stop at 59, so a leap second is refused.
    return date.ok() && std::stoi(t.substr(9, 2)) < 24 && std::stoi(t.substr(11, 2)) < 60 &&
           std::stoi(t.substr(13, 2)) < 60;
}

// Tells whether a value suits its registered type. The integer types differ only in the C++ type
// they are read into, and a varchar is measured in UTF-16 units rather than bytes, so non-ASCII
// text is not charged for its UTF-8 length.
bool Fits(const Field& field, const Json& value) {
    if (field.type == "varchar")
        return value.is_string() && Platform::Utf16Length(value.get_ref<const std::string&>()) <= field.length;
    if (field.type == "integer") return Platform::ReadInteger<std::int32_t>(value).has_value();
    if (field.type == "long") return Platform::ReadInteger<std::int64_t>(value).has_value();
    if (field.type == "uint32") return Platform::ReadInteger<std::uint32_t>(value).has_value();
    if (field.type == "uint64") return Platform::ReadInteger<std::uint64_t>(value).has_value();
    if (field.type == "double") return value.is_number();
    return IsDateTime(value);  // datetime
}

// The error name of a record's "DT", if it has one.
std::optional<std::string_view> DateTimeError(const Json& record) {
    const Json* dt = Platform::FindMember(record, "DT");
    if (!dt) return "DateTimeFieldIsRequired";
    if (!IsDateTime(*dt)) return "InvalidDatetimeFormat";
    return std::nullopt;
}

// The comparison is case-sensitive: "accepted" is refused.
bool IsPermissionWord(const Json& value) {
    return value.is_string() && (value == "Accepted" || value == "Rejected" || value == "Unknown");
}

// Appends a record and drops the oldest one once the list is full, so the lists stay in order of
// arrival and never exceed kMaxRecords.
template <class T>
void Keep(std::deque<T>& records, T record) {
    if (records.size() == kMaxRecords) records.pop_front();
    records.push_back(std::move(record));
}

}  // namespace

// All that the agent knows. Answer takes the mutex and calls the other three methods with it held;
// they must not lock it again, since std::mutex is not recursive.
struct SimulatedAnalyticsAgent::State {
    mutable std::mutex mutex;
    // Like "replies", filled by Install before the handler exists and only read afterwards.
    std::set<std::string> allowed;
    Json consent;
    Json documents;
    std::map<std::string, Reply> replies;  // by marker name
    // Holds application names, not RPC sessions, so an application stays connected here for the
    // life of the State.
    std::set<std::string> connected;
    std::map<std::string, std::map<std::string, DataClass>> classes;  // application -> id -> fields
    std::deque<std::string> messages;
    std::deque<Registration> registrations;
    std::deque<Batch> batches;

    Reply Answer(const std::string& message);
    Reply Register(const std::string& app, const std::string& body);
    Reply Collect(const std::string& app, const std::string& body);
    Reply SetConsent(const std::string& body);
};

// Checks the whole registration before it stores anything, so a refused one leaves earlier classes
// as they were.
Reply SimulatedAnalyticsAgent::State::Register(const std::string& app, const std::string& body) {
    auto json = Platform::TryParseJson(body);
    if (!json) return Error("MalformedJson");
    auto registration = RegistrationOf(*json);
    if (!registration) return Error("InvalidDataclassRegistration");
    // Registering an id again replaces its fields as a whole; the old and new fields are not
    // merged.
    classes[app][registration->first] = std::move(registration->second);
    Keep(registrations, Registration{app, *json});
    if (Trace().IsEnabled())
        Trace().Write(1, Platform::Etw::Level::Informational, "Registration",
                      Json{{"application", app}, {"dataclass", *json}});
    return {0, app + "::ACK::"};
}

// Checks a batch from the outside in and returns the first error found. Nothing is kept or traced
// until the whole batch has passed, so one bad record refuses all of it. Empty "events" or "data"
// lists have nothing to check and succeed.
Reply SimulatedAnalyticsAgent::State::Collect(const std::string& app, const std::string& body) {
    auto json = Platform::TryParseJson(body);
    if (!json) return Error("MalformedJson");
    const Json* events = Platform::FindMember(*json, "events");
    if (!events || !events->is_array()) return Error("MalformedDataclass");
    // An application without registrations gets an empty map here, so its first record ends in
    // UnregisteredDataclass.
    const auto& known = classes[app];
    for (const auto& batch : *events) {
        const Json* session = Platform::FindMember(batch, "appsession");
        const Json* data = Platform::FindMember(batch, "data");
        if (!session || !session->is_object() || !data || !data->is_array()) return Error("MalformedDataclass");
        if (auto error = DateTimeError(*session)) return Error(*error);
        for (const auto& item : *data) {
            // Each item is an object with exactly one member, whose key is the class id and whose
            // value is the record, as in {"1.1":{...}}.
            if (!item.is_object() || item.size() != 1) return Error("MalformedDataclass");
            auto entry = item.begin();
            auto cls = known.find(entry.key());
            if (cls == known.end()) return Error("UnregisteredDataclass");
            const Json& record = entry.value();
            if (!record.is_object()) return Error("MalformedDataclass");
            if (auto error = DateTimeError(record)) return Error(*error);
            // The first pass refuses members that the class does not know or whose value does not
            // fit; the second finds required fields that are absent. Both are needed, as neither
            // sees the other's case.
            for (const auto& [key, value] : record.items()) {
                if (key == "V" || key == "DT") continue;
                auto field = cls->second.find(key);
                if (field == cls->second.end() || !Fits(field->second, value))
                    return Error("DataclassNotFollowRegisteredFormat");
            }
            for (const auto& [id, field] : cls->second)
                if (!field.nullable && !record.contains(id)) return Error("DataclassNotFollowRegisteredFormat");
        }
    }
    Keep(batches, Batch{app, *json});
    if (Trace().IsEnabled())
        Trace().Write(2, Platform::Etw::Level::Informational, "Batch", Json{{"application", app}, {"events", *json}});
    return {0, "::SUCCESS::"};
}

Reply SimulatedAnalyticsAgent::State::SetConsent(const std::string& body) {
    auto json = Platform::TryParseJson(body);
    if (!json || !json->is_object()) return Error("MalformedJson");
    // Collected apart from the record, so that a missing or wrong word in the body leaves the
    // stored consent unchanged. Only these three members are taken over; others in the body are
    // ignored.
    Json permissions = Json::object();
    for (const char* word : {"marketing", "product_enhancement", "support"}) {
        const Json* value = Platform::FindMember(*json, word);
        if (!value || !IsPermissionWord(*value)) return Error("MalformedJson");
        permissions[word] = *value;
    }
    // Checked after the body, so a malformed body gives MalformedJson even on a managed device. A
    // record without "managed" counts as unmanaged.
    const Json* managed = Platform::FindMember(consent, "managed");
    if (managed && *managed == true) return Error("UnableToSetConsentForManagedDevice");
    consent["processing_permissions"] = std::move(permissions);
    // The time comes from the platform clock, which a test can set, and is written in UTC to match
    // the "Z" in the format.
    std::time_t now = std::chrono::system_clock::to_time_t(Platform::Clock::Current().WallNow());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    consent["timestamp"] = stamp;
    return {0, "::SUCCESS::"};
}

Reply SimulatedAnalyticsAgent::State::Answer(const std::string& message) {
    std::lock_guard lock(mutex);
    // Kept before any check, so Messages also shows malformed and refused messages.
    Keep(messages, message);
    auto at = message.find("::");
    if (at == std::string::npos) return Error("MalformedOrUnknownMessage");
    std::string app = message.substr(0, at);
    auto end = message.find("::", at + 2);
    if (end == std::string::npos) return Error("MalformedOrUnknownMessage");
    // For "Kaviro::CONNECT_APP::", at is 6 and end is 19, so the marker is the 11 characters from
    // index 8 and the body is empty. The body is all that follows the second "::" and may contain
    // further colons.
    std::string marker = message.substr(at + 2, end - at - 2);
    std::string body = message.substr(end + 2);
    static const std::set<std::string> kMarkers{"CONNECT_APP", "REGISTER_DATACLASS", "COLLECT_DATACLASS",
                                                "GET_CONSENT", "SET_CONSENT",        "GET_PRIVACY_DOCUMENTS"};
    if (!kMarkers.count(marker)) return Error("MalformedOrUnknownMessage");
    // A scripted reply comes before the authorization and connection checks and has no side
    // effects: a scripted CONNECT_APP does not connect the application. Unknown markers were
    // refused above, so scripting one has no effect.
    if (auto reply = replies.find(marker); reply != replies.end()) return reply->second;

    if (marker == "CONNECT_APP") {
        if (!allowed.count(app)) return Error("ApplicationIsNotAuthorizedToConnect");
        connected.insert(app);
        return {0, app + "::ACK::"};
    }
    if (!connected.count(app)) return Error("ApplicationIsNotConnected");
    if (marker == "REGISTER_DATACLASS") return Register(app, body);
    if (marker == "COLLECT_DATACLASS") return Collect(app, body);
    if (marker == "GET_CONSENT") return {0, app + "::CONSENT_RECORD::" + consent.dump()};
    if (marker == "SET_CONSENT") return SetConsent(body);
    // Only GET_PRIVACY_DOCUMENTS is left here, because kMarkers has let no other marker through. A
    // marker added there needs its own branch above this line.
    return {0, app + "::PRIVACY_DOCUMENTS::" + documents.dump()};
}

std::shared_ptr<SimulatedAnalyticsAgent> SimulatedAnalyticsAgent::Install(Platform::NativeRpc::ServiceHost& host,
                                                                          const Json& data) {
    using Services::BadProfile;
    if (!data.is_object()) BadProfile(kModule, "is not an object");
    auto state = std::make_shared<State>();
    state->allowed = {"Kaviro", "QX Privacy Settings", "QX OOBE"};
    if (auto it = data.find("allowedApplications"); it != data.end()) {
        if (!it->is_array()) BadProfile(kModule, "\"allowedApplications\" is not a list of names");
        // A given list replaces the three default names instead of adding to them, so an empty
        // list lets no application connect.
        state->allowed.clear();
        for (const auto& name : *it) {
            if (!name.is_string()) BadProfile(kModule, "\"allowedApplications\" is not a list of names");
            state->allowed.insert(name.get<std::string>());
        }
    }
    state->consent = data.value("consent", DefaultConsent());
    if (!state->consent.is_object()) BadProfile(kModule, "\"consent\" is not an object");
    // Without "documents" the consent record's own documents are copied once. Later changes to the
    // consent record do not reach this copy. The object check above has to come first, because
    // value() throws on other types.
    state->documents = data.value("documents", state->consent.value("privacy_documents", Json::object()));
    if (!state->documents.is_object()) BadProfile(kModule, "\"documents\" is not an object");
    if (auto it = data.find("replies"); it != data.end()) {
        if (!it->is_object()) BadProfile(kModule, "\"replies\" is not an object");
        for (const auto& [marker, reply] : it->items()) {
            if (auto status = ProfileStatus(reply))
                state->replies[marker] = Reply{*status, std::nullopt};
            else if (reply.is_string())
                state->replies[marker] = Reply{0, reply.get<std::string>()};
            else
                BadProfile(kModule, "\"replies\" holds a reply that is neither a text nor a status");
        }
    }
    // The handler owns a share of the state, so the agent keeps answering after the object
    // returned by Install is gone.
    host.On(kModule, 0, [state](const std::string& message, const NativeRpc::ProgressSink&) {
        Reply reply = state->Answer(message);
        return NativeRpc::ServiceReply{reply.status, reply.text};
    });
    Services::InstalledOn<State>::Put(host, state);
    return std::make_shared<SimulatedAnalyticsAgent>(state);
}

// Makes a new object at each call, but it shares the installed state, so each one sees the same
// messages and consent.
std::shared_ptr<SimulatedAnalyticsAgent> SimulatedAnalyticsAgent::Of(const Platform::NativeRpc::ServiceHost& host) {
    auto state = Services::InstalledOn<State>::Find(host);
    return state ? std::make_shared<SimulatedAnalyticsAgent>(state) : nullptr;
}

// This and the readers below copy under the lock, so the result does not change while further
// messages arrive.
std::vector<std::string> SimulatedAnalyticsAgent::Messages() const {
    std::lock_guard lock(state_->mutex);
    return {state_->messages.begin(), state_->messages.end()};
}

std::vector<SimulatedAnalyticsAgent::Registration> SimulatedAnalyticsAgent::Registrations() const {
    std::lock_guard lock(state_->mutex);
    return {state_->registrations.begin(), state_->registrations.end()};
}

std::vector<SimulatedAnalyticsAgent::Batch> SimulatedAnalyticsAgent::Batches() const {
    std::lock_guard lock(state_->mutex);
    return {state_->batches.begin(), state_->batches.end()};
}

Json SimulatedAnalyticsAgent::ConsentRecord() const {
    std::lock_guard lock(state_->mutex);
    return state_->consent;
}

// Replaces the whole record without the permission and managed checks of SET_CONSENT, which lets a
// test turn "managed" on or off.
void SimulatedAnalyticsAgent::SetConsentRecord(Json record) {
    std::lock_guard lock(state_->mutex);
    state_->consent = std::move(record);
}

namespace {
// The returned agent can be dropped, since the state lives on in the handler and is found again
// through Of.
void InstallFromProfile(const ServiceContext& context) { SimulatedAnalyticsAgent::Install(context.Host, context.Data); }
}  // namespace

VELMO_SIMULATED_SERVICE(kModule, Qx::Bridge::Client::RpcClient::AnalyticsEndpoint, &InstallFromProfile);

}  // namespace Velmo::Tools
