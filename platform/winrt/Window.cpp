/*
 * Implements navigation and the current window. Navigate creates a page, makes it the frame's
 * content, calls its OnNavigatedTo and then has Loaded raised, through the window's dispatcher
 * when a window exists. The current window is a process-wide pointer that is set and cleared from
 * outside, while a window's content and activation sit behind its own mutex.
 */
#include "platform/winrt/Window.h"

#include <atomic>
#include <stdexcept>

namespace Velmo::Platform::WinRT {

namespace {
// Not owning: whoever sets it must clear it before the window is destroyed.
std::atomic<Window*> g_window{nullptr};
}

Visibility VisibilityFromString(std::string_view text) {
    return text == "Visible" ? Visibility::Visible : Visibility::Collapsed;
}

bool Frame::Navigate(const PageType& type, std::any parameter) {
    if (!type.Create) throw std::invalid_argument("The page type " + type.Name + " cannot be constructed.");
    auto page = type.Create();
    if (!page) return false;
    // Frame, parameter and content are set before OnNavigatedTo, so an override can already use
    // them.
    page->frame_ = this;
    page->parameter_ = parameter;
    content_ = page;
    sourcePageType_ = type.Name;
    ++navigations_;
    page->OnNavigatedTo(NavigationEventArgs{std::move(parameter)});
    // The page enters the tree after the navigation returns: Loaded follows on the UI thread.
    std::weak_ptr<Page> weak = page;
    // The weak pointer keeps a queued event from prolonging a page's life; a page gone by then
    // gets no Loaded.
    auto raise = [weak] {
        if (auto p = weak.lock()) p->Loaded.Raise(*p, RoutedEventArgs{});
    };
    if (Window::Exists()) {
        Window::Current().Dispatcher().Post(std::move(raise));
    } else {
        // Without a window there is no dispatcher, so Loaded is raised before Navigate returns.
        raise();
    }
    return true;
}

std::shared_ptr<Page> Frame::Content() const { return content_; }

Window& Window::Current() {
    // Acquire pairs with the release in SetCurrent, so a thread that sees the pointer also sees
    // the window fully built.
    Window* w = g_window.load(std::memory_order_acquire);
    if (!w) throw std::logic_error("There is no current window: the application is not running.");
    return *w;
}

bool Window::Exists() { return g_window.load(std::memory_order_acquire) != nullptr; }

void Window::SetCurrent(Window* window) { g_window.store(window, std::memory_order_release); }

std::shared_ptr<UIElement> Window::Content() const {
    std::lock_guard lock(mutex_);
    return content_;
}

void Window::Content(std::shared_ptr<UIElement> content) {
    std::lock_guard lock(mutex_);
    content_ = std::move(content);
}

void Window::Activate() {
    std::lock_guard lock(mutex_);
    activated_ = true;
}

bool Window::IsActivated() const {
    std::lock_guard lock(mutex_);
    return activated_;
}

}  // namespace Velmo::Platform::WinRT
