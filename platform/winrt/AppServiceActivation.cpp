/*
 * Plays one app-service call from another package through to its answer: it links two connection
 * ends, gives the service's end to the application inside a background task, then sends the
 * message from the caller's end.
 */
#include "platform/winrt/AppServiceActivation.h"

#include <stdexcept>

#include "platform/json/Json.h"
#include "platform/winrt/AppServiceCatalog.h"

namespace Velmo::Platform::WinRT {

AppServiceActivation AppServiceActivation::Create(const std::string& appServiceName,
                                                  const std::string& callerPackageFamilyName) {
    auto [caller, service] =
        AppServiceConnection::CreatePair(appServiceName, AppServiceCatalog::RunningPackageFamilyName());
    auto details = std::make_shared<AppServiceTriggerDetails>(appServiceName, callerPackageFamilyName, service);
    // The two ends refer to each other weakly, so the service's end lives on only through the
    // trigger details or whoever else keeps it.
    return AppServiceActivation{caller, BackgroundTaskInstance::Create(nullptr, details)};
}

std::string DeliverAppServiceRequest(const std::string& appServiceName, const std::string& callerPackageFamilyName,
                                     const std::string& messageJson, const BackgroundActivationHandler& activate) {
    auto parsed = TryParseJson(messageJson);
    if (!parsed) throw std::invalid_argument("The message is not valid JSON.");
    ValueSet message = ValueSet::FromJson(*parsed);

    auto activation = AppServiceActivation::Create(appServiceName, callerPackageFamilyName);
    // The application has to subscribe during this activation, because the request is sent right
    // after it. With no subscriber the answer is Success with a null Message.
    activation.TaskInstance->Run([&](const std::shared_ptr<IBackgroundTaskInstance>& task) {
        if (activate) activate(task);
    });
    AppServiceResponse response = activation.CallerConnection->SendMessage(message);
    activation.CallerConnection->Close();

    Json line = Json::object();
    line["Status"] = ToString(response.Status());
    line["Message"] = response.Message() ? response.Message()->ToJson() : Json(nullptr);
    return DumpJs(line);
}

}  // namespace Velmo::Platform::WinRT
