#pragma once
// "HotkeyModule": programmable-key configuration and state from the key service, the icons of user
// applications and the thumbnails of file types. The library blocks, so every method runs on the
// JavaScript thread and settles before it returns.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/common/ModuleBuilder.h"
#include "modules/hotkey/HotkeyModuleWrapper.h"

namespace QX::AppFramework::Hotkey {

namespace React = ::Velmo::Platform::React;

class HotkeyModule {
public:
    static constexpr std::string_view ModuleName = "HotkeyModule";
    static void Register(Common::ModuleBuilder<HotkeyModule>& m);

    // The provider's module: its initializer sets the proxy.
    HotkeyModule() = default;
    explicit HotkeyModule(std::shared_ptr<IHotkeyModuleHelper> proxy) : _hotkeyModuleProxy(std::move(proxy)) {}

    // Stores a new HotkeyModuleWrapper as the proxy; the context is not used.
    void Initializer(const React::ReactContext& context);

    using Text = std::optional<std::string>;
    void GetUserAppIconPath(React::ReactPromise<std::string> promise);
    void SetUserAppIconPath(Text folderPath, React::ReactPromise<std::string> promise);
    void ReadUserAppInfo(React::ReactPromise<std::string> promise);
    void SavePKConfig(Text userId, Text config, React::ReactPromise<bool> promise);
    void ReadPKConfig(Text userId, React::ReactPromise<std::string> promise);
    void GetCachedIconPath(React::ReactPromise<std::string> promise);
    void SaveIcon(Text iconFileName, React::ReactPromise<std::string> promise);
    void DeleteIcon(Text fileName, React::ReactPromise<bool> promise);
    void GetThumbnailImage(Text filePath, std::int32_t size, React::ReactPromise<std::string> promise);
    void ReadPKState(React::ReactPromise<std::string> promise);

private:
    IHotkeyModuleHelper& Proxy() const;

    std::shared_ptr<IHotkeyModuleHelper> _hotkeyModuleProxy;
};

// The package provider of "HotkeyModule".
std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::AppFramework::Hotkey
