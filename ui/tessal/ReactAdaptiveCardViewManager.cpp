/*
 * Parses a card and its optional host configuration, renders them and swaps the result into the
 * view's grid. The steps that parse and render run before the grid is touched, so a failure there
 * leaves the earlier card in place. Errors from the whole path meet in UseCardJson, which raises
 * them as an event or passes them on. The manager keeps the latest result of all views in one
 * field and, separately, the shown result of each view until that view is dropped.
 */
#include "ui/tessal/ReactAdaptiveCardViewManager.h"

#include <stdexcept>

#include "platform/json/Json.h"
#include "platform/winrt/Launcher.h"
#include "platform/xaml/ScrollViewer.h"

namespace QX::ReactNativeTessal::Views::ReactAdaptiveCardView {

namespace WinRT = ::Velmo::Platform::WinRT;
using ::Velmo::Platform::Json;

namespace {
// The JSON text of a member that must be an object.
std::string ObjectText(const React::JSValue& value, const char* what) {
    // The prefix ends up in the error text, for example "The card is not a JSON object."
    if (!value.is_object()) throw std::invalid_argument(std::string(what) + " is not a JSON object.");
    return ::Velmo::Platform::DumpJs(value);
}
}  // namespace

std::shared_ptr<Xaml::Grid> ReactAdaptiveCardViewManager::CreateView() {
    auto grid = std::make_shared<Xaml::Grid>();
    grid->Margin(Xaml::Thickness::Uniform(0));
    // One star column takes the full width, and one auto row takes its height from the content.
    grid->ColumnDefinitions().push_back({Xaml::GridLength::Star()});
    grid->RowDefinitions().push_back({Xaml::GridLength::Auto()});
    return grid;
}

void ReactAdaptiveCardViewManager::UseCardJson(Xaml::Grid& view, React::JSValueObject content) {
    try {
        Render(view, content);
    } catch (const std::exception& e) {
        // With no event handler connected, the original exception goes on to the caller instead of
        // being lost.
        if (!RenderError) throw;
        RenderError(view, e.what());
    }
}

void ReactAdaptiveCardViewManager::Render(Xaml::Grid& view, const React::JSValueObject& content) {
    auto card = Cards::AdaptiveCard::FromJsonString(ObjectText(content["content"], "The card")).AdaptiveCard;
    Cards::AdaptiveCardRenderer renderer;
    // A null host configuration is skipped, which leaves the renderer with its own defaults.
    if (const auto& hostConfig = content["hostConfig"]; !hostConfig.is_null())
        renderer.HostConfig(
            Cards::AdaptiveHostConfig::FromJsonString(ObjectText(hostConfig, "The host configuration")).HostConfig);
    auto rendered = renderer.RenderAdaptiveCard(card);
    // Stored before the check below, so it can also be a result that produced no element and is
    // not shown.
    renderResult_ = rendered;
    if (!rendered->FrameworkElement()) {
        const auto& errors = rendered->Errors();
        // Only the first renderer error is reported; the fixed text covers a result that lists
        // none.
        throw std::runtime_error(errors.empty() ? "The card rendered no element." : errors.front().Message);
    }
    // The handler is a static method, so the card's actions hold no pointer to this manager.
    rendered->Action(&ReactAdaptiveCardViewManager::RenderResultAction);

    auto border = std::make_shared<Xaml::Border>();
    border->Child(rendered->FrameworkElement());
    auto scroll = std::make_shared<Xaml::ScrollViewer>();
    scroll->VerticalScrollBarVisibility(Xaml::ScrollBarVisibility::Auto);
    scroll->Content(border);
    // The view changes only from here on. The old card's entry is replaced last, once its elements
    // have left the grid.
    view.ClearChildren();
    view.AppendChild(scroll);
    shown_.AddOrUpdate(view, std::move(rendered));
}

void ReactAdaptiveCardViewManager::RenderResultAction(Cards::RenderedAdaptiveCard&,
                                                      Cards::AdaptiveActionEventArgs& args) {
    // The cast gives null for any other kind of action, which is then ignored.
    auto open = std::dynamic_pointer_cast<Cards::AdaptiveOpenUrlAction>(args.Action);
    if (!open) return;
    try {
        // Only web addresses: a card must not open files or hand text to other programs' protocols.
        WinRT::Uri uri(open->Url);
        if ((uri.SchemeName() != "http" && uri.SchemeName() != "https") || uri.Host().empty()) return;
        // The launch completes at once; its result is not examined.
        WinRT::Launcher::LaunchUriAsync(uri);
    } catch (const std::exception&) {
        // A failure to open the address is ignored.
    }
}

void ReactAdaptiveCardViewManager::SetBorderRadius(Xaml::Grid& view, double radius) {
    // Overwrites all four corners, so the order of calls matters: top left 4 and then 8 here gives
    // 8 everywhere, while 8 here and then top left 4 gives 4, 8, 8, 8.
    view.CornerRadius(Xaml::CornerRadius::Uniform(radius));
}
void ReactAdaptiveCardViewManager::SetBorderTopLeftRadius(Xaml::Grid& view, double radius) {
    SetCorner(view, &Xaml::CornerRadius::TopLeft, radius);
}
void ReactAdaptiveCardViewManager::SetBorderTopRightRadius(Xaml::Grid& view, double radius) {
    SetCorner(view, &Xaml::CornerRadius::TopRight, radius);
}
void ReactAdaptiveCardViewManager::SetBorderBottomLeftRadius(Xaml::Grid& view, double radius) {
    SetCorner(view, &Xaml::CornerRadius::BottomLeft, radius);
}
void ReactAdaptiveCardViewManager::SetBorderBottomRightRadius(Xaml::Grid& view, double radius) {
    SetCorner(view, &Xaml::CornerRadius::BottomRight, radius);
}

void ReactAdaptiveCardViewManager::SetCorner(Xaml::Grid& view, double Xaml::CornerRadius::*corner, double radius) {
    // This is a copy, so the changed corner takes effect only when the whole radius is written
    // back; the other three keep their values.
    auto r = view.CornerRadius();
    r.*corner = radius;
    view.CornerRadius(r);
}

void ReactAdaptiveCardViewManager::Register(React::ViewManagerBuilder<ReactAdaptiveCardViewManager, Xaml::Grid>& b) {
    using M = ReactAdaptiveCardViewManager;
    b.Name("RCTAdaptiveCardView");
    b.Property("content", &M::UseCardJson);
    b.Property("borderRadius", &M::SetBorderRadius);
    b.Property("borderTopLeftRadius", &M::SetBorderTopLeftRadius);
    b.Property("borderTopRightRadius", &M::SetBorderTopRightRadius);
    b.Property("borderBottomLeftRadius", &M::SetBorderBottomLeftRadius);
    b.Property("borderBottomRightRadius", &M::SetBorderBottomRightRadius);
    // Connecting the event is what makes UseCardJson report failures through it instead of
    // rethrowing them.
    b.DirectEvent("RenderError", &M::RenderError);
    // Dropping a view removes its entry from the shown cards.
    b.OnDrop(&M::OnDropViewInstance);
}

}  // namespace QX::ReactNativeTessal::Views::ReactAdaptiveCardView
