/*
 * Builds a rich hover tooltip for a view from a configuration object and decides when it opens and
 * closes. A configuration update assembles a new flyout and stores it on the view as its last
 * step; the pointer handlers read that property on each event, so they act on the current flyout.
 * Entering the area or the tooltip sets a per-view flag. Leaving either one clears it and starts a
 * numbered, delayed close, which hides the flyout if the flag is still clear and no later exit has
 * taken a newer number.
 */
#include "ui/tessal/ReactTooltipViewManager.h"

#include <cmath>
#include <stdexcept>

#include "platform/core/Clock.h"
#include "platform/core/Dispatcher.h"
#include "platform/xaml/Controls.h"
#include "platform/xaml/Markup.h"
#include "ui/tessal/GetSolidColorBrush.h"
#include "ui/tessal/TooltipManager.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views::ReactTooltipView {

namespace Platform = ::Velmo::Platform;
using Shared::TooltipFlyout::TooltipManager;

// The default is null, so a view holds no reference to itself until a tooltip has been built for
// it.
const Xaml::TypedProperty<std::shared_ptr<BorderedCanvas>> BorderedCanvas::CanvasTag{"CustomCanvas", "BorderedCanvas",
                                                                                     nullptr};

std::shared_ptr<BorderedCanvas> BorderedCanvas::CustomCanvas() const { return GetValue(CanvasTag); }
void BorderedCanvas::CustomCanvas(std::shared_ptr<BorderedCanvas> canvas) { SetValue(CanvasTag, std::move(canvas)); }

void BorderedCanvas::OnPropertyChanged(const Xaml::DependencyPropertyChangedEventArgs& e) {
    // Copies a changed CustomFlyout, including the null set on drop, to the attached flyout, so
    // callers set one property and the two agree. The property is recognised by its address, as it
    // is a single static object.
    if (&e.Property == &FlyoutTag) Xaml::FlyoutBase::SetAttachedFlyout(*this, CustomFlyout());
    Xaml::Canvas::OnPropertyChanged(e);
}

namespace {

// The whole part of a number member (absent: 0).
double WholePart(const React::JSValue& object, std::string_view key) {
    // Cuts toward zero rather than rounding: a padding of 7.9 becomes 7 and a minWidth of 120.5
    // becomes 120.
    return std::trunc(React::AsDouble(React::MemberOf(object, key)));
}

// A case-sensitive prefix test: "linkMore" and "hyperlinkHelp" are links, while "moreLink" is
// plain text.
bool IsLink(std::string_view key) { return key.starts_with("link") || key.starts_with("hyperlink"); }

// The line's own style when it has one, else the fallback.
const React::JSValue& StyleOf(const React::JSValue& styles, const std::string& key, std::string_view fallback) {
    // The choice is between whole styles, not members: a "title" style without a colour is used as
    // it stands and does not borrow the colour of the fallback.
    const auto& own = React::MemberOf(styles, key);
    return own.is_null() ? React::MemberOf(styles, fallback) : own;
}

}  // namespace

std::shared_ptr<BorderedCanvas> ReactTooltipViewManager::CreateView() {
    auto view = std::make_shared<BorderedCanvas>();
    // One pair of handlers for the view's life: each build replaces the flyout they act on.
    std::weak_ptr<ReactTooltipViewManager> self = weak_from_this();
    // The view comes from the sender instead of a capture, because a handler that owned its own
    // view would keep it alive. The manager must already be owned by a shared_ptr here, or self
    // stays empty and the handlers do nothing.
    view->PointerEntered.Add([self](Xaml::UIElement& sender, Xaml::PointerRoutedEventArgs&) {
        auto* v = dynamic_cast<BorderedCanvas*>(&sender);
        if (auto m = self.lock(); m && v) m->SectionOnPointerEntered(*v);
    });
    view->PointerExited.Add([self](Xaml::UIElement& sender, Xaml::PointerRoutedEventArgs&) {
        auto* v = dynamic_cast<BorderedCanvas*>(&sender);
        if (auto m = self.lock(); m && v) m->OnPointerExited(*v);
    });
    return view;
}

void ReactTooltipViewManager::SetTooltipText(BorderedCanvas& view, React::JSValueObject object) {
    // Its members are looked up leniently, the top-level ones too.
    const auto& config = object.Value();
    const auto& messages = React::MemberOf(config, "messages");
    // Sits before the try block, so this is no error. It also means that an empty "messages"
    // cannot be used to remove a tooltip.
    if (!messages.is_object() || messages.empty()) return;
    // Everything below works on local objects, and the view is written at the very end, so an
    // exception from any earlier step leaves its current tooltip in place.
    try {
        TooltipManager tooltips;
        auto resources = Xaml::XamlReader::LoadDictionary(Asset);
        auto flyout = std::make_shared<Xaml::Flyout>();
        // The view owns the flyout, which owns the panel and links whose handlers need the view; a
        // strong capture would close that circle and leak all of them.
        std::weak_ptr<BorderedCanvas> weakView = view.SharedAs<BorderedCanvas>();
        std::weak_ptr<ReactTooltipViewManager> self = weak_from_this();
        const auto& styles = React::MemberOf(config, "styles");

        // The container: the lines on a styled panel; pointer over it counts as over the tooltip.
        const auto& look = React::MemberOf(styles, "container");
        auto container = std::make_shared<Xaml::StackPanel>();
        container->Orientation(Xaml::Orientation::Vertical);
        container->Background(
            Utils::GetSolidColorBrush::FromHex(React::AsString(React::MemberOf(look, "backgroundColor"))));
        // Unlike the padding and minimum sizes, the radius keeps its fraction: 7.9 stays 7.9.
        container->CornerRadius(Xaml::CornerRadius::Uniform(React::AsDouble(React::MemberOf(look, "borderRadius"))));
        container->Padding(Xaml::Thickness::Uniform(WholePart(look, "padding")));
        container->MinWidth(WholePart(look, "minWidth"));
        container->MinHeight(WholePart(look, "minHeight"));
        // Coming here from the area sets the flag that the area's exit has just cleared, which
        // disarms the pending close. Unlike the area's handlers, these belong to one build and go
        // away with its panel.
        container->PointerEntered.Add([self, weakView](Xaml::UIElement&, Xaml::PointerRoutedEventArgs&) {
            auto m = self.lock();
            if (auto v = weakView.lock(); m && v) m->TooltipOnPointerEntered(*v);
        });
        container->PointerExited.Add([self, weakView](Xaml::UIElement&, Xaml::PointerRoutedEventArgs&) {
            auto m = self.lock();
            if (auto v = weakView.lock(); m && v) m->OnPointerExited(*v);
        });

        auto shadow = std::make_shared<Xaml::DropShadowPanel>();
        shadow->OffsetX(0);
        shadow->OffsetY(2);
        shadow->BlurRadius(17);
        shadow->ShadowOpacity(0.16);
        shadow->SetValue(Xaml::Control::HorizontalContentAlignmentProperty, Xaml::HorizontalAlignment::Stretch);
        shadow->SetValue(Xaml::Control::VerticalContentAlignmentProperty, Xaml::VerticalAlignment::Stretch);
        shadow->IsMasked(true);

        const auto& placement = React::MemberOf(config, "placement");
        // The key does double duty: its prefix decides between text and link, and the whole key
        // names the line's own entry in "styles".
        for (const auto& [key, value] : messages.items()) {
            auto text = std::make_shared<Xaml::TextBlock>();
            text->Text(React::AsString(value));
            if (!IsLink(key)) {
                text->TextAlignment(Xaml::TextAlignment::Center);
                TooltipManager::SetFontStyles(*text, StyleOf(styles, key, "textFallback"));
                container->AppendChild(text);
                continue;
            }
            // A link's font goes on the text block inside the button, so links and plain lines
            // share the same styling call.
            TooltipManager::SetFontStyles(*text, StyleOf(styles, key, "hyperlinkFallback"));
            auto link = std::make_shared<Xaml::HyperlinkButton>();
            link->Content(text);
            link->HorizontalAlignment(Xaml::HorizontalAlignment::Center);
            link->Click.Add([self, weakView](Xaml::UIElement&, Xaml::RoutedEventArgs&) {
                auto m = self.lock();
                if (auto v = weakView.lock(); m && v) m->HyperlinkOnClick(*v);
            });
            container->AppendChild(link);
        }
        // Without a placement the flyout keeps its default. A name that is no placement mode
        // throws and ends in the catch below.
        if (!placement.is_null()) tooltips.SetPlacement(*flyout, React::AsString(placement));

        shadow->Content(container);
        flyout->Content(shadow);
        // Lets pointer input reach the area while the flyout is open; otherwise the flyout's
        // dismiss layer would take it and the area's enter and exit events would not arrive.
        flyout->OverlayInputPassThroughElement(view.SharedAs<Xaml::UIElement>());
        flyout->FlyoutPresenterStyle(Shared::Resource<Xaml::Style>(*resources, "TessalTooltip"));
        // From here on the view owns itself, so it stays alive until OnDropViewInstance clears
        // this property.
        view.CustomCanvas(view.SharedAs<BorderedCanvas>());
        view.CustomFlyout(flyout);
    } catch (const std::exception&) {
        // The cause is replaced by one fixed text, whichever step failed.
        throw std::invalid_argument("Wrong tooltip configuration");
    }
}

void ReactTooltipViewManager::DictionaryAddOrUpdate(BorderedCanvas& view, bool keepOpen) {
    // Updates the existing entry so that the close number survives. If it went back to 0, the next
    // exit would take number 1 again and an older pending close numbered 1 could hide the tooltip
    // too early.
    auto entry = keepOpen_.TryGetValue(view).value_or(KeepOpen{});
    entry.keepOpen = keepOpen;
    keepOpen_.AddOrUpdate(view, entry);
}

void ReactTooltipViewManager::SectionOnPointerEntered(BorderedCanvas& view) {
    auto flyout = view.CustomFlyout();
    if (!flyout) return;  // no tooltip built yet
    // Also runs when the pointer returns during the delay; the flag set next then stops the
    // pending close.
    flyout->ShowAt(view);
    DictionaryAddOrUpdate(view, true);
}

void ReactTooltipViewManager::OnPointerExited(BorderedCanvas& view) {
    auto flyout = view.CustomFlyout();
    // After a light dismiss there is nothing to close, so no timer is started.
    if (!flyout || !flyout->IsOpen()) return;
    auto entry = keepOpen_.TryGetValue(view).value_or(KeepOpen{});
    entry.keepOpen = false;
    // Example: the area is left at 0 ms (close 1), the tooltip entered at 100 and left at 120
    // (close 2). At 150 the flag is clear, but 1 is not the latest number, so nothing happens; at
    // 270 close 2 matches and hides.
    const auto close = ++entry.close;
    keepOpen_.AddOrUpdate(view, entry);
    // The wait is a timer on the process clock; the decision is taken on the UI thread.
    auto ui = Platform::Dispatcher::CurrentHandle();
    // The timer callback itself touches neither keepOpen_ nor the flyout; it just posts to the
    // dispatcher captured above.
    Platform::Clock::Current().ScheduleAfter(
        CloseDelay,
        [ui, self = weak_from_this(), weakView = std::weak_ptr<BorderedCanvas>(view.SharedAs<BorderedCanvas>()),
         weakFlyout = std::weak_ptr<Xaml::Flyout>(flyout), close] {
            ui.TryPost([self, weakView, weakFlyout, close] {
                auto m = self.lock();
                auto v = weakView.lock();
                // This is the flyout that was open at the exit, so a tooltip built during the
                // delay is not hidden by this close.
                auto f = weakFlyout.lock();
                if (!m || !v || !f) return;
                auto now = m->keepOpen_.TryGetValue(*v);
                // A dropped view has no entry any more, which also ends here without hiding.
                if (now && !now->keepOpen && now->close == close) f->Hide();
            });
        });
}

// A parent that is not a BorderedCanvas is ignored without an error, here and in the other child
// operations.
void ReactTooltipViewManager::AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t) {
    if (auto* canvas = dynamic_cast<BorderedCanvas*>(&parent)) canvas->AppendChild(child);
}

void ReactTooltipViewManager::RemoveAllChildren(Xaml::FrameworkElement& parent) {
    if (auto* canvas = dynamic_cast<BorderedCanvas*>(&parent)) canvas->ClearChildren();
}

void ReactTooltipViewManager::RemoveChildAt(Xaml::FrameworkElement& parent, std::int64_t index) {
    auto* canvas = dynamic_cast<BorderedCanvas*>(&parent);
    // The sign is tested before the conversion to an unsigned type. With three children, 0 to 2
    // are accepted, while -1 and 3 are ignored.
    if (canvas && index >= 0 && static_cast<std::size_t>(index) < canvas->Children().size())
        canvas->RemoveChildAt(static_cast<std::size_t>(index));
}

void ReactTooltipViewManager::ReplaceChild(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& oldChild,
                                           const Xaml::UIElementPtr& newChild) {
    auto* canvas = dynamic_cast<BorderedCanvas*>(&parent);
    if (!canvas) return;
    const auto& children = canvas->Children();
    // Matches by pointer identity and returns straight after the replacement, so the loop does not
    // go on over a list that has just changed. An unknown old child changes nothing.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i] == oldChild) return canvas->ReplaceChild(i, newChild);
}

void ReactTooltipViewManager::OnDropViewInstance(BorderedCanvas& view) {
    // Removing the entry first makes a close that is still pending find nothing. The flyout is
    // hidden before its property is cleared, since that property is how it is reached. The caller
    // must hold the view throughout, because the last statement gives up the view's reference to
    // itself.
    keepOpen_.Remove(view);
    if (auto flyout = view.CustomFlyout()) flyout->Hide();
    view.CustomFlyout(nullptr);
    view.CustomCanvas(nullptr);  // the view referred to itself
}

void ReactTooltipViewManager::Register(React::ViewManagerBuilder<ReactTooltipViewManager, BorderedCanvas>& b) {
    using M = ReactTooltipViewManager;
    // These names are what the script side uses, so changing one breaks its callers.
    b.Name("RCTTooltipView");
    b.Property("tooltipConfig", &M::SetTooltipText);
    b.DirectEvent("HyperlinkPress", &M::HyperlinkPress);
    b.Children(&M::AddView, &M::RemoveAllChildren, &M::RemoveChildAt, &M::ReplaceChild);
    b.OnDrop(&M::OnDropViewInstance);
}

}  // namespace QX::ReactNativeTessal::Views::ReactTooltipView
