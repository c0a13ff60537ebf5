/*
 * Answers the application's registry and file requests in-process over an app-service connection,
 * with replies taken from the machine profile. Start copies the profile's section into the
 * connection's request handler, which hands each message to Reply; that prefers a test answer and
 * otherwise calls AnswerFromSection. Start, Stop and IsRunning share the one connection held by
 * State() and touch that pointer only under its mutex.
 */
#include "platform/winrt/FullTrustCompanion.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/core/Text.h"
#include "platform/json/MachineProfile.h"
#include "platform/winrt/AppServiceCatalog.h"
#include "platform/winrt/AppServiceConnection.h"

namespace Velmo::Platform::WinRT {

namespace {

struct Companion {
    std::mutex mutex;
    std::shared_ptr<AppServiceConnection> connection;
    FullTrustCompanion::Answer testAnswer;
};
Companion& State() {
    static Companion* companion = new Companion();  // never destroyed: requests may arrive during exit
    return *companion;
}

// The member of an object whose name equals `name` ignoring case; null when there is none.
const Json* MemberIgnoringCase(const Json& object, const std::string& name) {
    if (!object.is_object()) return nullptr;
    // If two keys differ only in case, the first in iteration order wins.
    for (const auto& [key, value] : object.items())
        if (Text::EqualsIgnoreCase(key, name)) return &value;
    return nullptr;
}

std::optional<ValueSet> Reply(const Json& section, const ValueSet& request) {
    FullTrustCompanion::Answer answer;
    {
        // The answer is copied and then called without the lock, so it may itself call
        // SetAnswerForTesting or Stop, which take the same non-recursive mutex.
        std::lock_guard lock(State().mutex);
        answer = State().testAnswer;
    }
    if (answer) return answer(request);
    return FullTrustCompanion::AnswerFromSection(section, request);
}

}  // namespace

// With {"registry": {"HKCU/App": {"Port": 5}}}, keyName "hkcu/app" and valueName "PORT" lead down
// to 5 and give {"result": 5}. A missing level at any step leaves value null and the reply empty.
ValueSet FullTrustCompanion::AnswerFromSection(const Json& section, const ValueSet& request) {
    const Json* value = nullptr;
    auto command = request.LookupText("command");
    if (command == "getRegistryValue") {
        auto key = request.LookupText("keyName");
        auto name = request.LookupText("valueName");
        if (key && name)
            if (const Json* registry = MemberIgnoringCase(section, "registry"))
                if (const Json* values = MemberIgnoringCase(*registry, *key))
                    value = MemberIgnoringCase(*values, *name);
    } else if (command == "readTextFile") {
        auto path = request.LookupText("path");
        if (path)
            if (const Json* files = MemberIgnoringCase(section, "files")) {
                value = MemberIgnoringCase(*files, *path);
                // A file's content must be text, while a registry value may also be a number or
                // boolean.
                if (value && !value->is_string()) value = nullptr;
            }
    }
    ValueSet reply;
    if (value && (value->is_string() || value->is_boolean() || value->is_number()))
        reply = ValueSet::FromJson(Json{{"result", *value}});
    return reply;
}

void FullTrustCompanion::Start() {
    // Held to the end, so of two concurrent starts the second finds the first one's connection
    // instead of opening another.
    std::lock_guard lock(State().mutex);
    if (State().connection && !State().connection->IsClosed()) return;
    Json section = Json::object();
    if (auto profile = ReadMachineProfile())
        if (const Json* companion = FindMember(*profile, "companion")) section = *companion;
    auto connection = AppServiceConnection::Create();
    connection->AppServiceName(AppServiceName);
    connection->PackageFamilyName(AppServiceCatalog::RunningPackageFamilyName());
    // The handler is added before Open, so a request that comes as soon as the channel is open
    // finds it. It owns a copy of the section, so later profile edits count only once a new
    // connection is started.
    connection->RequestReceived.Add(
        [section](const std::shared_ptr<AppServiceConnection>&, const AppServiceRequestReceivedEventArgs& args) {
            if (auto reply = Reply(section, args.Request().Message())) args.Request().SendResponse(*reply);
        });
    auto status = connection->Open();
    if (status != AppServiceConnectionStatus::Success)
        throw std::runtime_error("The full-trust companion cannot connect to its package: " + ToString(status) + ".");
    // Stored only after a successful open: a failed start leaves IsRunning false and a later Start
    // tries again.
    State().connection = std::move(connection);
}

void FullTrustCompanion::Stop() {
    std::shared_ptr<AppServiceConnection> connection;
    {
        std::lock_guard lock(State().mutex);
        // The move empties the shared pointer, so a second Stop does nothing, and Close runs
        // without the mutex that Reply needs.
        connection = std::move(State().connection);
    }
    if (connection) connection->Close();
}

bool FullTrustCompanion::IsRunning() {
    std::lock_guard lock(State().mutex);
    return State().connection && !State().connection->IsClosed();
}

void FullTrustCompanion::SetAnswerForTesting(Answer answer) {
    std::lock_guard lock(State().mutex);
    State().testAnswer = std::move(answer);
}

void FullTrustCompanion::ResetForTesting() {
    Stop();
    SetAnswerForTesting(nullptr);
}

}  // namespace Velmo::Platform::WinRT
