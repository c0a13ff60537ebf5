#pragma once
// BIOS event listening over the WMI service: a registration command (4) that runs, pushing each BIOS
// event to its progress callback as text, until the registration is removed (command 8).
//
// WMIHelper::StartBiosEventListeningAsync<T>(callback, filterEvent) opens on the calling thread (a failed
// open fails the future with "Unable to connect to Server" and the open's status, logged at Error), runs
// the command on the pool and completes when the service ends it: with its "result" as T, or with an
// HsaClientException carrying a non-zero status and its table text (logged at Warning). The callback runs
// on the client's thread while the command runs, once per event text.
#include <cstdint>
#include <future>

#include "bridge/RpcClient.h"
#include "bridge/ServiceSdk.h"
#include "bridge/sdks/wmi/WMIJsonObjects.h"
#include "bridge/sdks/wmi/WMIService.h"

namespace Qx::Bridge::Client::SDKs::WMISDK {

template <class T>
struct StartBiosEventListeningCommand {
    static constexpr ProgressCommand<WMIListeningService, T, JsonObjects::FilterBiosEventRequest> Row{
        Enums::WMIServiceCommands::RegisterBiosWmiEventNotification};

    std::future<T> operator()(RpcProgressCallback callback, std::int32_t filterEvent = 0) const {
        return Row(std::move(callback), filterEvent);
    }
    T Run(RpcProgressCallback callback, std::int32_t filterEvent = 0) const {
        return Row.Run(std::move(callback), filterEvent);
    }
};

}  // namespace Qx::Bridge::Client::SDKs::WMISDK
