/*
 * Divides a control into typed properties, kept in the layered store of its base class, and a
 * private record of the template in use. Accessors come in pairs of one name, the reader without
 * an argument and the writer with one. A template change fills the record through ApplyTemplate,
 * while pointer, press and enablement changes go through UpdateVisualState to GoToState, which
 * uses what was prepared. ContentControl adds a single content value that may be an element, and
 * Page differs from it only in its type name and style key.
 */
#pragma once
// Controls: enablement, tab navigation, colours, border, font, and a template. A control takes its
// platform default style when it enters the tree; its template is applied then, and again whenever its
// Style or Template changes while it is in the tree. Applying a template resolves the brushes of its
// visual states' resource keys; the states Normal, PointerOver, Pressed and Disabled pick among them.
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/xaml/FrameworkElement.h"

namespace Velmo::Platform::Xaml {

// Meant as a base: the constructor is protected, and derived classes set their style key, react in
// OnApplyTemplate and may add states by overriding CommonVisualState.
class Control : public FrameworkElement {
public:
    static constexpr std::string_view StaticTypeName = "Control";
    // A change of this property is caught in OnPropertyChanged, which drops any press and
    // recomputes the visual state.
    inline static const TypedProperty<bool> IsEnabledProperty{"IsEnabled", "Control", true};
    inline static const TypedProperty<bool> IsTabStopProperty{"IsTabStop", "Control", true};
    // The default is the largest 32-bit value, 2147483647, so controls with an explicit lower
    // index come before those left alone.
    inline static const TypedProperty<std::int32_t> TabIndexProperty{"TabIndex", "Control",
                                                                     std::numeric_limits<std::int32_t>::max()};
    inline static const TypedProperty<KeyboardNavigationMode> TabNavigationProperty{"TabNavigation", "Control",
                                                                                    KeyboardNavigationMode::Local};
    inline static const TypedProperty<bool> UseSystemFocusVisualsProperty{"UseSystemFocusVisuals", "Control", false};
    inline static const TypedProperty<BrushPtr> BackgroundProperty{"Background", "Control", nullptr};
    inline static const TypedProperty<BrushPtr> ForegroundProperty{"Foreground", "Control", nullptr};
    inline static const TypedProperty<BrushPtr> BorderBrushProperty{"BorderBrush", "Control", nullptr};
    inline static const TypedProperty<Thickness> BorderThicknessProperty{"BorderThickness", "Control", Thickness{}};
    // The type is written with its namespace because, inside this class, the plain name means the
    // accessor functions. FontFamily and the alignment types follow the same pattern.
    inline static const TypedProperty<Xaml::CornerRadius> CornerRadiusProperty{"CornerRadius", "Control",
                                                                               Xaml::CornerRadius{}};
    inline static const TypedProperty<Thickness> PaddingProperty{"Padding", "Control", Thickness{}};
    inline static const TypedProperty<Xaml::FontFamily> FontFamilyProperty{"FontFamily", "Control",
                                                                           Xaml::FontFamily{"Segoe UI"}};
    inline static const TypedProperty<double> FontSizeProperty{"FontSize", "Control", 14.0};
    // Null until a style or the owner sets one; without a template the control has no template
    // root and no parts.
    inline static const TypedProperty<ControlTemplatePtr> TemplateProperty{"Template", "Control", nullptr};
    inline static const TypedProperty<Xaml::HorizontalAlignment> HorizontalContentAlignmentProperty{
        "HorizontalContentAlignment", "Control", Xaml::HorizontalAlignment::Center};
    inline static const TypedProperty<Xaml::VerticalAlignment> VerticalContentAlignmentProperty{
        "VerticalContentAlignment", "Control", Xaml::VerticalAlignment::Center};

    bool IsEnabled() const { return GetValue(IsEnabledProperty); }
    void IsEnabled(bool v) { SetValue(IsEnabledProperty, v); }
    bool IsTabStop() const { return GetValue(IsTabStopProperty); }
    void IsTabStop(bool v) { SetValue(IsTabStopProperty, v); }
    std::int32_t TabIndex() const { return GetValue(TabIndexProperty); }
    void TabIndex(std::int32_t v) { SetValue(TabIndexProperty, v); }
    KeyboardNavigationMode TabNavigation() const { return GetValue(TabNavigationProperty); }
    void TabNavigation(KeyboardNavigationMode v) { SetValue(TabNavigationProperty, v); }
    bool UseSystemFocusVisuals() const { return GetValue(UseSystemFocusVisualsProperty); }
    void UseSystemFocusVisuals(bool v) { SetValue(UseSystemFocusVisualsProperty, v); }
    BrushPtr Background() const { return GetValue(BackgroundProperty); }
    void Background(BrushPtr v) { SetValue(BackgroundProperty, std::move(v)); }
    BrushPtr Foreground() const { return GetValue(ForegroundProperty); }
    void Foreground(BrushPtr v) { SetValue(ForegroundProperty, std::move(v)); }
    BrushPtr BorderBrush() const { return GetValue(BorderBrushProperty); }
    void BorderBrush(BrushPtr v) { SetValue(BorderBrushProperty, std::move(v)); }
    Thickness BorderThickness() const { return GetValue(BorderThicknessProperty); }
    void BorderThickness(Thickness v) { SetValue(BorderThicknessProperty, v); }
    Xaml::CornerRadius CornerRadius() const { return GetValue(CornerRadiusProperty); }
    // A negative or not-a-number corner is refused (std::invalid_argument) and the radius stays.
    void CornerRadius(Xaml::CornerRadius v);
    Thickness Padding() const { return GetValue(PaddingProperty); }
    void Padding(Thickness v) { SetValue(PaddingProperty, v); }
    Xaml::FontFamily FontFamily() const { return GetValue(FontFamilyProperty); }
    void FontFamily(Xaml::FontFamily v) { SetValue(FontFamilyProperty, std::move(v)); }
    double FontSize() const { return GetValue(FontSizeProperty); }
    void FontSize(double v) { SetValue(FontSizeProperty, v); }
    ControlTemplatePtr Template() const { return GetValue(TemplateProperty); }
    void Template(ControlTemplatePtr v) { SetValue(TemplateProperty, std::move(v)); }

    // The named element of the applied template, or null.
    std::shared_ptr<UIElement> GetTemplateChild(std::string_view name) const;
    // Refers to the pointer inside the current template record, which the next apply replaces.
    // Copy the pointer to keep the element beyond that.
    const std::shared_ptr<UIElement>& TemplateRoot() const { return instance_.Root; }
    // The current common visual state: "Disabled", "Pressed", "PointerOver" or "Normal".
    const std::string& VisualState() const { return state_; }
    // The raw pointer flag, not the shown state: for a disabled control under the pointer this is
    // true while VisualState gives "Disabled".
    bool IsPointerOver() const { return pointerOver_; }
    bool IsPressed() const { return pressed_; }

    // Appends to the list without clearing it, which lets ContentControl put its content element
    // in front of the template root.
    void VisualChildren(std::vector<UIElement*>& out) const override;
    // Resolves the theme resources of the styles and the template again (the theme changed).
    void RefreshThemeResources();

protected:
    // Sets a first style key that derived constructors, running later, overwrite. For a Page the
    // key goes from "Control" to "ContentControl" to "Page", and the lookup waits until the tree
    // is entered, so the last one counts.
    Control();
    // The type whose platform style this control takes (set by the platform's control classes).
    void DefaultStyleKey(std::string key) { defaultStyleKey_ = std::move(key); }
    // Called after each rebuild, so an override should fetch its parts again with
    // GetTemplateChild; parts from the previous template are no longer in the record.
    virtual void OnApplyTemplate() {}
    // An override that depends on further state must have UpdateVisualState called when that state
    // changes, since the name is computed only there.
    virtual std::string CommonVisualState() const;
    void UpdateVisualState();
    // For derived classes that handle presses; setting the value it already has does nothing.
    void SetPressed(bool pressed);

    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;
    void OnEnteredTree() override;
    void OnPointerEntered(PointerRoutedEventArgs& e) override;
    void OnPointerExited(PointerRoutedEventArgs& e) override;

private:
    // Without force, an unchanged template is left alone. With force it is built anew, so the old
    // parts are dropped even though the template is the same.
    void ApplyTemplate(bool force);
    void GoToState(const std::string& state);

    std::string defaultStyleKey_;
    // Kept so that a theme change can apply the same default style again without another lookup.
    StylePtr defaultStyle_;
    // Tells "not looked up yet" from "looked up and none found", which a null defaultStyle_ alone
    // could not.
    bool defaultStyleApplied_ = false;
    // The template that instance_ was built from, compared with the Template property to see
    // whether a rebuild is needed.
    ControlTemplatePtr applied_;
    // Holds the root and the named parts by shared pointers, so they live at least until the next
    // apply.
    TemplateInstance instance_;
    // One prepared setter: where a state's value goes and the value itself, with any resource key
    // already looked up.
    struct Resolved {
        // Weak, so a state list does not keep a part alive; a part that is gone is skipped when
        // the state changes.
        std::weak_ptr<DependencyObject> target;
        const DependencyProperty* property;
        std::any value;
    };
    // Keyed by state name and rebuilt by each apply. A state the template does not define has no
    // entry, and switching to it only clears the previous state's values.
    std::map<std::string, std::vector<Resolved>> resolved_;
    // The last computed state, which callers see even when the template defines nothing for it.
    std::string state_ = "Normal";
    // The state whose setters are now on the parts. Kept apart from state_ because a rebuild
    // empties it to force the setters on again, while the reported state stays.
    std::string shownState_;
    bool pointerOver_ = false;
    // Cleared when the pointer leaves or the control is disabled, so a press does not outlast
    // either.
    bool pressed_ = false;
};
using ControlPtr = std::shared_ptr<Control>;

// Shows a single content value. An element given as content is parented to this control, not to
// the presenter within the template.
class ContentControl : public Control {
public:
    static constexpr std::string_view StaticTypeName = "ContentControl";
    // OnPropertyChanged reads both old and new values of this property as ObjectPtr, so the stored
    // type must stay that.
    inline static const TypedProperty<ObjectPtr> ContentProperty{"Content", "ContentControl", nullptr,
                                                                 DependencyProperty::Kind::Structural};
    ContentControl() { DefaultStyleKey("ContentControl"); }
    std::string_view TypeName() const override { return StaticTypeName; }

    ObjectPtr Content() const { return GetValue(ContentProperty); }
    // Content is an element (it becomes this control's child; one with another parent is refused) or a
    // boxed value such as a text.
    void Content(ObjectPtr content);
    // Boxes the text, so ContentElement gives null for it and no visual child is added.
    void Content(std::string text) { Content(BoxString(std::move(text))); }
    // Needed so that a plain nullptr compiles: it would otherwise fit both the pointer and the
    // string overload equally well.
    void Content(std::nullptr_t) { Content(ObjectPtr()); }
    // Null both for empty content and for content that is not an element.
    std::shared_ptr<UIElement> ContentElement() const { return std::dynamic_pointer_cast<UIElement>(Content()); }

    void VisualChildren(std::vector<UIElement*>& out) const override;

protected:
    // Unparents the old element and parents the new one before the base class handles the change.
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;
};

// Where a template shows its control's content.
class ContentPresenter final : public FrameworkElement {
public:
    static constexpr std::string_view StaticTypeName = "ContentPresenter";
    // This class does not derive from Control, so these are separate properties that merely share
    // names. A control's own Background reaches the presenter only when something such as a
    // template binding copies it.
    inline static const TypedProperty<BrushPtr> BackgroundProperty{"Background", "ContentPresenter", nullptr};
    inline static const TypedProperty<BrushPtr> ForegroundProperty{"Foreground", "ContentPresenter", nullptr};
    inline static const TypedProperty<BrushPtr> BorderBrushProperty{"BorderBrush", "ContentPresenter", nullptr};
    inline static const TypedProperty<Thickness> BorderThicknessProperty{"BorderThickness", "ContentPresenter",
                                                                         Thickness{}};
    inline static const TypedProperty<Xaml::CornerRadius> CornerRadiusProperty{"CornerRadius", "ContentPresenter",
                                                                               Xaml::CornerRadius{}};
    std::string_view TypeName() const override { return StaticTypeName; }
};

// Adds no behaviour of its own; the separate key lets the platform resources give pages their own
// default style.
class Page : public ContentControl {
public:
    static constexpr std::string_view StaticTypeName = "Page";
    Page() { DefaultStyleKey("Page"); }
    std::string_view TypeName() const override { return StaticTypeName; }
};

// Applies a theme change to every control in the subtree.
void RefreshThemeResources(UIElement& root);

}  // namespace Velmo::Platform::Xaml
