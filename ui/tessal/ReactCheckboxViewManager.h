#pragma once
// "RCTCheckboxView": a check box with a text label, an optional third state and theme colours chosen by
// resource key; and "RCTRadioButtonView": a radio button with a wrapped label, a group name and five state
// colours in its own copy of the packaged radio dictionary.
#include <optional>
#include <string>

#include "platform/react/ViewManager.h"
#include "platform/xaml/Controls.h"

namespace QX::ReactNativeTessal::Views::ReactCheckboxView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

class ReactCheckboxViewManager {
public:
    React::ViewEvent<Xaml::CheckBox, std::optional<bool>> Checked;

    // Removes every "#"; exactly six characters left give an opaque brush of those three hexadecimal
    // pairs (blanks around a pair's digits are tolerated), another length no brush; a six-character text
    // with a pair that is not hexadecimal is an error.
    static Xaml::SolidColorBrushPtr ColorToBrush(const std::string& text);

    std::shared_ptr<Xaml::CheckBox> CreateView();
    void SetValue(Xaml::CheckBox& view, std::optional<bool> value) { view.IsChecked(value); }
    void SetIsThreeState(Xaml::CheckBox& view, bool value) { view.IsThreeState(value); }
    void SetLabel(Xaml::CheckBox& view, std::string label) { view.Content(std::move(label)); }
    void SetColors(Xaml::CheckBox& view, React::JSValueObject colors);
    void SetDisabled(Xaml::CheckBox& view, bool disabled);
    void SetFontFamily(Xaml::CheckBox& view, std::string family);

    static void Register(React::ViewManagerBuilder<ReactCheckboxViewManager, Xaml::CheckBox>& b);
};

}  // namespace QX::ReactNativeTessal::Views::ReactCheckboxView

namespace QX::ReactNativeTessal::Views::ReactRadioButtonView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

class ReactRadioButtonManager {
public:
    React::ViewEvent<Xaml::RadioButton, bool> ChangeEvent;

    std::shared_ptr<Xaml::RadioButton> CreateView();
    void SetChecked(Xaml::RadioButton& view, bool checked) { view.IsChecked(checked); }
    void SetGroupName(Xaml::RadioButton& view, std::string group) { view.GroupName(std::move(group)); }
    void SetName(Xaml::RadioButton& view, std::string name) { view.Name(std::move(name)); }
    void SetLabel(Xaml::RadioButton& view, std::string label);
    void SetBackgroundColor(Xaml::RadioButton& view, Xaml::BrushPtr brush);
    void SetColor(Xaml::RadioButton& view, Xaml::BrushPtr brush);
    void SetColorHovered(Xaml::RadioButton& view, Xaml::BrushPtr brush);
    void SetColorPressed(Xaml::RadioButton& view, Xaml::BrushPtr brush);
    void SetColorDisabled(Xaml::RadioButton& view, Xaml::BrushPtr brush);
    void SetDisabled(Xaml::RadioButton& view, bool disabled);
    void SetFontFamily(Xaml::RadioButton& view, std::string family);
    void SetFontSize(Xaml::RadioButton& view, double size);
    // Colour replacement in the view's own resources: the brush must be a solid-colour brush.
    static void SetResourceColor(Xaml::RadioButton& view, const Xaml::BrushPtr& brush, const std::string& key);

    static void Register(React::ViewManagerBuilder<ReactRadioButtonManager, Xaml::RadioButton>& b);
};

}  // namespace QX::ReactNativeTessal::Views::ReactRadioButtonView
