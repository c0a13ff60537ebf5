#pragma once
// The result of every send of the app-service layer: the reply's status and its message as JSON text.
#include <string>

#include "platform/json/Json.h"
#include "platform/winrt/AppServiceConnection.h"

namespace QX::AppFramework::AppService {

struct AppServiceResponseModel {
    ::Velmo::Platform::WinRT::AppServiceResponseStatus Status =
        ::Velmo::Platform::WinRT::AppServiceResponseStatus::Success;
    std::string Payload;  // the reply message as JSON text; "null" when the reply had none

    // The record as the JavaScript side receives it: {"Status": number, "Payload": text}.
    ::Velmo::Platform::Json ToJson() const {
        ::Velmo::Platform::Json out = ::Velmo::Platform::Json::object();
        out["Status"] = static_cast<std::int32_t>(Status);
        out["Payload"] = Payload;
        return out;
    }
};

}  // namespace QX::AppFramework::AppService
