/*
 * Separates callers of the key library from the library itself: code written against the abstract
 * helper can be given another implementation, while the concrete class forwards to the real one.
 * Neither class holds data, so there is no set-up and no order of calls imposed by these types.
 */
#pragma once
// The programmable-key module's seam: one operation per library operation, and the implementation the
// running system uses, which calls the library.
#include <cstdint>
#include <optional>
#include <string>

namespace QX::AppFramework::Hotkey {

class IHotkeyModuleHelper {
public:
    // Needed because an implementation may be destroyed through a pointer to this interface.
    virtual ~IHotkeyModuleHelper() = default;
    virtual std::string GetUserAppIconPath() = 0;
    virtual std::string SetUserAppIconPath(const std::string& folderPath) = 0;
    // The optional results keep "nothing was read" apart from "an empty text was read"; the plain
    // string results have no such distinction, so an implementation can only return some text
    // there.
    virtual std::optional<std::string> ReadUserAppInfo() = 0;
    virtual bool SavePKConfig(const std::string& userId, const std::string& config) = 0;
    virtual std::string GetCachedIconPath() = 0;
    virtual std::optional<std::string> ReadPKConfig(const std::string& userId) = 0;
    virtual std::string SaveIcon(const std::string& iconFileName) = 0;
    virtual void DeleteIcon(const std::string& fileName) = 0;
    virtual std::string GetThumbnailImage(const std::string& filePath, std::int32_t size) = 0;
    virtual std::optional<std::string> ReadPKState() = 0;
};

class HotkeyModuleWrapper : public IHotkeyModuleHelper {
public:
    std::string GetUserAppIconPath() override;
    std::string SetUserAppIconPath(const std::string& folderPath) override;
    std::optional<std::string> ReadUserAppInfo() override;
    bool SavePKConfig(const std::string& userId, const std::string& config) override;
    std::string GetCachedIconPath() override;
    std::optional<std::string> ReadPKConfig(const std::string& userId) override;
    std::string SaveIcon(const std::string& iconFileName) override;
    void DeleteIcon(const std::string& fileName) override;
    std::string GetThumbnailImage(const std::string& filePath, std::int32_t size) override;
    std::optional<std::string> ReadPKState() override;
};

}  // namespace QX::AppFramework::Hotkey
