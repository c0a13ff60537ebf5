/*
 * Declares the elements as thin typed faces over the property store: a getter or setter mostly
 * just calls GetValue or SetValue with a static property object that carries the name, owner and
 * default. Lists are the exception: a panel's children, a grid's definitions and a text block's
 * runs are ordinary vectors beside the store. Panel supplies the child list and background for
 * Grid, StackPanel and Canvas, as IconElement supplies the brush for PathIcon. Border and
 * TextBlock also override OnPropertyChanged, the hook that runs after a stored value changes.
 */
#pragma once
// The plain elements: panels (grid, stack panel, canvas), border, text block with its runs, path icon,
// image and rectangle.
#include <memory>
#include <string>
#include <vector>

#include "platform/xaml/FrameworkElement.h"
#include "platform/xaml/GridLength.h"

namespace Velmo::Platform::Xaml {

// Owns its children through shared pointers and leaves TypeName to the concrete panels. Children()
// is read-only, so changes to the list have to go through the methods below.
class Panel : public FrameworkElement {
public:
    static constexpr std::string_view StaticTypeName = "Panel";
    // There is one such object in the whole program (inline static), and change handlers recognise
    // a property by its address, as in &e.Property == &IconProperty. A copy would not match.
    inline static const TypedProperty<BrushPtr> BackgroundProperty{"Background", "Panel", nullptr};
    BrushPtr Background() const { return GetValue(BackgroundProperty); }
    void Background(BrushPtr v) { SetValue(BackgroundProperty, std::move(v)); }

    // This is the live list: adding or removing children while looping over it invalidates the
    // iterators, so loop over a copy in that case.
    const std::vector<UIElementPtr>& Children() const { return children_; }
    // Inserts at the index (0 to the count); an element with another parent is refused.
    void InsertChild(std::size_t index, UIElementPtr child);
    // With three children the index is 3, the upper end of what InsertChild accepts, so the new
    // child lands after the last one.
    void AppendChild(UIElementPtr child) { InsertChild(children_.size(), std::move(child)); }
    // To move an element to another panel, copy its shared pointer, remove it here, then insert it
    // there. Inserted first, it would be refused for its old parent; without the copy, this list
    // may hold the last reference.
    void RemoveChildAt(std::size_t index);
    void RemoveChild(const UIElement& child);
    void ClearChildren();
    void ReplaceChild(std::size_t index, UIElementPtr child);

    // The pointers handed out own nothing and are good only while the elements are kept alive
    // elsewhere, normally by the child list.
    void VisualChildren(std::vector<UIElement*>& out) const override;

private:
    std::vector<UIElementPtr> children_;
};
using PanelPtr = std::shared_ptr<Panel>;

// The rows and columns belong to the grid, but the cell a child takes is stored on the child.
class Grid final : public Panel {
public:
    static constexpr std::string_view StaticTypeName = "Grid";
    // The type is written Xaml::CornerRadius because inside the class the plain name means the
    // accessor, which hides the type. The same holds for Orientation, FontFamily and other types
    // that share an accessor's name.
    inline static const TypedProperty<Xaml::CornerRadius> CornerRadiusProperty{"CornerRadius", "Grid",
                                                                               Xaml::CornerRadius{}};
    inline static const TypedProperty<Thickness> PaddingProperty{"Padding", "Grid", Thickness{}};
    inline static const TypedProperty<BrushPtr> BorderBrushProperty{"BorderBrush", "Grid", nullptr};
    inline static const TypedProperty<Thickness> BorderThicknessProperty{"BorderThickness", "Grid", Thickness{}};
    // The row and column of a child (attached to the child).
    inline static const AttachedProperty<std::int32_t> RowProperty{"Row", "Grid", 0, DependencyProperty::Kind::Value,
                                                                   true};
    // A child whose column was never set reads 0, the first column.
    inline static const AttachedProperty<std::int32_t> ColumnProperty{"Column", "Grid", 0,
                                                                      DependencyProperty::Kind::Value, true};
    std::string_view TypeName() const override { return StaticTypeName; }
    Xaml::CornerRadius CornerRadius() const { return GetValue(CornerRadiusProperty); }
    // Validate runs before the store, so a radius it throws on never replaces the current one.
    // Writing through SetValue with the property skips this call.
    void CornerRadius(Xaml::CornerRadius v) {
        v.Validate();
        SetValue(CornerRadiusProperty, v);
    }
    // Hands out the vector itself: edits take effect in place and raise no property change, and
    // adding a row can invalidate references to earlier ones.
    std::vector<RowDefinition>& RowDefinitions() { return rows_; }
    const std::vector<RowDefinition>& RowDefinitions() const { return rows_; }
    std::vector<ColumnDefinition>& ColumnDefinitions() { return columns_; }
    const std::vector<ColumnDefinition>& ColumnDefinitions() const { return columns_; }
    // Writes to the child, not to a grid: SetRow(child, 2) leaves 2 on the child. Nothing is
    // compared with RowDefinitions here, so the call may come before the rows are added.
    static void SetRow(DependencyObject& e, std::int32_t row) { e.SetValue(RowProperty, row); }
    static void SetColumn(DependencyObject& e, std::int32_t column) { e.SetValue(ColumnProperty, column); }

private:
    std::vector<RowDefinition> rows_;
    std::vector<ColumnDefinition> columns_;
};

// Adds a direction to the panel's child list, vertical unless set. Corner radius and padding have
// typed setters only; read them with GetValue.
class StackPanel final : public Panel {
public:
    static constexpr std::string_view StaticTypeName = "StackPanel";
    inline static const TypedProperty<Xaml::Orientation> OrientationProperty{"Orientation", "StackPanel",
                                                                             Xaml::Orientation::Vertical};
    inline static const TypedProperty<Xaml::CornerRadius> CornerRadiusProperty{"CornerRadius", "StackPanel",
                                                                               Xaml::CornerRadius{}};
    inline static const TypedProperty<Thickness> PaddingProperty{"Padding", "StackPanel", Thickness{}};
    std::string_view TypeName() const override { return StaticTypeName; }
    Xaml::Orientation Orientation() const { return GetValue(OrientationProperty); }
    void Orientation(Xaml::Orientation v) { SetValue(OrientationProperty, v); }
    void CornerRadius(Xaml::CornerRadius v) {
        v.Validate();
        SetValue(CornerRadiusProperty, v);
    }
    void Padding(Thickness v) { SetValue(PaddingProperty, v); }
};

// Adds nothing to Panel but its type name. Unlike Grid and StackPanel it is not final, so other
// elements can derive from it.
class Canvas : public Panel {
public:
    static constexpr std::string_view StaticTypeName = "Canvas";
    std::string_view TypeName() const override { return StaticTypeName; }
};

// Takes a single child instead of a list. It is not a Panel, so its Background is a property
// object of its own, and Panel::BackgroundProperty does not address it.
class Border final : public FrameworkElement {
public:
    static constexpr std::string_view StaticTypeName = "Border";
    // The child has no field besides this property, so the property store is what keeps it alive.
    // Null means no child.
    inline static const TypedProperty<UIElementPtr> ChildProperty{"Child", "Border", nullptr,
                                                                  DependencyProperty::Kind::Structural};
    inline static const TypedProperty<BrushPtr> BackgroundProperty{"Background", "Border", nullptr};
    inline static const TypedProperty<BrushPtr> BorderBrushProperty{"BorderBrush", "Border", nullptr};
    inline static const TypedProperty<Thickness> BorderThicknessProperty{"BorderThickness", "Border", Thickness{}};
    inline static const TypedProperty<Xaml::CornerRadius> CornerRadiusProperty{"CornerRadius", "Border",
                                                                               Xaml::CornerRadius{}};
    inline static const TypedProperty<Thickness> PaddingProperty{"Padding", "Border", Thickness{}};
    std::string_view TypeName() const override { return StaticTypeName; }
    UIElementPtr Child() const { return GetValue(ChildProperty); }
    void Child(UIElementPtr c) { SetValue(ChildProperty, std::move(c)); }
    void VisualChildren(std::vector<UIElement*>& out) const override;

protected:
    // The setter only stores, so work that must follow a new child belongs here, where writes made
    // directly with SetValue arrive too.
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;
};

// A stretch of text within a text block. It is a DependencyObject but not a UIElement, so it
// cannot be a panel's child or appear among visual children.
class Run final : public DependencyObject {
public:
    static constexpr std::string_view StaticTypeName = "Run";
    inline static const TypedProperty<std::string> TextProperty{"Text", "Run", std::string()};
    // A different object from TextBlock's property of the same name: a setter or handler for one
    // does not match the other.
    inline static const TypedProperty<Xaml::TextDecorations> TextDecorationsProperty{"TextDecorations", "Run",
                                                                                     Xaml::TextDecorations::None};
    std::string_view TypeName() const override { return StaticTypeName; }
    std::string Text() const { return GetValue(TextProperty); }
    void Text(std::string v) { SetValue(TextProperty, std::move(v)); }
    void TextDecorations(Xaml::TextDecorations v) { SetValue(TextDecorationsProperty, v); }
    Xaml::TextDecorations TextDecorations() const { return GetValue(TextDecorationsProperty); }
};

// Keeps its text in two forms, the Text property and the list of runs, which have to be kept in
// step.
class TextBlock final : public FrameworkElement {
public:
    static constexpr std::string_view StaticTypeName = "TextBlock";
    inline static const TypedProperty<std::string> TextProperty{"Text", "TextBlock", std::string()};
    inline static const TypedProperty<Xaml::FontFamily> FontFamilyProperty{"FontFamily", "TextBlock",
                                                                           Xaml::FontFamily{"Segoe UI"}};
    inline static const TypedProperty<double> FontSizeProperty{"FontSize", "TextBlock", 14.0};
    // The setter stores the number as given, so keeping it in range is up to the caller.
    inline static const TypedProperty<std::uint16_t> FontWeightProperty{"FontWeight", "TextBlock", 400};
    inline static const TypedProperty<double> LineHeightProperty{"LineHeight", "TextBlock", 0.0};
    inline static const TypedProperty<BrushPtr> ForegroundProperty{"Foreground", "TextBlock", nullptr};
    inline static const TypedProperty<Xaml::TextWrapping> TextWrappingProperty{"TextWrapping", "TextBlock",
                                                                               Xaml::TextWrapping::NoWrap};
    inline static const TypedProperty<Xaml::TextAlignment> TextAlignmentProperty{"TextAlignment", "TextBlock",
                                                                                 Xaml::TextAlignment::Left};
    inline static const TypedProperty<Xaml::TextDecorations> TextDecorationsProperty{"TextDecorations", "TextBlock",
                                                                                     Xaml::TextDecorations::None};
    std::string_view TypeName() const override { return StaticTypeName; }
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::Text; }

    std::string Text() const { return GetValue(TextProperty); }
    // Sets the text; the inlines become one run of it.
    void Text(std::string v) { SetValue(TextProperty, std::move(v)); }
    void FontFamily(Xaml::FontFamily v) { SetValue(FontFamilyProperty, std::move(v)); }
    void FontSize(double v) { SetValue(FontSizeProperty, v); }
    // The weight from 1 to 999 (400 normal, 700 bold).
    void FontWeight(std::uint16_t v) { SetValue(FontWeightProperty, v); }
    void LineHeight(double v) { SetValue(LineHeightProperty, v); }
    BrushPtr Foreground() const { return GetValue(ForegroundProperty); }
    void Foreground(BrushPtr v) { SetValue(ForegroundProperty, std::move(v)); }
    void TextWrapping(Xaml::TextWrapping v) { SetValue(TextWrappingProperty, v); }
    void TextAlignment(Xaml::TextAlignment v) { SetValue(TextAlignmentProperty, v); }
    Xaml::TextDecorations TextDecorations() const { return GetValue(TextDecorationsProperty); }
    void TextDecorations(Xaml::TextDecorations v) { SetValue(TextDecorationsProperty, v); }
    // The list is read-only but the runs are not: a caller can change the text or decorations of a
    // run, yet cannot add, drop or reorder runs.
    const std::vector<std::shared_ptr<Run>>& Inlines() const { return inlines_; }

protected:
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;

private:
    std::vector<std::shared_ptr<Run>> inlines_;
};

// Lets an owner such as MenuFlyoutItem hold an icon and set its brush without knowing how the icon
// is drawn.
class IconElement : public FrameworkElement {
public:
    static constexpr std::string_view StaticTypeName = "IconElement";
    inline static const TypedProperty<BrushPtr> ForegroundProperty{"Foreground", "IconElement", nullptr};
    BrushPtr Foreground() const { return GetValue(ForegroundProperty); }
    void Foreground(BrushPtr v) { SetValue(ForegroundProperty, std::move(v)); }
};
using IconElementPtr = std::shared_ptr<IconElement>;

class PathIcon : public IconElement {
public:
    static constexpr std::string_view StaticTypeName = "PathIcon";
    // Null until set, so readers of Data() must expect no geometry.
    inline static const TypedProperty<GeometryPtr> DataProperty{"Data", "PathIcon", nullptr};
    std::string_view TypeName() const override { return StaticTypeName; }
    GeometryPtr Data() const { return GetValue(DataProperty); }
    void Data(GeometryPtr v) { SetValue(DataProperty, std::move(v)); }
};
using PathIconPtr = std::shared_ptr<PathIcon>;

class Image : public FrameworkElement {
public:
    static constexpr std::string_view StaticTypeName = "Image";
    // Null until set; an image without a source is a valid state.
    inline static const TypedProperty<ImageSourcePtr> SourceProperty{"Source", "Image", nullptr};
    std::string_view TypeName() const override { return StaticTypeName; }
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::Image; }
    ImageSourcePtr Source() const { return GetValue(SourceProperty); }
    void Source(ImageSourcePtr v) { SetValue(SourceProperty, std::move(v)); }
};

class Rectangle final : public FrameworkElement {
public:
    static constexpr std::string_view StaticTypeName = "Rectangle";
    // Has no typed accessors: read and write it with GetValue and SetValue. The default is no
    // brush.
    inline static const TypedProperty<BrushPtr> FillProperty{"Fill", "Rectangle", nullptr};
    std::string_view TypeName() const override { return StaticTypeName; }
};

}  // namespace Velmo::Platform::Xaml
