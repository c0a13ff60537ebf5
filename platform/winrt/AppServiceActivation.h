#pragma once
// How the platform wakes this package through one of its app services: another package opens a
// connection, the platform starts a background task whose trigger details carry the service's end of it,
// and hands the task instance to the application's background activation.
#include <functional>
#include <memory>
#include <string>

#include "platform/winrt/AppServiceConnection.h"
#include "platform/winrt/AppServiceTriggerDetails.h"
#include "platform/winrt/BackgroundTaskInstance.h"

namespace Velmo::Platform::WinRT {

struct AppServiceActivation {
    std::shared_ptr<AppServiceConnection> CallerConnection;  // the caller's end, open
    std::shared_ptr<BackgroundTaskInstance> TaskInstance;    // its trigger details: AppServiceTriggerDetails

    // The package `callerPackageFamilyName` connects to `appServiceName` of the running package. Both ends
    // carry the service's name and the running package's family name.
    static AppServiceActivation Create(const std::string& appServiceName, const std::string& callerPackageFamilyName);
};

// The application's background activation (OnBackgroundActivated with this task instance).
using BackgroundActivationHandler = std::function<void(const std::shared_ptr<IBackgroundTaskInstance>&)>;

// One background activation as the platform delivers it: builds the activation, runs `activate` with its
// task instance, sends `messageJson` (a JSON object of texts, booleans and numbers) as the caller's request,
// waits for the answer and closes the caller's end. Returns the answer as one JSON line:
//   {"Status":"Success","Message":{"response":"thanks"}}     ("Message" is null when there was no reply).
// A message that is not such an object is refused with std::invalid_argument before anything is activated.
std::string DeliverAppServiceRequest(const std::string& appServiceName, const std::string& callerPackageFamilyName,
                                     const std::string& messageJson, const BackgroundActivationHandler& activate);

}  // namespace Velmo::Platform::WinRT
