#pragma once
// The window, its frame and pages, headless: the element tree the application builds and navigates, with
// the page Loaded event. Everything here is used on the UI thread (the window's dispatcher).
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/Dispatcher.h"
#include "platform/winrt/TypedEvent.h"

namespace Velmo::Platform::WinRT {

enum class Visibility { Visible = 0, Collapsed = 1 };
// "Visible" / "Collapsed" as markup writes them; any other text is Collapsed.
Visibility VisibilityFromString(std::string_view text);

struct RoutedEventArgs {};

class UIElement {
public:
    virtual ~UIElement() = default;
    Visibility ElementVisibility = Visibility::Visible;
};

class Frame;

struct NavigationEventArgs {
    std::any Parameter;
};

class Page : public UIElement, public std::enable_shared_from_this<Page> {
public:
    // Raised once the page has entered the window's tree, after the navigation that made it.
    TypedEvent<const UIElement&, const RoutedEventArgs&> Loaded;
    Frame* ParentFrame() const { return frame_; }
    const std::any& NavigationParameter() const { return parameter_; }

protected:
    virtual void OnNavigatedTo(const NavigationEventArgs&) {}

private:
    friend class Frame;
    Frame* frame_ = nullptr;
    std::any parameter_;
};

// A page type as a navigation target: its class name and how to make one.
struct PageType {
    std::string Name;
    std::function<std::shared_ptr<Page>()> Create;

    // P names itself with `static constexpr std::string_view ClassName` and is default-constructible.
    template <class P>
    static PageType Of() {
        return PageType{std::string(P::ClassName),
                        [] { return std::static_pointer_cast<Page>(std::make_shared<P>()); }};
    }
};

class Frame : public UIElement {
public:
    // Makes a new page of the type, shows it and raises its Loaded event on the UI thread afterwards.
    // Returns true when the page was shown; a page that fails to construct propagates its failure.
    bool Navigate(const PageType& type, std::any parameter = {});
    std::shared_ptr<Page> Content() const;
    const std::string& CurrentSourcePageType() const { return sourcePageType_; }
    int NavigationCount() const { return navigations_; }

private:
    std::shared_ptr<Page> content_;
    std::string sourcePageType_;
    int navigations_ = 0;
};

// The application's one window. Window::Current() exists while the application runs (see ApplicationHost).
using UIDispatcherPtr = std::shared_ptr<::Velmo::Platform::Dispatcher>;

class Window {
public:
    explicit Window(UIDispatcherPtr ui) : ui_(std::move(ui)) {}
    static Window& Current();
    static bool Exists();

    std::shared_ptr<UIElement> Content() const;
    void Content(std::shared_ptr<UIElement> content);
    void Activate();
    bool IsActivated() const;

    ::Velmo::Platform::Dispatcher& Dispatcher() const { return *ui_; }
    const UIDispatcherPtr& DispatcherPtr() const { return ui_; }

private:
    friend class ApplicationHost;
    static void SetCurrent(Window* window);

    UIDispatcherPtr ui_;
    mutable std::mutex mutex_;
    std::shared_ptr<UIElement> content_;
    bool activated_ = false;
};

}  // namespace Velmo::Platform::WinRT
