#pragma once
// "RCTHyperlinkButtonView": a hyperlink button whose text is a child text view, underlined while the
// pointer is over it and coloured by state. Its style values are kept per view: a value set on one view
// styles the children added to that view afterwards.
#include <optional>
#include <string>

#include "platform/react/ViewManager.h"
#include "platform/xaml/Controls.h"
#include "ui/tessal/CustomKeyedDictionary.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views::ReactHyperlinkButtonView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

struct HyperlinkStyle {
    Xaml::SolidColorBrushPtr MainColor;
    Xaml::SolidColorBrushPtr DisabledColor;
    Xaml::SolidColorBrushPtr PressedColor;
    std::optional<Xaml::FontFamily> FontString;
    std::int32_t FontSize = 0;
    std::int32_t LineHeight = 0;
};

// An added child is styled; a replacing one is not.
class ReactHyperlinkButtonViewManager : public Shared::ContentChildren<Xaml::HyperlinkButton> {
public:
    React::ViewEvent<Xaml::HyperlinkButton, React::JSValue> Focus;
    React::ViewEvent<Xaml::HyperlinkButton, React::JSValue> Blur;
    React::ViewEvent<Xaml::HyperlinkButton, React::JSValue> Click;

    std::shared_ptr<Xaml::HyperlinkButton> CreateView();

    void SetColor(Xaml::HyperlinkButton& view, Xaml::BrushPtr brush);
    void SetForegroundColorDisabled(Xaml::HyperlinkButton& view, Xaml::BrushPtr brush);
    void SetForegroundColorPressed(Xaml::HyperlinkButton& view, Xaml::BrushPtr brush);
    void SetFontFamily(Xaml::HyperlinkButton& view, std::string family);
    void SetFontSize(Xaml::HyperlinkButton& view, std::int32_t size);
    void SetLineHeight(Xaml::HyperlinkButton& view, std::int32_t height);
    void SetDisabled(Xaml::HyperlinkButton& view, bool disabled);

    void AddView(Xaml::FrameworkElement& parent, const Xaml::UIElementPtr& child, std::int64_t index);
    void OnDropViewInstance(Xaml::HyperlinkButton& view) { styles_.Remove(view); }

    static void Register(React::ViewManagerBuilder<ReactHyperlinkButtonViewManager, Xaml::HyperlinkButton>& b);

private:
    HyperlinkStyle StyleOf(Xaml::HyperlinkButton& view) const;
    void Update(Xaml::HyperlinkButton& view, const std::function<void(HyperlinkStyle&)>& change);
    ReactIconButtonView::CustomKeyedDictionary<Xaml::HyperlinkButton, HyperlinkStyle> styles_;
};

}  // namespace QX::ReactNativeTessal::Views::ReactHyperlinkButtonView
