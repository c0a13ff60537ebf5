#pragma once
// Whether the application may run background tasks. Until access is requested the status is Unspecified;
// a request answers with the test control's answer (AllowedSubjectToSystemPolicy unless set) and the
// status is that answer from then on. Removing the access makes it Unspecified again, for the status and
// for registrations alike, until the next request.
#include <cstdint>
#include <future>

namespace Velmo::Platform::WinRT {

enum class BackgroundAccessStatus : std::int32_t {
    Unspecified = 0,
    AllowedWithAlwaysOnRealTimeConnectivity = 1,
    AllowedMayUseActiveRealTimeConnectivity = 2,
    Denied = 3,
    AlwaysAllowed = 4,
    AllowedSubjectToSystemPolicy = 5,
    DeniedBySystemPolicy = 6,
    DeniedByUser = 7,
};

// True for the statuses under which the platform refuses registrations.
bool IsDenied(BackgroundAccessStatus status);

class BackgroundExecutionManager {
public:
    static BackgroundAccessStatus GetAccessStatus();
    static BackgroundAccessStatus RequestAccess();
    static std::future<BackgroundAccessStatus> RequestAccessAsync();
    // Gives up the application's background-execution access.
    static void RemoveAccess();

    // Test controls: the current status, the answer of later requests, the number of requests so far.
    static void SetAccessStatusForTesting(BackgroundAccessStatus status);
    static void SetRequestAnswerForTesting(BackgroundAccessStatus answer);
    static int RequestCountForTesting();
    static void ResetForTesting();
};

}  // namespace Velmo::Platform::WinRT
