#pragma once
// Flyouts: a placement among the 14 of the platform, ShowAt a target and Hide, Opened and Closed, the
// element that pointer input over the light-dismiss overlay passes through to, and light dismiss. While
// open, a flyout's presenter (styled with its presenter style) is a root of its own that holds the
// flyout's content or items.
#include <memory>
#include <string>
#include <vector>

#include "platform/xaml/Control.h"
#include "platform/xaml/Elements.h"

namespace Velmo::Platform::Xaml {

class FlyoutBase;
using FlyoutBasePtr = std::shared_ptr<FlyoutBase>;

// The element that shows an open flyout.
class FlyoutPresenter final : public Control {
public:
    static constexpr std::string_view StaticTypeName = "FlyoutPresenter";
    explicit FlyoutPresenter(std::string typeName) : typeName_(std::move(typeName)) { DefaultStyleKey(typeName_); }
    std::string_view TypeName() const override { return typeName_; }
    void VisualChildren(std::vector<UIElement*>& out) const override;
    std::vector<UIElementPtr> Children;

private:
    friend class FlyoutBase;
    std::string typeName_;
};

class FlyoutBase : public DependencyObject {
public:
    static constexpr std::string_view StaticTypeName = "FlyoutBase";
    inline static const TypedProperty<FlyoutPlacementMode> PlacementProperty{"Placement", "FlyoutBase",
                                                                             FlyoutPlacementMode::Top};
    inline static const AttachedProperty<FlyoutBasePtr> AttachedFlyoutProperty{
        "AttachedFlyout", "FlyoutBase", nullptr, DependencyProperty::Kind::Structural, true};

    FlyoutPlacementMode Placement() const { return GetValue(PlacementProperty); }
    void Placement(FlyoutPlacementMode v) { SetValue(PlacementProperty, v); }

    // Pointer input over the overlay reaches this element (held weakly).
    void OverlayInputPassThroughElement(const std::shared_ptr<UIElement>& element) { passThrough_ = element; }
    std::shared_ptr<UIElement> OverlayInputPassThroughElement() const { return passThrough_.lock(); }

    // Opens the flyout at the target (a flyout open elsewhere moves); raises Opened.
    void ShowAt(FrameworkElement& target);
    // Closes an open flyout; raises Closed.
    void Hide();
    // What the platform does on a tap outside an open flyout: it closes.
    void LightDismiss() { Hide(); }
    bool IsOpen() const { return presenter_ != nullptr; }
    std::shared_ptr<FrameworkElement> Target() const { return target_.lock(); }
    const std::shared_ptr<FlyoutPresenter>& Presenter() const { return presenter_; }

    TypedEvent<FlyoutBase&> Opened;
    TypedEvent<FlyoutBase&> Closed;

    static FlyoutBasePtr GetAttachedFlyout(const FrameworkElement& e) { return e.GetValue(AttachedFlyoutProperty); }
    static void SetAttachedFlyout(FrameworkElement& e, FlyoutBasePtr f) {
        e.SetValue(AttachedFlyoutProperty, std::move(f));
    }
    static void ShowAttachedFlyout(FrameworkElement& e);

protected:
    FlyoutBase() = default;
    // The presenter's type name, its style and the elements it shows.
    virtual std::string PresenterTypeName() const = 0;
    virtual StylePtr PresenterStyle() const = 0;
    virtual std::vector<UIElementPtr> PresentedElements() const = 0;

private:
    std::weak_ptr<FrameworkElement> target_;
    std::weak_ptr<UIElement> passThrough_;
    std::shared_ptr<FlyoutPresenter> presenter_;
};

class Flyout final : public FlyoutBase {
public:
    static constexpr std::string_view StaticTypeName = "Flyout";
    inline static const TypedProperty<UIElementPtr> ContentProperty{"Content", "Flyout", nullptr,
                                                                    DependencyProperty::Kind::Structural};
    inline static const TypedProperty<StylePtr> FlyoutPresenterStyleProperty{"FlyoutPresenterStyle", "Flyout", nullptr};
    std::string_view TypeName() const override { return StaticTypeName; }
    UIElementPtr Content() const { return GetValue(ContentProperty); }
    void Content(UIElementPtr v) { SetValue(ContentProperty, std::move(v)); }
    StylePtr FlyoutPresenterStyle() const { return GetValue(FlyoutPresenterStyleProperty); }
    void FlyoutPresenterStyle(StylePtr v) { SetValue(FlyoutPresenterStyleProperty, std::move(v)); }

protected:
    std::string PresenterTypeName() const override { return "FlyoutPresenter"; }
    StylePtr PresenterStyle() const override { return FlyoutPresenterStyle(); }
    std::vector<UIElementPtr> PresentedElements() const override;
};

class MenuFlyout;

class MenuFlyoutItemBase : public Control {
public:
    static constexpr std::string_view StaticTypeName = "MenuFlyoutItemBase";
    std::shared_ptr<MenuFlyout> Owner() const { return owner_.lock(); }

private:
    friend class MenuFlyout;
    std::weak_ptr<MenuFlyout> owner_;
};

class MenuFlyoutItem : public MenuFlyoutItemBase {
public:
    static constexpr std::string_view StaticTypeName = "MenuFlyoutItem";
    inline static const TypedProperty<std::string> TextProperty{"Text", "MenuFlyoutItem", std::string()};
    inline static const TypedProperty<IconElementPtr> IconProperty{"Icon", "MenuFlyoutItem", nullptr,
                                                                   DependencyProperty::Kind::Structural};
    MenuFlyoutItem() { DefaultStyleKey("MenuFlyoutItem"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    AutomationControlType DefaultAutomationControlType() const override { return AutomationControlType::MenuItem; }

    std::string Text() const { return GetValue(TextProperty); }
    void Text(std::string v) { SetValue(TextProperty, std::move(v)); }
    IconElementPtr Icon() const { return GetValue(IconProperty); }
    void Icon(IconElementPtr v) { SetValue(IconProperty, std::move(v)); }

    TypedEvent<UIElement&, RoutedEventArgs&> Click;
    // The platform's invoke: raises Click, then closes the menu the item belongs to.
    void PerformClick();

    void VisualChildren(std::vector<UIElement*>& out) const override;

protected:
    void OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) override;
};

class MenuFlyout final : public FlyoutBase {
public:
    static constexpr std::string_view StaticTypeName = "MenuFlyout";
    inline static const TypedProperty<StylePtr> MenuFlyoutPresenterStyleProperty{"MenuFlyoutPresenterStyle",
                                                                                 "MenuFlyout", nullptr};
    std::string_view TypeName() const override { return StaticTypeName; }
    StylePtr MenuFlyoutPresenterStyle() const { return GetValue(MenuFlyoutPresenterStyleProperty); }
    void MenuFlyoutPresenterStyle(StylePtr v) { SetValue(MenuFlyoutPresenterStyleProperty, std::move(v)); }

    const std::vector<std::shared_ptr<MenuFlyoutItemBase>>& Items() const { return items_; }
    void AppendItem(std::shared_ptr<MenuFlyoutItemBase> item);

protected:
    std::string PresenterTypeName() const override { return "MenuFlyoutPresenter"; }
    StylePtr PresenterStyle() const override { return MenuFlyoutPresenterStyle(); }
    std::vector<UIElementPtr> PresentedElements() const override;

private:
    std::vector<std::shared_ptr<MenuFlyoutItemBase>> items_;
};

}  // namespace Velmo::Platform::Xaml
