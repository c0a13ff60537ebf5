/*
 * Keeps the background access status, the answer for later requests and a request counter in one
 * process-wide state guarded by one mutex. A request copies the answer into the status, so
 * changing the answer has no effect on the status until the next request.
 */
#include "platform/winrt/BackgroundExecutionManager.h"

#include <mutex>

namespace Velmo::Platform::WinRT {

namespace {
struct AccessState {
    std::mutex mutex;
    BackgroundAccessStatus status = BackgroundAccessStatus::Unspecified;
    BackgroundAccessStatus answer = BackgroundAccessStatus::AllowedSubjectToSystemPolicy;
    int requests = 0;
};
AccessState& State() {
    static AccessState* s = new AccessState();
    return *s;
}
}  // namespace

// Unspecified is not a denial: before a request, or after RemoveAccess, this returns false.
bool IsDenied(BackgroundAccessStatus status) {
    return status == BackgroundAccessStatus::Denied || status == BackgroundAccessStatus::DeniedBySystemPolicy ||
           status == BackgroundAccessStatus::DeniedByUser;
}

BackgroundAccessStatus BackgroundExecutionManager::GetAccessStatus() {
    std::lock_guard lock(State().mutex);
    return State().status;
}

BackgroundAccessStatus BackgroundExecutionManager::RequestAccess() {
    std::lock_guard lock(State().mutex);
    // Counts every request, whatever the answer. Two calls with the answer set to DeniedByUser
    // leave the count at 2 and the status at DeniedByUser.
    ++State().requests;
    State().status = State().answer;
    return State().status;
}

std::future<BackgroundAccessStatus> BackgroundExecutionManager::RequestAccessAsync() {
    // The answer is known at once (there is no prompt), so the request is made before returning.
    std::promise<BackgroundAccessStatus> answer;
    // RequestAccess takes the mutex itself, so it must not be held here. The returned future is
    // already ready and keeps its value after the local promise is gone.
    answer.set_value(RequestAccess());
    return answer.get_future();
}

void BackgroundExecutionManager::RemoveAccess() {
    std::lock_guard lock(State().mutex);
    // The answer and the count stay, so the next request can grant access again.
    State().status = BackgroundAccessStatus::Unspecified;
}

void BackgroundExecutionManager::SetAccessStatusForTesting(BackgroundAccessStatus status) {
    std::lock_guard lock(State().mutex);
    State().status = status;
}

void BackgroundExecutionManager::SetRequestAnswerForTesting(BackgroundAccessStatus answer) {
    std::lock_guard lock(State().mutex);
    State().answer = answer;
}

int BackgroundExecutionManager::RequestCountForTesting() {
    std::lock_guard lock(State().mutex);
    return State().requests;
}

void BackgroundExecutionManager::ResetForTesting() {
    std::lock_guard lock(State().mutex);
    State().status = BackgroundAccessStatus::Unspecified;
    State().answer = BackgroundAccessStatus::AllowedSubjectToSystemPolicy;
    State().requests = 0;
}

}  // namespace Velmo::Platform::WinRT
