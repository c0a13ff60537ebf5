/*
 * Implements the two container views. The acrylic setters change one field of a record kept per
 * view and then rebuild the background from the whole record, so properties may arrive in any
 * order. The drop shadow setters keep no record: they write straight to the panel and send a
 * failure to the console instead of passing it on.
 */
#include "ui/tessal/ReactPanelViewManagers.h"

#include "platform/winrt/ApiInformation.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views::ReactAcrylicView {

// The platform is asked once, at construction, and the answer is const for the manager's life.
ReactAcrylicViewManager::ReactAcrylicViewManager()
    : IsAcrylicSupported(::Velmo::Platform::WinRT::ApiInformation::IsTypePresent(AcrylicBrushType)) {}

// Works on a copy, starting from an empty record for a new view. The copy must be stored before
// the update, because UpdateBackgroundBrush reads the record from the dictionary again.
void ReactAcrylicViewManager::Change(Xaml::Page& view, const std::function<void(BackgroundBrushProperties&)>& change) {
    auto props = _backgroundBrushProperties.TryGetValue(view).value_or(BackgroundBrushProperties{});
    change(props);
    _backgroundBrushProperties.AddOrUpdate(view, std::move(props));
    UpdateBackgroundBrush(view);
}

void ReactAcrylicViewManager::SetTintColor(Xaml::Page& view, Xaml::BrushPtr brush) {
    Change(view, [&](BackgroundBrushProperties& p) { p.AcrylicTintColor = Shared::AsSolid(brush); });
}
void ReactAcrylicViewManager::SetFallbackColor(Xaml::Page& view, Xaml::BrushPtr brush) {
    Change(view, [&](BackgroundBrushProperties& p) { p.FallbackColor = Shared::AsSolid(brush); });
}
void ReactAcrylicViewManager::SetTintOpacity(Xaml::Page& view, double opacity) {
    Change(view, [&](BackgroundBrushProperties& p) { p.AcrylicOpacity = opacity; });
}
void ReactAcrylicViewManager::SetBackgroundSource(Xaml::Page& view, std::optional<std::string> source) {
    // Moving out of the captured argument is fine because Change runs the function once.
    Change(view, [&](BackgroundBrushProperties& p) { p.AcrylicSource = std::move(source); });
}

void ReactAcrylicViewManager::UpdateBackgroundBrush(Xaml::Page& view) {
    auto p = _backgroundBrushProperties.TryGetValue(view).value_or(BackgroundBrushProperties{});
    // Without a fallback colour the page keeps the background it has. If tintColor and tintOpacity
    // come first they are just stored, and the later fallbackColor builds the acrylic brush from
    // all three.
    if (!p.FallbackColor) return;
    // The opacity test asks whether a value was set, not whether it is non-zero, so an opacity of
    // 0 still gives an acrylic brush.
    if (!IsAcrylicSupported || !p.AcrylicOpacity || !p.AcrylicTintColor) {
        view.Background(p.FallbackColor);
        return;
    }
    auto acrylic = std::make_shared<Xaml::AcrylicBrush>();
    // An unset source does not equal "app", so it takes HostBackdrop like any other word.
    acrylic->BackgroundSource(p.AcrylicSource == "app" ? Xaml::AcrylicBackgroundSource::Backdrop
                                                       : Xaml::AcrylicBackgroundSource::HostBackdrop);
    acrylic->TintColor(p.AcrylicTintColor->Color());
    acrylic->FallbackColor(p.FallbackColor->Color());
    acrylic->TintOpacity(*p.AcrylicOpacity);
    view.Background(acrylic);
}

void ReactAcrylicViewManager::Register(React::ViewManagerBuilder<ReactAcrylicViewManager, Xaml::Page>& b) {
    using M = ReactAcrylicViewManager;
    b.Name("RCTAcrylicView");
    b.Property("tintColor", &M::SetTintColor);
    b.Property("fallbackColor", &M::SetFallbackColor);
    b.Property("tintOpacity", &M::SetTintOpacity);
    b.Property("backgroundSource", &M::SetBackgroundSource);
    b.Children(&M::AddView, &M::RemoveAllChildren, &M::RemoveChildAt, &M::ReplaceChild);
    // Removes the view's record when the view goes away.
    b.OnDrop(&M::OnDropViewInstance);
}

}  // namespace QX::ReactNativeTessal::Views::ReactAcrylicView

namespace QX::ReactNativeTessal::Views::ReactDropShadowPanelView {

namespace {
// Runs the function at once, so the setters' lambdas can capture their arguments by reference.
// Exceptions derived from std::exception end here and do not fail the property update; others pass
// through.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Shared::WriteToConsole(e);
    }
}
}  // namespace

// These values are set before the panel is handed out, so property updates start from them.
std::shared_ptr<Xaml::DropShadowPanel> ReactDropShadowPanelViewManager::CreateView() {
    auto panel = std::make_shared<Xaml::DropShadowPanel>();
    panel->TabNavigation(Xaml::KeyboardNavigationMode::Local);
    panel->UseSystemFocusVisuals(false);
    return panel;
}

void ReactDropShadowPanelViewManager::SetBlurRadius(Xaml::DropShadowPanel& view, double radius) {
    Guarded([&] { view.BlurRadius(radius); });
}
void ReactDropShadowPanelViewManager::SetOffsetX(Xaml::DropShadowPanel& view, double offset) {
    Guarded([&] { view.OffsetX(offset); });
}
void ReactDropShadowPanelViewManager::SetOffsetY(Xaml::DropShadowPanel& view, double offset) {
    Guarded([&] { view.OffsetY(offset); });
}
void ReactDropShadowPanelViewManager::SetShadowOpacity(Xaml::DropShadowPanel& view, double opacity) {
    Guarded([&] { view.ShadowOpacity(opacity); });
}
void ReactDropShadowPanelViewManager::SetColor(Xaml::DropShadowPanel& view, Xaml::BrushPtr brush) {
    Guarded([&] {
        // A null result from AsSolid leaves the shadow's present colour unchanged.
        if (auto solid = Shared::AsSolid(brush)) view.Color(solid->Color());
    });
}

void ReactDropShadowPanelViewManager::Register(
    React::ViewManagerBuilder<ReactDropShadowPanelViewManager, Xaml::DropShadowPanel>& b) {
    using M = ReactDropShadowPanelViewManager;
    b.Name("RCTDropShadowPanelView");
    b.Property("blurRadius", &M::SetBlurRadius);
    b.Property("offsetX", &M::SetOffsetX);
    b.Property("offsetY", &M::SetOffsetY);
    b.Property("shadowOpacity", &M::SetShadowOpacity);
    b.Property("color", &M::SetColor);
    // The four child handlers come from the ContentChildren base. No drop handler is registered,
    // since this manager stores nothing per view.
    b.Children(&M::AddView, &M::RemoveAllChildren, &M::RemoveChildAt, &M::ReplaceChild);
}

}  // namespace QX::ReactNativeTessal::Views::ReactDropShadowPanelView
