#pragma once
// The views of one JavaScript instance: tags to controls, the root view's panel as tag 1, and the "ui"
// requests of the bridge (create, update, command, the child operations, drop, input, tree, theme, window,
// highContrast (a scheme's name, or null for off), and dialogs: the open dialogs with their trees; input with
// "dialog" acts on an open dialog's element). It
// runs on the UI thread; a view's events go to the JavaScript as {"event", "emitter":"RCTEventEmitter",
// "tag", "args"} through the instance's context, the dialog host's as {"event":"dialogOpened" or
// "dialogClosed", "emitter":"XamlDialogHost", "args":{"dialog", "type"[, "result"]}}.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/react/ReactContext.h"
#include "platform/react/ViewManager.h"
#include "platform/winrt/TypedEvent.h"
#include "platform/xaml/Elements.h"

namespace Velmo::Platform::React {

class UIManager : public std::enable_shared_from_this<UIManager> {
public:
    static constexpr std::int64_t RootTag = 1;
    static constexpr std::string_view EventEmitter = "RCTEventEmitter";
    static constexpr std::string_view DialogEmitter = "XamlDialogHost";

    struct Registration {
        std::string registrationName;
        std::string provider;  // the package provider's class name
        std::shared_ptr<IViewManager> manager;
    };

    static std::shared_ptr<UIManager> Create(std::vector<Registration> managers, ReactContext context);
    ~UIManager();
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    // One "ui" request, on the UI thread: its result, or an exception whose message is the error answer.
    JSValue Handle(const JSValue& request);
    // The "viewManagers" answer: the managers in registration order.
    JSValue Describe() const;

    std::shared_ptr<Xaml::Grid> Root();
    // The manager of a JavaScript view name, or null.
    std::shared_ptr<IViewManager> ManagerByName(std::string_view viewName) const;
    std::shared_ptr<Xaml::FrameworkElement> ViewOf(std::int64_t tag) const;
    std::optional<std::int64_t> TagOf(const Xaml::UIElement& element) const;
    bool HasViews() const { return !views_.empty(); }
    // The number of view events raised so far (UI thread).
    std::uint64_t EventsRaised() const { return eventsRaised_; }
    // Drops every view (a reload, or the instance's end).
    void DropAll();

private:
    UIManager(std::vector<Registration> managers, ReactContext context);
    struct View {
        std::shared_ptr<Xaml::FrameworkElement> element;
        IViewManager* manager = nullptr;  // null for the root
        std::optional<std::int64_t> parent;
        std::vector<std::int64_t> children;
    };
    View& Find(std::int64_t tag);
    IViewManager& ManagerFor(View& parent);
    void Emit(Xaml::FrameworkElement& view, const std::string& eventName, JSValue payload);
    void Detach(std::int64_t tag);
    void DropSubtree(std::int64_t tag);

    JSValue Create(const JSValue& request);
    JSValue Update(const JSValue& request);
    JSValue Command(const JSValue& request);
    JSValue AddChild(const JSValue& request);
    JSValue RemoveChildAt(const JSValue& request);
    JSValue RemoveAllChildren(const JSValue& request);
    JSValue ReplaceChild(const JSValue& request);
    JSValue Drop(const JSValue& request);
    JSValue Input(const JSValue& request);
    JSValue Tree(const JSValue& request);
    JSValue Theme(const JSValue& request);
    JSValue Dialogs(const JSValue& request);
    JSValue HighContrast(const JSValue& request);
    void EmitDialogEvent(const char* name, JSValue args);
    JSValue Window(const JSValue& request);

    std::vector<Registration> managers_;
    ReactContext context_;
    std::map<std::int64_t, View> views_;
    std::map<const Xaml::UIElement*, std::int64_t> tags_;
    WinRT::EventToken themeToken_ = 0;
    WinRT::EventToken dialogOpenedToken_ = 0;
    WinRT::EventToken dialogClosedToken_ = 0;
    std::uint64_t eventsRaised_ = 0;
};

}  // namespace Velmo::Platform::React
