/*
 * Answers sign-ins from a script instead of a window. AuthenticateAsync records the call and takes
 * at most one queued test result under the lock, then leaves the rest to a thread pool job. That
 * job uses the queued result if there is one, otherwise the rules of the machine profile, and
 * reports through the completion callback. The queue and the call record are shared by the whole
 * process, so tests clear them with ResetForTesting.
 */
#include "platform/winrt/WebAuthenticationBroker.h"

#include <nettle/sha2.h>

#include <deque>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "platform/core/ThreadPool.h"
#include "platform/json/MachineProfile.h"
#include "platform/winrt/Package.h"

namespace Velmo::Platform::WinRT {
namespace {

// A default-constructed release has no shared state; valid() is then false and the sign-in does
// not wait.
struct Queued {
    WebAuthenticationResult result;
    std::shared_future<void> release;
};

// The mutex guards both deques; it is not held while a sign-in waits or completes.
struct State {
    std::mutex mutex;
    std::deque<Queued> queued;
    std::deque<WebAuthenticationCall> calls;  // the latest ones
};

State& Shared() {
    static State* state = new State();  // never destroyed: sign-ins may complete during exit
    return *state;
}

// The 257th recorded call pushes out the oldest, which bounds the memory of a long run.
constexpr std::size_t MaxRecordedCalls = 256;

std::runtime_error BadRules(const std::string& what) {
    return std::runtime_error("The machine profile's \"webAuthentication\" rules are malformed: " + what + ".");
}

WebAuthenticationStatus StatusOf(const std::string& text) {
    if (text == "Success") return WebAuthenticationStatus::Success;
    if (text == "UserCancel") return WebAuthenticationStatus::UserCancel;
    if (text == "ErrorHttp") return WebAuthenticationStatus::ErrorHttp;
    throw BadRules("a \"status\" is not Success, UserCancel or ErrorHttp");
}

}  // namespace

// The first matching rule's answer; a user cancel when none matches.
WebAuthenticationResult WebAuthenticationBroker::ResultOfProfile(const Json& profile, std::string_view request) {
    // A default result already has the status UserCancel, so both early and late returns of it
    // mean a cancel.
    WebAuthenticationResult cancelled;
    const Json* rules = FindMember(profile, "webAuthentication");
    if (!rules) return cancelled;
    if (!rules->is_array()) throw BadRules("they are not a list");
    // Rules are checked only as they are reached: a malformed one before the match throws, one
    // after it is not looked at. Order matters too, since a short prefix placed first hides a
    // longer one behind it.
    for (const Json& rule : *rules) {
        const Json* prefix = FindMember(rule, "requestPrefix");
        if (!prefix || !prefix->is_string()) throw BadRules("a rule has no \"requestPrefix\" text");
        if (!request.starts_with(prefix->get_ref<const std::string&>())) continue;
        WebAuthenticationResult result;
        const Json* status = FindMember(rule, "status");
        if (status && !status->is_string()) throw BadRules("a \"status\" is not a text");
        // A matching rule without a status still ends the search, as a cancel, but can carry data
        // and an error detail.
        result.ResponseStatus = status ? StatusOf(status->get<std::string>()) : WebAuthenticationStatus::UserCancel;
        // An explicit null counts as no data, the same as leaving the member out.
        if (const Json* data = FindMember(rule, "responseData"); data && !data->is_null()) {
            if (!data->is_string()) throw BadRules("a \"responseData\" is not a text");
            result.ResponseData = data->get<std::string>();
        }
        if (const Json* detail = FindMember(rule, "errorDetail")) {
            auto value = ReadInteger<std::uint32_t>(*detail);
            if (!value) throw BadRules("an \"errorDetail\" is not an unsigned 32-bit number");
            result.ResponseErrorDetail = *value;
        }
        return result;
    }
    return cancelled;
}

// The address depends only on the package family name, so the same package gets the same one each
// time.
Uri WebAuthenticationBroker::GetCurrentApplicationCallbackUri() {
    const std::string family = Package::Current().Id().FamilyName();
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_ctx sha;
    sha256_init(&sha);
    sha256_update(&sha, family.size(), reinterpret_cast<const std::uint8_t*>(family.data()));
    sha256_digest(&sha, sizeof digest, digest);
    std::string text = "ms-app://s-1-15-2-";
    for (std::size_t i = 0; i < 7; ++i) {
        // Four digest bytes form one number, highest byte first: 0, 0, 1, 2 give 258. Seven
        // numbers use 28 of the 32 bytes.
        const std::uint32_t n = static_cast<std::uint32_t>(digest[4 * i]) << 24 |
                                static_cast<std::uint32_t>(digest[4 * i + 1]) << 16 |
                                static_cast<std::uint32_t>(digest[4 * i + 2]) << 8 | digest[4 * i + 3];
        text += fmt::format("{}{}", i ? "-" : "", n);
    }
    return Uri(std::move(text));
}

void WebAuthenticationBroker::AuthenticateAsync(WebAuthenticationOptions options, const Uri& requestUri,
                                                const Uri& callbackUri, Completion completed) {
    std::optional<Queued> queued;
    {
        auto& s = Shared();
        std::lock_guard lock(s.mutex);
        s.calls.push_back({options, requestUri.AbsoluteUri(), callbackUri.AbsoluteUri()});
        if (s.calls.size() > MaxRecordedCalls) s.calls.pop_front();
        // Taken here and not in the job, so queued results match the order of the calls even if
        // pool threads run the jobs in another order.
        if (!s.queued.empty()) {
            queued = std::move(s.queued.front());
            s.queued.pop_front();
        }
    }
    // The job owns copies of what it needs, because the caller's Uri may be gone when it runs.
    ThreadPool::Default().Submit(
        [queued = std::move(queued), request = requestUri.AbsoluteUri(), completed = std::move(completed)] {
            WebAuthenticationResult result;
            try {
                if (queued) {
                    // This blocks a pool thread until the test makes the future ready.
                    if (queued->release.valid()) queued->release.wait();
                    result = queued->result;
                } else if (auto profile = ReadMachineProfile()) {
                    // Without a profile the result keeps its default, a user cancel.
                    result = ResultOfProfile(*profile, request);
                }
            } catch (...) {
                completed(std::current_exception(), WebAuthenticationResult{});
                return;
            }
            // Outside the try block, so an exception thrown by the callback cannot cause a second
            // call to it.
            completed(nullptr, result);
        });
}

void WebAuthenticationBroker::QueueResultForTesting(WebAuthenticationResult result, std::shared_future<void> release) {
    auto& s = Shared();
    std::lock_guard lock(s.mutex);
    s.queued.push_back({std::move(result), std::move(release)});
}

std::vector<WebAuthenticationCall> WebAuthenticationBroker::CallsForTesting() {
    auto& s = Shared();
    std::lock_guard lock(s.mutex);
    return {s.calls.begin(), s.calls.end()};
}

void WebAuthenticationBroker::ResetForTesting() {
    auto& s = Shared();
    std::lock_guard lock(s.mutex);
    // A sign-in that already took its queued result is not affected and still completes with it.
    s.queued.clear();
    s.calls.clear();
}

}  // namespace Velmo::Platform::WinRT
