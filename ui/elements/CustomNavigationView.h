#pragma once
// The component's navigation view: the platform's navigation view with a custom pane header (icon and
// text), sized and shown through five properties its template reads. Its look is the component's default
// style (the package asset "QX.AppFramework.Elements/Themes/Generic.xaml").
#include <memory>
#include <string>

#include "platform/xaml/NavigationView.h"

namespace QX::AppFramework::Elements {

namespace Xaml = ::Velmo::Platform::Xaml;

class CustomNavigationView final : public Xaml::NavigationView {
public:
    static constexpr std::string_view StaticTypeName = "CustomNavigationView";
    static constexpr const char* FullTypeName = "QX.AppFramework.Elements.CustomNavigationView";
    static constexpr const char* DefaultStyleUri = "ms-appx:///QX.AppFramework.Elements/Themes/Generic.xaml";

    // In the order the class registers them.
    inline static const Xaml::TypedProperty<double> CustomHeaderGridWidthProperty{"CustomHeaderGridWidth", FullTypeName,
                                                                                  0.0};
    inline static const Xaml::TypedProperty<std::string> HeaderIconProperty{"HeaderIcon", FullTypeName, std::string()};
    inline static const Xaml::TypedProperty<Xaml::Visibility> HeaderTextVisibilityProperty{
        "HeaderTextVisibility", FullTypeName, Xaml::Visibility::Visible};
    inline static const Xaml::TypedProperty<std::string> HeaderTextContentProperty{"HeaderTextContent", FullTypeName,
                                                                                   std::string()};
    inline static const Xaml::TypedProperty<Xaml::Visibility> CustomHeaderGridVisibilityProperty{
        "CustomHeaderGridVisibility", FullTypeName, Xaml::Visibility::Visible};

    CustomNavigationView();
    std::string_view TypeName() const override { return StaticTypeName; }

    double CustomHeaderGridWidth() const { return GetValue(CustomHeaderGridWidthProperty); }
    void CustomHeaderGridWidth(double v) { SetValue(CustomHeaderGridWidthProperty, v); }
    // The header icon's absolute URI ("" for none).
    std::string HeaderIcon() const { return GetValue(HeaderIconProperty); }
    void HeaderIcon(const ::Velmo::Platform::WinRT::Uri& uri) { SetValue(HeaderIconProperty, uri.AbsoluteUri()); }
    Xaml::Visibility HeaderTextVisibility() const { return GetValue(HeaderTextVisibilityProperty); }
    void HeaderTextVisibility(Xaml::Visibility v) { SetValue(HeaderTextVisibilityProperty, v); }
    std::string HeaderTextContent() const { return GetValue(HeaderTextContentProperty); }
    void HeaderTextContent(std::string v) { SetValue(HeaderTextContentProperty, std::move(v)); }
    Xaml::Visibility CustomHeaderGridVisibility() const { return GetValue(CustomHeaderGridVisibilityProperty); }
    void CustomHeaderGridVisibility(Xaml::Visibility v) { SetValue(CustomHeaderGridVisibilityProperty, v); }

    // Makes the type known to the markup reader and its default style known to the controls (once the
    // package's asset was read; a failed read is tried again by the next view).
    static void RegisterType();

    // What the view manager keeps for this view.
    struct ManagerState {
        bool isPaneOpenDefault = true;
        std::string initialRoute;
        Xaml::ResourceDictionaryPtr resourceDictionary;
    };
    ManagerState& Manager() { return manager_; }

private:
    ManagerState manager_;
};

}  // namespace QX::AppFramework::Elements
