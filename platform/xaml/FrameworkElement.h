#pragma once
// Elements with a name, a tag, size and layout values, focus visuals, their own resources and a style.
// A style's setters sit below local values; setting another style takes the old style's values away.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "platform/json/Json.h"
#include "platform/xaml/Binding.h"
#include "platform/xaml/Media.h"
#include "platform/xaml/Resources.h"
#include "platform/xaml/UIElement.h"

namespace Velmo::Platform::Xaml {

class FrameworkElement : public UIElement {
public:
    static constexpr std::string_view StaticTypeName = "FrameworkElement";
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    inline static const TypedProperty<std::string> NameProperty{"Name", "FrameworkElement", std::string()};
    inline static const TypedProperty<Json> TagProperty{"Tag", "FrameworkElement", Json()};
    inline static const TypedProperty<double> WidthProperty{"Width", "FrameworkElement", NaN};
    inline static const TypedProperty<double> HeightProperty{"Height", "FrameworkElement", NaN};
    inline static const TypedProperty<double> MinWidthProperty{"MinWidth", "FrameworkElement", 0.0};
    inline static const TypedProperty<double> MinHeightProperty{"MinHeight", "FrameworkElement", 0.0};
    inline static const TypedProperty<Thickness> MarginProperty{"Margin", "FrameworkElement", Thickness{}};
    inline static const TypedProperty<Xaml::HorizontalAlignment> HorizontalAlignmentProperty{
        "HorizontalAlignment", "FrameworkElement", Xaml::HorizontalAlignment::Stretch};
    inline static const TypedProperty<Xaml::VerticalAlignment> VerticalAlignmentProperty{
        "VerticalAlignment", "FrameworkElement", Xaml::VerticalAlignment::Stretch};
    inline static const TypedProperty<Xaml::FlowDirection> FlowDirectionProperty{"FlowDirection", "FrameworkElement",
                                                                                 Xaml::FlowDirection::LeftToRight};
    inline static const TypedProperty<StylePtr> StyleProperty{"Style", "FrameworkElement", nullptr};
    inline static const TypedProperty<Thickness> FocusVisualPrimaryThicknessProperty{
        "FocusVisualPrimaryThickness", "FrameworkElement", Thickness::Uniform(2)};
    inline static const TypedProperty<Thickness> FocusVisualSecondaryThicknessProperty{
        "FocusVisualSecondaryThickness", "FrameworkElement", Thickness::Uniform(1)};
    inline static const TypedProperty<BrushPtr> FocusVisualPrimaryBrushProperty{"FocusVisualPrimaryBrush",
                                                                                "FrameworkElement", nullptr};
    inline static const TypedProperty<BrushPtr> FocusVisualSecondaryBrushProperty{"FocusVisualSecondaryBrush",
                                                                                  "FrameworkElement", nullptr};
    inline static const TypedProperty<Thickness> FocusVisualMarginProperty{"FocusVisualMargin", "FrameworkElement",
                                                                           Thickness{}};
    // The source of the element's data bindings and of its descendants' that have none of their own.
    inline static const TypedProperty<ObjectPtr> DataContextProperty{"DataContext", "FrameworkElement", nullptr};

    std::string Name() const { return GetValue(NameProperty); }
    void Name(std::string v) { SetValue(NameProperty, std::move(v)); }
    Json Tag() const { return GetValue(TagProperty); }
    void Tag(Json v) { SetValue(TagProperty, std::move(v)); }
    double Width() const { return GetValue(WidthProperty); }
    void Width(double v) { SetValue(WidthProperty, v); }
    double Height() const { return GetValue(HeightProperty); }
    void Height(double v) { SetValue(HeightProperty, v); }
    double MinWidth() const { return GetValue(MinWidthProperty); }
    void MinWidth(double v) { SetValue(MinWidthProperty, v); }
    double MinHeight() const { return GetValue(MinHeightProperty); }
    void MinHeight(double v) { SetValue(MinHeightProperty, v); }
    Thickness Margin() const { return GetValue(MarginProperty); }
    void Margin(Thickness v) { SetValue(MarginProperty, v); }
    Xaml::HorizontalAlignment HorizontalAlignment() const { return GetValue(HorizontalAlignmentProperty); }
    void HorizontalAlignment(Xaml::HorizontalAlignment v) { SetValue(HorizontalAlignmentProperty, v); }
    Xaml::VerticalAlignment VerticalAlignment() const { return GetValue(VerticalAlignmentProperty); }
    void VerticalAlignment(Xaml::VerticalAlignment v) { SetValue(VerticalAlignmentProperty, v); }
    Xaml::FlowDirection FlowDirection() const { return GetValue(FlowDirectionProperty); }
    void FlowDirection(Xaml::FlowDirection v) { SetValue(FlowDirectionProperty, v); }
    StylePtr Style() const { return GetValue(StyleProperty); }
    void Style(StylePtr v) { SetValue(StyleProperty, std::move(v)); }
    void FocusVisualPrimaryThickness(Thickness v) { SetValue(FocusVisualPrimaryThicknessProperty, v); }
    Thickness FocusVisualPrimaryThickness() const { return GetValue(FocusVisualPrimaryThicknessProperty); }
    void FocusVisualSecondaryThickness(Thickness v) { SetValue(FocusVisualSecondaryThicknessProperty, v); }
    Thickness FocusVisualSecondaryThickness() const { return GetValue(FocusVisualSecondaryThicknessProperty); }
    void FocusVisualPrimaryBrush(BrushPtr v) { SetValue(FocusVisualPrimaryBrushProperty, std::move(v)); }
    void FocusVisualSecondaryBrush(BrushPtr v) { SetValue(FocusVisualSecondaryBrushProperty, std::move(v)); }
    void FocusVisualMargin(Thickness v) { SetValue(FocusVisualMarginProperty, v); }
    Thickness FocusVisualMargin() const { return GetValue(FocusVisualMarginProperty); }

    // The element's own resources (an empty dictionary until something is stored).
    ResourceDictionary& Resources();
    const ResourceDictionaryPtr& ResourcesPtr() const { return resources_; }
    const ResourceDictionary* OwnResources() const override { return resources_.get(); }
    void Resources(ResourceDictionaryPtr dictionary);

    // Resource lookup: own resources, the ancestors', the application's, then the platform's theme
    // resources of the application's theme. Null when no one has the key.
    ObjectPtr FindResource(std::string_view key) const;
    // The same without the platform's resources.
    ObjectPtr FindResourceInTree(std::string_view key) const;

    // The element of that name in this element's subtree (this one included), or null.
    std::shared_ptr<FrameworkElement> FindName(std::string_view name);

    ObjectPtr DataContext() const { return GetValue(DataContextProperty); }
    void DataContext(ObjectPtr v) { SetValue(DataContextProperty, std::move(v)); }
    // The data context that applies here: the own one, else the nearest ancestor's.
    ObjectPtr EffectiveDataContext() const;
    // Binds the property one way to the data context's property of that name (and takes its value now).
    DataBinding& SetBinding(const DependencyProperty& property, std::string path);
    const std::vector<std::unique_ptr<DataBinding>>& DataBindings() const { return bindings_; }

protected:
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;
    // Takes the old style's values of the layer away and sets the new style's.
    void ReplaceStyle(const StylePtr& old, const StylePtr& style, Layer layer);

private:
    ResourceDictionaryPtr resources_;
    std::vector<std::unique_ptr<DataBinding>> bindings_;
};
using FrameworkElementPtr = std::shared_ptr<FrameworkElement>;

// The platform's theme dictionaries (Light and Dark) and default styles, read once.
ResourceDictionary& PlatformResources();

}  // namespace Velmo::Platform::Xaml
