/*
 * Connects the navigation view to React: props and commands change the view, and its handlers send
 * events back. CreateView attaches the pane and display mode handlers, which keep the header's
 * width, its text and the toggle button's style in step with the pane. SetNavItems builds the menu
 * and footer from JSON and gives each item handlers that select it and send its tag. What must
 * last between calls is kept in the view's ManagerState, so handlers need only the view they are
 * called with. Register ties the methods to the names used from script.
 */
#include "ui/elements/ReactNavigationView.h"

#include <limits>
#include <stdexcept>

#include "framework/logging/LoggingModule.h"
#include "platform/core/DiagnosticConsole.h"
#include "platform/winrt/Application.h"
#include "platform/xaml/Markup.h"

namespace QX::AppFramework::Elements {

namespace {

using Xaml::Visibility;
using DrawerEvent = React::ViewEvent<CustomNavigationView, bool>;
using SelectionEvent = React::ViewEvent<CustomNavigationView, std::int32_t>;

constexpr const char* kPaneToggleButtonStyle = "PaneToggleButtonStyle";

// "#RRGGBB", "#AARRGGBB" or a colour name.
Xaml::SolidColorBrushPtr BrushOf(const std::string& text) {
    // The lengths count the '#': 7 for six digits, 9 for eight. "#FFF" has 4 characters and is
    // refused here, while text without '#' goes straight to the colour parser.
    if (text.starts_with('#') && text.size() != 7 && text.size() != 9)
        throw std::invalid_argument("'" + text + "' is not a colour.");
    return std::make_shared<Xaml::SolidColorBrush>(Xaml::Color::Parse(text));
}

// An item's tag: an integral number or a text holding one, within 32 bits; none is 0.
std::int32_t TagOf(const React::JSValue& tag) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // Always throws; the declared return type only lets it stand beside a number in the
    // conditional expressions below.
    auto fail = [&]() -> std::int32_t {
        throw std::invalid_argument("The item tag " + tag.dump() + " is not a 32-bit integer.");
    };
    if (tag.is_null()) return 0;
    // Unsigned numbers are compared in their own width before any narrowing, so 4294967296 is
    // refused instead of becoming 0.
    if (tag.is_number_unsigned()) {
        auto v = tag.get<std::uint64_t>();
        return v <= static_cast<std::uint64_t>(hi) ? static_cast<std::int32_t>(v) : fail();
    }
    if (tag.is_number_integer()) {
        auto v = tag.get<std::int64_t>();
        return v >= lo && v <= hi ? static_cast<std::int32_t>(v) : fail();
    }
    if (tag.is_string()) {
        const auto& text = tag.get_ref<const std::string&>();
        std::size_t i = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
        // Refuses an empty text and a lone sign. Ten digits are enough for 2147483648, and at most
        // 9999999999 can build up in v, far from overflowing 64 bits. Leading zeros count towards
        // the ten.
        if (i == text.size() || text.size() - i > 10) return fail();
        std::int64_t v = 0;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return fail();
            v = v * 10 + (text[i] - '0');
        }
        // The sign is applied before the range check, because "-2147483648" is valid while
        // "2147483648" is not.
        if (text.starts_with('-')) v = -v;
        return v >= lo && v <= hi ? static_cast<std::int32_t>(v) : fail();
    }
    // Fractions, booleans, arrays and objects end here.
    return fail();
}

// Asks for the theme at each call and keeps nothing, so a caller gets the key for the theme in
// force at that moment.
const char* ThemeStyleKey() {
    return ::Velmo::Platform::WinRT::Application::RequestedTheme() == ::Velmo::Platform::WinRT::ApplicationTheme::Dark
               ? "MinimalNavigationMenuStyle"
               : "MinimalNavigationMenuStyleWhite";
}

// Throws if the dictionary is not loaded, or if the key is missing or names something other than a
// style. Callers therefore need a view set up by CreateView.
Xaml::StylePtr ThemeStyle(CustomNavigationView& view, const char* key) {
    const auto& dictionary = view.Manager().resourceDictionary;
    auto style = dictionary ? std::dynamic_pointer_cast<Xaml::Style>(dictionary->Lookup(key)) : nullptr;
    if (!style) throw std::logic_error(std::string("The navigation view's theme resources have no style ") + key + ".");
    return style;
}

// Sets width and text together, so the header has the open pane's width exactly when its text
// shows.
void ToggleHeaderText(CustomNavigationView& view, bool visible) {
    view.CustomHeaderGridWidth(visible ? view.OpenPaneLength() : view.CompactPaneLength());
    view.HeaderTextVisibility(visible ? Visibility::Visible : Visibility::Collapsed);
}

// Does nothing outside Minimal mode, where OnDisplayModeChanged has made the header grid visible
// and pane movements must not hide it.
void ToggleCustomHeaderGridByDisplayMode(CustomNavigationView& view, Visibility visibility) {
    if (view.DisplayMode() == Xaml::NavigationViewDisplayMode::Minimal) view.CustomHeaderGridVisibility(visibility);
}

void SetMinimalPaneToggleButtonStyle(CustomNavigationView& view, const char* key) {
    if (view.DisplayMode() == Xaml::NavigationViewDisplayMode::Minimal)
        view.PaneToggleButtonStyle(ThemeStyle(view, key));
}

// The style comes last because its lookup can throw; by then the header is updated and the script
// has been told that the drawer opens.
void OnPaneOpening(CustomNavigationView& view, const DrawerEvent& drawerOpen) {
    ToggleCustomHeaderGridByDisplayMode(view, Visibility::Visible);
    ToggleHeaderText(view, true);
    drawerOpen(view, true);
    SetMinimalPaneToggleButtonStyle(view, kPaneToggleButtonStyle);
}

// Mirrors OnPaneOpening, but gives the button the style of the current theme, as in Minimal mode
// with a closed pane.
void OnPaneClosing(CustomNavigationView& view, const DrawerEvent& drawerOpen) {
    ToggleCustomHeaderGridByDisplayMode(view, Visibility::Collapsed);
    ToggleHeaderText(view, false);
    drawerOpen(view, false);
    SetMinimalPaneToggleButtonStyle(view, ThemeStyleKey());
}

void OnDisplayModeChanged(CustomNavigationView& view) {
    if (view.DisplayMode() == Xaml::NavigationViewDisplayMode::Minimal) {
        view.CustomHeaderGridVisibility(Visibility::Collapsed);
        SetMinimalPaneToggleButtonStyle(view, ThemeStyleKey());
    } else {
        view.CustomHeaderGridVisibility(Visibility::Visible);
        // The header starts compact after the switch; the next pane opening widens it and shows
        // its text.
        ToggleHeaderText(view, false);
        // Set directly, since SetMinimalPaneToggleButtonStyle acts only in Minimal mode and this
        // branch has just left it.
        view.PaneToggleButtonStyle(ThemeStyle(view, kPaneToggleButtonStyle));
    }
}

// A tap or Enter on an item: the item's own navigation view selects it and sends its tag.
void ChooseItem(Xaml::UIElement& sender, const SelectionEvent& selectionChanged) {
    auto* item = dynamic_cast<Xaml::NavigationViewItem*>(&sender);
    if (!item) return;
    // The view is looked up from the item's place in the tree, so the item's handlers hold no
    // pointer to it. An item outside such a view is ignored.
    auto* view = ReactNavigationView::FindAncestorView<CustomNavigationView>(item->Parent());
    if (!view) return;
    view->SelectedItem(item->SharedAs<Xaml::Object>());
    // Sent after the selection, so the view already shows the new item when the event goes out.
    // SetNavItems stored a checked 32-bit number, which TagOf accepts again.
    selectionChanged(*view, TagOf(item->Tag()));
}

// Runs inside the catch block of SetNavItems, so an exception from the logger must not leave it
// and replace the error being reported.
void LogError(const std::string& source, const std::string& message) {
    try {
        Logging::LoggingInstance::Error(source, message);
    } catch (const std::exception&) {
        // No logging module yet: the line still reaches the diagnostic console.
        ::Velmo::Platform::DiagnosticConsole::WriteLine(source + ": " + message);
    }
}

CustomNavigationView& ViewOf(Xaml::FrameworkElement& parent) {
    return React::ViewManagerBuilder<ReactNavigationView, CustomNavigationView>::Cast(parent);
}

}  // namespace

std::shared_ptr<CustomNavigationView> ReactNavigationView::CreateView() {
    auto view = std::make_shared<CustomNavigationView>();
    auto& state = view->Manager();
    view->IsBackButtonVisible(Xaml::NavigationViewBackButtonVisible::Collapsed);
    view->IsSettingsVisible(false);
    view->PaneFooter(std::make_shared<Xaml::StackPanel>());
    view->PaneDisplayMode(Xaml::NavigationViewPaneDisplayMode::Auto);
    view->IsPaneOpen(state.isPaneOpenDefault);
    // Loaded before the handlers are attached, because they look up their styles in this
    // dictionary and throw without it.
    state.resourceDictionary = Xaml::XamlReader::LoadDictionary(ThemeResourcesUri);

    // Props are set after creation, so the pane state above is just the built-in default; here the
    // value stored by SetOpenByDefault takes effect. The handler works on its sender, as capturing
    // the shared pointer would make the view own itself.
    view->Loaded.Add([](Xaml::UIElement& sender, Xaml::RoutedEventArgs&) {
        if (auto* v = dynamic_cast<CustomNavigationView*>(&sender)) v->IsPaneOpen(v->Manager().isPaneOpenDefault);
    });
    // Each pane handler gets its own copy of the event.
    auto drawerOpen = DrawerOpen;
    view->PaneClosing.Add([drawerOpen](Xaml::NavigationView& sender) {
        if (auto* v = dynamic_cast<CustomNavigationView*>(&sender)) OnPaneClosing(*v, drawerOpen);
    });
    view->PaneOpening.Add([drawerOpen](Xaml::NavigationView& sender) {
        if (auto* v = dynamic_cast<CustomNavigationView*>(&sender)) OnPaneOpening(*v, drawerOpen);
    });
    view->DisplayModeChanged.Add(
        [](Xaml::NavigationView& sender, const Xaml::NavigationViewDisplayModeChangedEventArgs&) {
            if (auto* v = dynamic_cast<CustomNavigationView*>(&sender)) OnDisplayModeChanged(*v);
        });
    return view;
}

// Replaces all items. Parsing and the array check come before the clearing, so malformed JSON
// leaves the old items in place, while a bad element further on leaves those added before it.
// Either way the error is logged rather than thrown to the caller.
void ReactNavigationView::SetNavItems(CustomNavigationView& view, std::string navItems) {
    try {
        std::vector<std::shared_ptr<Xaml::NavigationViewItem>> created;
        auto items = React::JSValue::parse(navItems);
        if (!items.is_array()) throw std::invalid_argument("The navigation items are not a JSON array.");
        auto footer = std::dynamic_pointer_cast<Xaml::Panel>(view.PaneFooter());
        view.ClearMenuItems();
        if (footer) footer->ClearChildren();
        const auto selection = SelectionChanged;
        for (const auto& element : items) {
            if (!element.is_object()) throw std::invalid_argument("A navigation item is not a JSON object.");
            auto item = std::make_shared<Xaml::NavigationViewItem>();
            Xaml::FontFamily font{ItemFontFamily};
            if (auto icon = element.find("icon"); icon != element.end() && !icon->is_null()) {
                auto bitmap = std::make_shared<Xaml::BitmapIcon>();
                bitmap->Height(ItemIconSize);
                bitmap->Width(ItemIconSize);
                bitmap->UriSource(::Velmo::Platform::WinRT::Uri(React::AsString(*icon)));
                item->Icon(bitmap);
            }
            if (auto id = element.find("testID"); id != element.end() && !id->is_null())
                item->Name(React::AsString(*id));
            // Content that is not a text is shown as its JSON form, so the number 5 appears as
            // "5".
            if (auto content = element.find("content"); content != element.end() && !content->is_null())
                item->Content(content->is_string() ? content->get<std::string>() : content->dump());
            item->FontSize(ItemFontSize);
            auto tag = element.find("tag");
            // A missing tag is treated like null and becomes 0; a tag outside 32 bits throws and
            // ends the whole build.
            item->Tag(TagOf(tag == element.end() ? React::JSValue() : *tag));
            item->FontFamily(font);
            item->Tapped.Add(
                [selection](Xaml::UIElement& sender, Xaml::TappedRoutedEventArgs&) { ChooseItem(sender, selection); });
            item->KeyDown.Add([selection](Xaml::UIElement& sender, Xaml::KeyRoutedEventArgs& e) {
                if (e.Key == Xaml::VirtualKey::Enter) ChooseItem(sender, selection);
            });
            created.push_back(item);
            if (auto footerMember = element.find("isFooter");
                footerMember != element.end() && !footerMember->is_null()) {
                if (!footer) throw std::logic_error("The navigation view has no pane footer panel.");
                footer->AppendChild(item);
            } else {
                view.AppendMenuItem(item);
            }
            // Only the JSON boolean true counts, not the text "true". If several items carry it,
            // the last one is selected. The item is already in its panel at this point.
            if (auto initial = element.find("initialRoute"); initial != element.end() && *initial == true)
                view.SelectedItem(item);
        }
        // Without a selection the first item in JSON order is taken, which may be one in the
        // footer. An empty array has nothing to offer and ends in the error branch.
        if (!view.SelectedItem()) {
            if (created.empty()) throw std::invalid_argument("The navigation view has no item to select.");
            view.SelectedItem(created.front());
        }
    } catch (const std::exception& e) {
        // After a failure the pane is closed and its button hidden, so a partly built menu is not
        // left open.
        view.IsPaneOpen(false);
        view.IsPaneToggleButtonVisible(false);
        LogError(SetNavItemSource, e.what());
    }
}

// No colour removes the view's own entries. Otherwise the brush is made before either entry is
// written, so an invalid colour throws with both unchanged; the two entries share one brush.
void ReactNavigationView::SetNavigationBackgroundColor(CustomNavigationView& view, std::optional<std::string> color) {
    auto& resources = view.Resources();
    if (!color) {
        resources.Remove("NavigationViewDefaultPaneBackground");
        resources.Remove("NavigationViewExpandedPaneBackground");
        return;
    }
    auto brush = BrushOf(*color);
    resources.Insert("NavigationViewDefaultPaneBackground", brush);
    resources.Insert("NavigationViewExpandedPaneBackground", brush);
}

void ReactNavigationView::SetSelectionIndicatorColor(CustomNavigationView& view, std::optional<std::string> color) {
    if (!color) {
        view.Resources().Remove("NavigationViewSelectionIndicatorForeground");
        return;
    }
    view.Resources().Insert("NavigationViewSelectionIndicatorForeground", BrushOf(*color));
}

// Only stores the value, without moving the pane; the Loaded handler reads it.
void ReactNavigationView::SetOpenByDefault(CustomNavigationView& view, bool open) {
    view.Manager().isPaneOpenDefault = open;
}

// Unlike with the colours, a missing value keeps what was set before. The header text behaves the
// same way.
void ReactNavigationView::SetPaneHeaderIcon(CustomNavigationView& view, std::optional<std::string> uri) {
    if (uri) view.HeaderIcon(::Velmo::Platform::WinRT::Uri(*uri));
}

void ReactNavigationView::SetPaneHeaderText(CustomNavigationView& view, std::optional<std::string> text) {
    if (text) view.HeaderTextContent(std::move(*text));
}

// The header grid takes up the new length when ToggleHeaderText next runs for an open pane.
void ReactNavigationView::OpenPaneLength(CustomNavigationView& view, std::int32_t length) {
    view.OpenPaneLength(static_cast<double>(length));
}

void ReactNavigationView::SetInitialRouteName(CustomNavigationView& view, std::string name) {
    view.Manager().initialRoute = std::move(name);
}

// The commands change nothing but the pane state; the header and the DrawerOpen event are left to
// the pane handlers attached in CreateView.
void ReactNavigationView::OpenDrawer(CustomNavigationView& view, const React::JSValue&) { view.IsPaneOpen(true); }
void ReactNavigationView::CloseDrawer(CustomNavigationView& view, const React::JSValue&) { view.IsPaneOpen(false); }
void ReactNavigationView::ToggleDrawer(CustomNavigationView& view, const React::JSValue&) {
    view.IsPaneOpen(!view.IsPaneOpen());
}

// The view has a single content slot, so the index is ignored and a second child takes the place
// of the first.
void ReactNavigationView::AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t) {
    ViewOf(parent).Content(std::static_pointer_cast<Xaml::Object>(child));
}

void ReactNavigationView::RemoveAllChildren(Xaml::FrameworkElement& parent) { ViewOf(parent).Content(nullptr); }

// Whatever the index, the one content is cleared.
void ReactNavigationView::RemoveChildAt(Xaml::FrameworkElement& parent, std::int64_t) {
    ViewOf(parent).Content(nullptr);
}

void ReactNavigationView::ReplaceChild(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& oldChild,
                                       const Xaml::UIElementPtr& newChild) {
    auto& view = ViewOf(parent);
    // Replaces only if the old child is still the content, so an outdated request cannot push out
    // a newer child.
    if (oldChild && view.ContentElement() == oldChild) view.Content(std::static_pointer_cast<Xaml::Object>(newChild));
}

// The strings are the names script code uses: changing one breaks its callers, whereas the methods
// behind them can be renamed freely.
void ReactNavigationView::Register(React::ViewManagerBuilder<ReactNavigationView, CustomNavigationView>& b) {
    using M = ReactNavigationView;
    b.Name("RCTNavigationView");
    b.Property("navViewItems", &M::SetNavItems);
    b.Property("navigationBackgroundColor", &M::SetNavigationBackgroundColor);
    b.Property("selectionIndicatorColor", &M::SetSelectionIndicatorColor);
    b.Property("openByDefault", &M::SetOpenByDefault);
    b.Property("headerIcon", &M::SetPaneHeaderIcon);
    b.Property("headerText", &M::SetPaneHeaderText);
    b.Property("openPaneLength", &M::OpenPaneLength);
    b.Property("initialRouteName", &M::SetInitialRouteName);
    b.Command("OpenDrawer", &M::OpenDrawer);
    b.Command("CloseDrawer", &M::CloseDrawer);
    b.Command("ToggleDrawer", &M::ToggleDrawer);
    b.DirectEvent("SelectionChanged", &M::SelectionChanged);
    b.DirectEvent("DrawerOpen", &M::DrawerOpen);
    b.Children(&M::AddView, &M::RemoveAllChildren, &M::RemoveChildAt, &M::ReplaceChild);
}

}  // namespace QX::AppFramework::Elements
