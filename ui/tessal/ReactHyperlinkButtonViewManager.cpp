/*
 * Creates hyperlink buttons whose text is styled from values stored per view. The property setters
 * mostly just record a value in the style dictionary; AddView applies the font, line height and
 * colour to the text when a child arrives, and a click applies the pressed colour. The disabled
 * state is the exception, as it goes straight to the button and AddView reads it back from there.
 * Clicks and focus changes are passed on to the JavaScript with the view's tag, while hovering
 * only underlines the text.
 */
#include "ui/tessal/ReactHyperlinkButtonViewManager.h"

#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views::ReactHyperlinkButtonView {

namespace {
// Gives null when the content is missing or is not a text block, so callers test the result before
// styling it.
std::shared_ptr<Xaml::TextBlock> ContentText(Xaml::HyperlinkButton& view) {
    return std::dynamic_pointer_cast<Xaml::TextBlock>(view.Content());
}

// The payload of the link's events: the routed event's target view.
React::JSValue Args(Xaml::HyperlinkButton& view) { return React::JSValue{{"target", view.Tag()}}; }

void Decorate(Xaml::HyperlinkButton& view, Xaml::TextDecorations decorations) {
    auto text = ContentText(view);
    if (!text) return;
    // The runs are decorated as well as the block, so both carry the same underline state.
    for (const auto& run : text->Inlines()) run->TextDecorations(decorations);
    text->TextDecorations(decorations);
}
}  // namespace

HyperlinkStyle ReactHyperlinkButtonViewManager::StyleOf(Xaml::HyperlinkButton& view) const {
    // A view that has no entry yet gets a default style, so reading works before the first setter
    // has run.
    return styles_.TryGetValue(view).value_or(HyperlinkStyle{});
}

void ReactHyperlinkButtonViewManager::Update(Xaml::HyperlinkButton& view,
                                             const std::function<void(HyperlinkStyle&)>& change) {
    // The style is copied, changed and stored again, so setting one value keeps the others.
    // Nothing here touches the text already shown: a new colour or font waits for the next child.
    auto style = StyleOf(view);
    change(style);
    styles_.AddOrUpdate(view, std::move(style));
}

std::shared_ptr<Xaml::HyperlinkButton> ReactHyperlinkButtonViewManager::CreateView() {
    auto button = std::make_shared<Xaml::HyperlinkButton>();
    button->Style(
        Shared::Resource<Xaml::Style>(*Xaml::XamlReader::LoadDictionary(Shared::Assets::Hyperlink), "TessalStyle"));
    button->Click.Add([this](Xaml::UIElement& s, Xaml::RoutedEventArgs&) {
        auto& b = static_cast<Xaml::HyperlinkButton&>(s);
        // The pressed colour is looked up at the click, so a value set after the child was added
        // still applies. No handler puts the earlier colour back, so the text keeps it until
        // something else sets the foreground. The event is sent even when there is no text to
        // colour.
        if (auto text = ContentText(b))
            if (auto pressed = StyleOf(b).PressedColor) text->Foreground(pressed);
        Click(b, Args(b));
    });
    button->LostFocus.Add([this](Xaml::UIElement& s, Xaml::RoutedEventArgs&) {
        auto& b = static_cast<Xaml::HyperlinkButton&>(s);
        Blur(b, Args(b));
    });
    button->GotFocus.Add([this](Xaml::UIElement& s, Xaml::RoutedEventArgs&) {
        auto& b = static_cast<Xaml::HyperlinkButton&>(s);
        Focus(b, Args(b));
    });
    button->PointerEntered.Add([](Xaml::UIElement& s, Xaml::PointerRoutedEventArgs&) {
        Decorate(static_cast<Xaml::HyperlinkButton&>(s), Xaml::TextDecorations::Underline);
    });
    button->PointerExited.Add([](Xaml::UIElement& s, Xaml::PointerRoutedEventArgs&) {
        Decorate(static_cast<Xaml::HyperlinkButton&>(s), Xaml::TextDecorations::None);
    });
    button->UseSystemFocusVisuals(false);
    // An empty text block stands in until a child is added, so hovering and clicking already find
    // a text to work on.
    button->Content(std::make_shared<Xaml::TextBlock>());
    return button;
}

void ReactHyperlinkButtonViewManager::SetColor(Xaml::HyperlinkButton& view, Xaml::BrushPtr brush) {
    Update(view, [&](HyperlinkStyle& s) { s.MainColor = Shared::AsSolid(brush); });
}
void ReactHyperlinkButtonViewManager::SetForegroundColorDisabled(Xaml::HyperlinkButton& view, Xaml::BrushPtr brush) {
    Update(view, [&](HyperlinkStyle& s) { s.DisabledColor = Shared::AsSolid(brush); });
}
void ReactHyperlinkButtonViewManager::SetForegroundColorPressed(Xaml::HyperlinkButton& view, Xaml::BrushPtr brush) {
    Update(view, [&](HyperlinkStyle& s) { s.PressedColor = Shared::AsSolid(brush); });
}
void ReactHyperlinkButtonViewManager::SetFontFamily(Xaml::HyperlinkButton& view, std::string family) {
    Update(view, [&](HyperlinkStyle& s) { s.FontString = Xaml::FontFamily{family}; });
}
void ReactHyperlinkButtonViewManager::SetFontSize(Xaml::HyperlinkButton& view, std::int32_t size) {
    Update(view, [&](HyperlinkStyle& s) { s.FontSize = size; });
}
void ReactHyperlinkButtonViewManager::SetLineHeight(Xaml::HyperlinkButton& view, std::int32_t height) {
    Update(view, [&](HyperlinkStyle& s) { s.LineHeight = height; });
}
void ReactHyperlinkButtonViewManager::SetDisabled(Xaml::HyperlinkButton& view, bool disabled) {
    // The flag is not part of the stored style, and changing it does not recolour the text by
    // itself.
    Shared::SetDisabled(view, disabled);
}

void ReactHyperlinkButtonViewManager::AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child,
                                              std::int64_t) {
    auto* button = dynamic_cast<Xaml::HyperlinkButton*>(&parent);
    if (!button) return;
    // The child replaces whatever the button held, and the index is ignored. A child that is not a
    // text block is still shown, but gets none of the style.
    button->Content(child);
    auto text = ContentText(*button);
    if (!text) return;
    // The view's style values as they stand now; values the JavaScript never set leave the text's own.
    auto style = StyleOf(*button);
    if (style.FontString) text->FontFamily(*style.FontString);
    // A size of zero or less leaves the text's own size in place, whereas the line height below is
    // passed on without such a check.
    if (style.FontSize > 0) text->FontSize(static_cast<double>(style.FontSize));
    text->LineHeight(static_cast<double>(style.LineHeight));
    // The choice depends on the state at the moment of adding: a child added while the button is
    // disabled keeps the disabled colour after it is enabled. If the chosen colour is not set, the
    // other one is not used in its place and the text keeps its own brush.
    auto color = button->IsEnabled() ? style.MainColor : style.DisabledColor;
    if (color) text->Foreground(color);
}

void ReactHyperlinkButtonViewManager::Register(
    React::ViewManagerBuilder<ReactHyperlinkButtonViewManager, Xaml::HyperlinkButton>& b) {
    using M = ReactHyperlinkButtonViewManager;
    b.Name("RCTHyperlinkButtonView");
    b.Property("color", &M::SetColor);
    b.Property("foregroundColorDisabled", &M::SetForegroundColorDisabled);
    b.Property("foregroundColorPressed", &M::SetForegroundColorPressed);
    b.Property("fontFamily", &M::SetFontFamily);
    b.Property("fontSize", &M::SetFontSize);
    b.Property("lineHeight", &M::SetLineHeight);
    b.Property("disabled", &M::SetDisabled);
    // These three events bubble and are named without a prefix here; the JavaScript side receives
    // the click as "topClick".
    b.BubblingEvent("Focus", &M::Focus);
    b.BubblingEvent("Blur", &M::Blur);
    b.BubblingEvent("Click", &M::Click);
    b.Children(&M::AddView, &M::RemoveAllChildren, &M::RemoveChildAt, &M::ReplaceChild);
    b.OnDrop(&M::OnDropViewInstance);
}

}  // namespace QX::ReactNativeTessal::Views::ReactHyperlinkButtonView
