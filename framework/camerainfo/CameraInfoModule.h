#pragma once
// "CameraInfoModule": the largest preview resolution of the front camera.
#include <memory>
#include <optional>

#include "framework/common/ModuleBuilder.h"
#include "platform/winrt/DeviceInformation.h"

namespace QX::AppFramework::CameraInfo {

namespace React = ::Velmo::Platform::React;
namespace WinRT = ::Velmo::Platform::WinRT;

class ICameraInfo {
public:
    virtual ~ICameraInfo() = default;
    // {"height": h, "width": w}. The blocking core of the platform's asynchronous operation: it enumerates
    // devices and initialises a capture, so callers run it on the pool.
    virtual React::JSValue GetCameraMaxResolution() = 0;
};

class CameraInfoHelper : public ICameraInfo {
public:
    React::JSValue GetCameraMaxResolution() override;

private:
    // The first camera on that panel, else the first camera, else none.
    std::optional<WinRT::DeviceInformation> FindCameraDeviceByPanel(WinRT::Panel desiredPanel);
};

class CameraInfoModule {
public:
    static constexpr std::string_view ModuleName = "CameraInfoModule";
    CameraInfoModule() = default;
    explicit CameraInfoModule(std::shared_ptr<ICameraInfo> cameraInfoHelper);

    static void Register(Common::ModuleBuilder<CameraInfoModule>& m);
    // Puts a new helper in place, unless one was given to the constructor.
    void Initializer(const React::ReactContext& context);

    React::JSValue GetCameraMaxResolution();

private:
    std::shared_ptr<ICameraInfo> _cameraInfoHelper;
};

// The package provider of "CameraInfoModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::CameraInfo
