#include "framework/camerainfo/CameraInfoModule.h"

#include <cstdint>
#include <stdexcept>

#include "platform/winrt/MediaCapture.h"

namespace QX::AppFramework::CameraInfo {

std::optional<WinRT::DeviceInformation> CameraInfoHelper::FindCameraDeviceByPanel(WinRT::Panel desiredPanel) {
    auto devices = WinRT::DeviceInformation::FindAll(WinRT::DeviceClass::VideoCapture);
    for (const auto& d : devices)
        if (d.EnclosureLocation() && d.EnclosureLocation()->Panel == desiredPanel) return d;
    if (!devices.empty()) return devices.front();
    return std::nullopt;
}

React::JSValue CameraInfoHelper::GetCameraMaxResolution() {
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    if (auto camera = FindCameraDeviceByPanel(WinRT::Panel::Front)) {
        WinRT::MediaCapture capture;  // its destructor releases it when a step below fails
        capture.Initialize({camera->Id()});
        for (const auto& format : capture.GetAvailableMediaStreamProperties(WinRT::MediaStreamType::VideoPreview)) {
            // Only a format larger in both dimensions replaces the current one.
            if (format.Height > height && format.Width > width) {
                height = format.Height;
                width = format.Width;
            }
        }
        capture.Close();
    }
    React::JSValue result = React::JSValue::object();
    result["height"] = height;
    result["width"] = width;
    return result;
}

CameraInfoModule::CameraInfoModule(std::shared_ptr<ICameraInfo> cameraInfoHelper)
    : _cameraInfoHelper(std::move(cameraInfoHelper)) {}

void CameraInfoModule::Register(Common::ModuleBuilder<CameraInfoModule>& m) {
    m.Initializer(&CameraInfoModule::Initializer);
    m.Promise("getCameraMaxResolution", &CameraInfoModule::GetCameraMaxResolution,
              "CameraInfoModule.GetCameraMaxResolution");
}

void CameraInfoModule::Initializer(const React::ReactContext&) {
    if (!_cameraInfoHelper) _cameraInfoHelper = std::make_shared<CameraInfoHelper>();
}

React::JSValue CameraInfoModule::GetCameraMaxResolution() {
    if (!_cameraInfoHelper) throw std::logic_error("The camera module has not been initialized.");
    return _cameraInfoHelper->GetCameraMaxResolution();
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<CameraInfoModule>("QX.AppFramework.CameraInfo.ReactPackageProvider");
}

}  // namespace QX::AppFramework::CameraInfo
