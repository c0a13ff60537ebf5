#pragma once
// The current view's title and title bar, as the application styles them. There is no real window
// decoration here; the values are kept so that the host can report them.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace Velmo::Platform::WinRT {

struct Color {
    std::uint8_t A = 0, R = 0, G = 0, B = 0;
    auto operator<=>(const Color&) const = default;
};

struct Colors {
    static constexpr Color Transparent{0x00, 0xFF, 0xFF, 0xFF};
    static constexpr Color Black{0xFF, 0x00, 0x00, 0x00};
    static constexpr Color White{0xFF, 0xFF, 0xFF, 0xFF};
};

// Colours left unset follow the system's defaults.
struct ApplicationViewTitleBar {
    std::optional<Color> ButtonBackgroundColor;
    std::optional<Color> ButtonForegroundColor;
    std::optional<Color> ButtonInactiveBackgroundColor;
};

class ApplicationView {
public:
    // The view of the running application; throws when the application is not running.
    static ApplicationView& GetForCurrentView();

    std::string Title() const;
    void Title(std::string title);
    // Changed on the UI thread; read by whoever reports the view.
    ApplicationViewTitleBar TitleBar() const;
    void TitleBar(const ApplicationViewTitleBar& bar);

private:
    mutable std::mutex mutex_;
    std::string title_;
    ApplicationViewTitleBar titleBar_;
};

class CoreApplicationViewTitleBar {
public:
    bool ExtendViewIntoTitleBar() const;
    void ExtendViewIntoTitleBar(bool value);

private:
    mutable std::mutex mutex_;
    bool extend_ = false;
};

class CoreApplicationView {
public:
    CoreApplicationViewTitleBar& TitleBar() { return titleBar_; }

private:
    CoreApplicationViewTitleBar titleBar_;
};

}  // namespace Velmo::Platform::WinRT
